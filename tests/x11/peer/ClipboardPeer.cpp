// A second Vexa process for the clipboard tests on a real X server.
//   x11_clipboard_peer paste            pastes the clipboard into a new document and prints its
//                                       bytes in hex (exit 1 when nothing was pasted)
//   x11_clipboard_peer copy HEX         copies the bytes HEX spells, prints "ready", and serves
//                                       the clipboard until another program takes it
#include <QApplication>
#include <QClipboard>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "hexeditor/FormatSelDialog.h"
#include "hexeditor/KorHexEditorEx.h"
#include "platform/Forms.h"

using namespace vexa;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) return 2;
  // A question nobody can answer here is a failure, never a wait.
  FormatSelDialogRunner = [](TFormatSelDialog& d) {
    std::fputs("format dialog\n", stderr);
    d.reject();
  };
  Application->ExceptionDisplay = [](const QString& message) { std::fprintf(stderr, "%s\n", qPrintable(message)); };
  auto editor = std::make_unique<TKorHexEditorEx>();
  editor->Loaded();
  editor->SetReadOnlyView(false);

  if (args[1] == QLatin1String("paste")) {
    if (!editor->PasteFromClipboard()) return 1;
    QByteArray bytes(editor->DataSize(), '\0');
    editor->ReadBuffer(bytes.data(), 0, int32_t(bytes.size()));
    std::printf("%s\n", bytes.toHex().constData());
    return 0;
  }
  if (args[1] == QLatin1String("copy") && args.size() == 3) {
    const QByteArray bytes = QByteArray::fromHex(args[2].toLatin1());
    editor->AppendBuffer(bytes.constData(), int32_t(bytes.size()), QString(), false);
    editor->SetSelection(0, editor->DataSize() - 1);
    if (!editor->CopyToClipboard()) return 1;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [](QClipboard::Mode mode) {
      if (mode == QClipboard::Clipboard && !QGuiApplication::clipboard()->ownsClipboard()) QCoreApplication::quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
  }
  return 2;
}
