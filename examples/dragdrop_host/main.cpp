// dragdrop_host [LEFT_FILE [RIGHT_FILE]]: two hex editor controls with drag and drop of bytes
// on, holding the files given or, without them, a few sample bytes.
#include <QApplication>

#include "DragDropHost.h"
#include "platform/Forms.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using namespace vexa;
  Application->Initialize();
  Application->SetTitle(QStringLiteral("Vexa drag and drop host"));
  TDragDropHost host;
  const QStringList files = QApplication::arguments().mid(1);
  QByteArray pattern;
  for (int i = 0; i < 256; ++i) pattern.append(char(i));
  host.Fill(0, QStringLiteral("Left"), pattern);
  host.Fill(1, QStringLiteral("Right"), QByteArray("Drop bytes here, or drag them out of here.\n"));
  Guarded([&] {
    for (int i = 0; i < 2 && i < files.size(); ++i) host.Open(i, files[i]);
  });
  host.show();
  return Application->Run();
}
