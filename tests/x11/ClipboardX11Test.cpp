// The clipboard against real X11 programs: keys typed through the X server (xdotool), data
// read and offered by xclip, the format dialog answered by xdotool, and a second Vexa process
// on the other end.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "X11Support.h"
#include "hexeditor/FormatSelDialog.h"
#include "hexeditor/KorHexEditorEx.h"
#include "platform/OleClipboard.h"

namespace vexa {
namespace {

QByteArray AllByteValues() {
  QByteArray bytes;
  for (int i = 0; i < 256; ++i) bytes.append(char(i));
  return bytes;
}

class ClipboardX11Test : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(Dir.isValid());
    test::TakeShownExceptions();
    LastSelectedFormat = -1;
    Window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(Window.get());
    E = new TKorHexEditorEx;
    layout->addWidget(E);
    Window->resize(900, 300);
    E->Loaded();
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    // The X server's input focus, so that keys typed through it reach the editor.
    test::RunProgram("xdotool", {"windowfocus", "--sync", QString::number(Window->winId())});
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    E->setFocus();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    FormatSelDialogRunner = nullptr;
    LastSelectedFormat = -1;
    Window.reset();
    EXPECT_TRUE(test::TakeShownExceptions().isEmpty());
  }

  void Load(const QByteArray& bytes) {
    test::WriteFile(Dir.filePath("image.dat"), bytes);
    E->LoadFromFile(Dir.filePath("image.dat"));
    E->SetReadOnlyView(false);
  }
  QByteArray Data() {
    QByteArray out(E->DataSize(), '\0');
    if (!out.isEmpty()) E->ReadBuffer(out.data(), 0, out.size());
    return out;
  }
  // Keys typed on the X server's keyboard (XTEST), into the focused window.
  void Press(const QString& keys) { test::RunProgram("xdotool", {"key", "--clearmodifiers", keys}); }
  // What xclip reads from the clipboard, while this process serves it.
  QByteArray ClipboardAs(const QString& target) {
    const test::TProgramResult r = test::RunProgramServing("xclip", {"-o", "-selection", "clipboard", "-t", target});
    EXPECT_EQ(r.ExitCode, 0) << target.toStdString() << ": " << r.Errors.toStdString();
    return r.Output;
  }
  // xclip owning the clipboard with payload under the X target type (the MIME type Qt shows
  // for it: mimeType, the target itself by default), until the pointer goes.
  test::TBackgroundProgram XclipOffers(const QString& type, const QByteArray& payload, QString mimeType = {}) {
    if (mimeType.isEmpty()) mimeType = type;
    test::TBackgroundProgram xclip =
        test::StartProgram("xclip", {"-quiet", "-selection", "clipboard", "-t", type, "-i"}, payload);
    const bool owned = xclip && test::WaitUntil([&] {
                         const QMimeData* data = QGuiApplication::clipboard()->mimeData();
                         return !QGuiApplication::clipboard()->ownsClipboard() && data && data->hasFormat(mimeType);
                       });
    EXPECT_TRUE(owned) << "xclip did not take the clipboard";
    return xclip;
  }

  QTemporaryDir Dir;
  std::unique_ptr<QWidget> Window;
  TKorHexEditorEx* E = nullptr;
};

TEST_F(ClipboardX11Test, CopiedBytesReachOtherProgramsInTheirFormats) {
  const QByteArray bytes("hello\0world", 11);
  Load(bytes);
  Press("ctrl+a");
  Press("ctrl+c");
  ASSERT_TRUE(test::WaitUntil(
      [&] { return E->ClipboardDataObject() && OleIsCurrentClipboard(E->ClipboardDataObject()) == S_OK; }));
  const QByteArray targets = ClipboardAs("TARGETS");
  for (const char* type : {"application/x-tkorhexeditorex", "text/plain", "UTF8_STRING", "application/octet-stream",
                           "application/x-kde-suggestedfilename"})
    EXPECT_TRUE(targets.contains(type)) << type << " in " << targets.toStdString();
  EXPECT_EQ(ClipboardAs("text/plain"), "hello") << "raw text ends at the first zero byte";
  EXPECT_EQ(ClipboardAs("UTF8_STRING"), "hello");
  EXPECT_EQ(ClipboardAs("application/octet-stream"), bytes);
  EXPECT_EQ(ClipboardAs("application/x-kde-suggestedfilename"), "Dump of image.bin");

  E->SetClipboardAsHexText(true);
  Press("ctrl+c");
  ASSERT_TRUE(test::WaitUntil([&] { return ClipboardAs("text/plain") == "68656C6C6F00776F726C64"; }, 3000));
}

TEST_F(ClipboardX11Test, TextFromXclipPastesAfterTheDialogIsAnsweredWithEnter) {
  Load("..");
  // What printf hello | xclip -selection clipboard offers: UTF8_STRING, which Qt calls text.
  test::TBackgroundProgram xclip = XclipOffers("UTF8_STRING", "hello", "text/plain");
  // The dialog is answered on the X server: found by its caption, focused, and Enter pressed,
  // which confirms the preselected first item, "Text".
  test::TBackgroundProgram answer =
      test::StartProgram("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Select data format$",
                                     "windowfocus", "--sync", "key", "--clearmodifiers", "Return"});
  Press("ctrl+v");
  ASSERT_TRUE(test::WaitUntil([&] { return Data() == "hello.."; })) << Data().toHex().toStdString();
  EXPECT_EQ(LastSelectedFormat, CF_TEXT);
  // xdotool may have ended while the events were served: waitForFinished answers false then.
  // (Its exit code is no measure: restoring the modifiers after Return meets a closed window.)
  EXPECT_TRUE(answer->state() == QProcess::NotRunning || answer->waitForFinished(5000));
}

TEST_F(ClipboardX11Test, PngFromXclipPastesAsABitmapFile) {
  QImage image(5, 4, QImage::Format_RGB32);
  image.fill(qRgb(0, 128, 255));
  image.setPixel(4, 3, qRgb(255, 255, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  E->SetReadOnlyView(false);
  test::TBackgroundProgram xclip = XclipOffers("image/png", png);
  QStringList listed;
  FormatSelDialogRunner = [&](TFormatSelDialog& d) {
    for (int i = 0; i < d.FormatList->count(); ++i) listed << d.FormatList->item(i)->text();
    QTest::mouseClick(d.OkButton, Qt::LeftButton);  // the first item, "Bitmap Picture"
  };
  Press("ctrl+v");
  ASSERT_TRUE(test::WaitUntil([&] { return E->DataSize() > 0; }));
  EXPECT_EQ(listed, QStringList({"Bitmap Picture", "Device Independent Bitmap Picture"}));
  const QImage pasted = QImage::fromData(Data(), "BMP");
  ASSERT_FALSE(pasted.isNull()) << Data().left(16).toHex().toStdString();
  EXPECT_EQ(pasted.size(), QSize(5, 4));
  EXPECT_EQ(pasted.pixel(4, 3), qRgb(255, 255, 0));
}

TEST_F(ClipboardX11Test, AUriListPastesTheFirstFilesBytes) {
  const QByteArray first("\0first\0", 7);
  test::WriteFile(Dir.filePath("first.bin"), first);
  test::WriteFile(Dir.filePath("second.bin"), "second");
  Load("..");
  test::TBackgroundProgram xclip =
      XclipOffers("text/uri-list", QUrl::fromLocalFile(Dir.filePath("first.bin")).toEncoded() + "\r\n" +
                                       QUrl::fromLocalFile(Dir.filePath("second.bin")).toEncoded() + "\r\n");
  Press("ctrl+v");
  ASSERT_TRUE(test::WaitUntil([&] { return E->DataSize() > 2; }));
  EXPECT_EQ(Data(), first + "..");
}

TEST_F(ClipboardX11Test, ASecondVexaProcessGetsEveryByteAndGivesItBack) {
  const QByteArray bytes = AllByteValues();
  Load(bytes);
  Press("ctrl+a");
  Press("ctrl+c");
  ASSERT_TRUE(test::WaitUntil(
      [&] { return E->ClipboardDataObject() && OleIsCurrentClipboard(E->ClipboardDataObject()) == S_OK; }));
  const test::TProgramResult pasted = test::RunProgramServing(VEXA_CLIPBOARD_PEER, {"paste"});
  EXPECT_EQ(pasted.ExitCode, 0) << pasted.Errors.toStdString();
  EXPECT_EQ(QByteArray::fromHex(pasted.Output.trimmed()), bytes);

  // The other way round: the second process copies, this one pastes.
  const QByteArray theirs = QByteArray("\0\0zero\0", 7) + bytes;
  test::TBackgroundProgram peer =
      test::StartProgram(VEXA_CLIPBOARD_PEER, {"copy", QString::fromLatin1(theirs.toHex())});
  ASSERT_TRUE(peer);
  ASSERT_TRUE(test::WaitUntil([&] { return peer->canReadLine() || peer->state() == QProcess::NotRunning; }));
  ASSERT_EQ(peer->readLine(), "ready\n") << peer->readAllStandardError().toStdString();
  ASSERT_TRUE(test::WaitUntil([] {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat("application/x-tkorhexeditorex");
  }));
  Load("");
  Press("ctrl+v");
  ASSERT_TRUE(test::WaitUntil([&] { return E->DataSize() == theirs.size(); }));
  EXPECT_EQ(Data(), theirs);
}

TEST_F(ClipboardX11Test, FlushedDataOutlivesTheControl) {
  const QByteArray bytes("A\0B", 3);
  for (const bool flush : {true, false}) {
    auto editor = std::make_unique<TKorHexEditorEx>();
    editor->Loaded();
    editor->AppendBuffer(bytes.constData(), 3, QString(), false);
    editor->SetSelection(0, 2);
    editor->SetFlushClipboardAtShutDown(flush);
    ASSERT_TRUE(editor->CopyToClipboard());
    editor.reset();
    const test::TProgramResult r =
        test::RunProgramServing("xclip", {"-o", "-selection", "clipboard", "-t", "application/octet-stream"});
    if (flush) {
      EXPECT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
      EXPECT_EQ(r.Output, bytes);
    } else {
      EXPECT_NE(r.ExitCode, 0) << "the clipboard is empty: " << r.Output.toHex().toStdString();
    }
  }
}

TEST_F(ClipboardX11Test, DialogIsAQuarterOfTheScreenAndCentred) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 1024));
  TFormatSelDialog dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.geometry(), QRect(480, 384, 320, 256));
  const QString info = QString::fromUtf8(test::RunProgram("xwininfo", {"-id", QString::number(dialog.winId())}));
  EXPECT_TRUE(info.contains("Width: 320")) << info.toStdString();
  EXPECT_TRUE(info.contains("Height: 256")) << info.toStdString();
}

}  // namespace
}  // namespace vexa
