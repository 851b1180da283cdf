// Drag and drop of bytes on a real X server (XDND), with the mouse moved by xdotool: between
// the two controls of the drag and drop host, from a second process that offers text and
// files, from a control to a second process that takes a file list as a file manager does,
// and onto the main window, whose editor leaves drag and drop off so that dropped files open.
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "X11Support.h"
#include "app/VexaHEXEditorUnit.h"
#include "examples/dragdrop_host/DragDropHost.h"
#include "hexeditor/EditorFixture.h"
#include "hexeditor/FormatSelDialog.h"
#include "hexeditor/KorHexEditorEx.h"

namespace vexa {
namespace {

// A drag with the left button from one screen point to another, in small steps past the drag
// threshold, as a hand makes it. Keys ("shift", "ctrl") go down once the drag runs and up
// after the release, so that the press itself carries no modifier.
QStringList DragArgs(QPoint from, QPoint to, const QStringList& keys = {}) {
  auto move = [](QPoint p) { return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())}; };
  const QStringList pause{"sleep", "0.15"};
  QStringList args = move(from) + pause + QStringList{"mousedown", "1"} + pause;
  for (int step = 1; step <= 3; ++step) args += move(from + QPoint(8 * step, 2 * step)) + pause;
  for (const QString& key : keys) args += QStringList{"keydown", key} + pause;
  args += move((from + to) / 2) + pause + move(to) + pause + move(to + QPoint(2, 1)) + pause;
  args += QStringList{"mouseup", "1"} + pause;
  for (const QString& key : keys) args += QStringList{"keyup", key};
  return args;
}

// Runs a drag through xdotool while this process goes on handling events, as a drag that
// starts here runs its loop inside them.
void Drag(QPoint from, QPoint to, const QStringList& keys = {}) {
  const test::TProgramResult result = test::RunProgramServing("xdotool", DragArgs(from, to, keys), {}, 20000);
  ASSERT_TRUE(result.Finished);
  ASSERT_EQ(result.ExitCode, 0) << result.Errors.toStdString();
  // The target may take the data a moment after the release.
  QTest::qWait(300);
}

// The second X client (tests/x11/peer/DragPeer.cpp), reporting line by line.
class TDragPeer {
public:
  explicit TDragPeer(const QStringList& args) : FProcess(test::StartProgram(QStringLiteral(VEXA_DRAG_PEER), args)) {}

  // Waits for a line starting with prefix and gives the rest of it; fails the test when
  // none comes in time, naming what the peer said.
  QString Await(const QString& prefix, int timeoutMs = 10000) {
    QString found;
    const bool ok = test::WaitUntil(
        [&] {
          Read();
          for (const QString& line : FLines)
            if (line.startsWith(prefix)) {
              found = line.mid(prefix.size()).trimmed();
              return true;
            }
          return false;
        },
        timeoutMs);
    if (!ok) {
      ADD_FAILURE() << "the peer did not say \"" << prefix.toStdString()
                    << "\"; it said: " << FLines.join(" | ").toStdString() << " "
                    << (FProcess ? FProcess->readAllStandardError().toStdString() : "");
    }
    return found;
  }
  QStringList Lines() {
    Read();
    return FLines;
  }
  bool Started() const { return bool(FProcess); }

private:
  void Read() {
    if (!FProcess) return;
    FBuffer += FProcess->readAllStandardOutput();
    qsizetype end;
    while ((end = FBuffer.indexOf('\n')) >= 0) {
      FLines << QString::fromUtf8(FBuffer.left(end));
      FBuffer.remove(0, end + 1);
    }
  }

  test::TBackgroundProgram FProcess;
  QByteArray FBuffer;
  QStringList FLines;
};

// Where the peer's window goes: below the host, clear of it.
const QRect PeerPlace(40, 560, 400, 200);

QStringList Place(const QRect& r) {
  return {"--place", QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())};
}

class DragDropX11Test : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(Dir.isValid());
    test::TakeShownExceptions();
    LastSelectedFormat = -1;
    Host = std::make_unique<TDragDropHost>();
    Host->Fill(0, QStringLiteral("left.bin"), test::Pattern(256));
    Host->Fill(1, QStringLiteral("right.bin"), QByteArray(64, 'r'));
    Host->setGeometry(0, 0, 1280, 440);
    Host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
    QTest::qWait(100);
  }
  void TearDown() override {
    FormatSelDialogRunner = nullptr;
    LastSelectedFormat = -1;
    Host.reset();
    EXPECT_TRUE(test::TakeShownExceptions().isEmpty());
  }

  TKorHexEditorEx* Left() const { return Host->Editor(0); }
  TKorHexEditorEx* Right() const { return Host->Editor(1); }
  static QByteArray Data(TKorHexEditorEx* e) { return test::DocumentBytes(*e); }
  // The screen point in the middle of a byte's high hex digit.
  static QPoint Screen(TKorHexEditorEx* e, int32_t pos) {
    int c, r;
    e->GetCellAtPos(pos, false, c, r);
    return e->viewport()->mapToGlobal(e->CellRect(c, r).center());
  }

  QTemporaryDir Dir;
  std::unique_ptr<TDragDropHost> Host;
};

TEST_F(DragDropX11Test, BlocksMoveAndCopyBetweenTheTwoControls) {
  const QByteArray left = Data(Left());
  const QByteArray right = Data(Right());

  // A copy: no key.
  Left()->SetSelection(16, 31);
  Drag(Screen(Left(), 18), Screen(Right(), 4));
  EXPECT_EQ(Data(Right()), right.left(4) + left.mid(16, 16) + right.mid(4));
  EXPECT_EQ(Data(Left()), left);
  EXPECT_EQ(Right()->UndoDescription(), QStringLiteral("Data dropped"));

  // A move: Shift.
  const QByteArray copied = Data(Right());
  Left()->SetSelection(64, 79);
  Drag(Screen(Left(), 66), Screen(Right(), 40), {"shift"});
  EXPECT_EQ(Data(Right()), copied.left(40) + left.mid(64, 16) + copied.mid(40));
  EXPECT_EQ(Data(Left()), left.left(64) + left.mid(80)) << "the source deletes what moved away";
  EXPECT_EQ(Left()->UndoDescription(), QStringLiteral("Remove data"));
  EXPECT_FALSE(Left()->DropMarkerVisible());
  EXPECT_FALSE(Right()->DropMarkerVisible());
}

TEST_F(DragDropX11Test, ABlockMovesInsideAControlAsOneUndoStepAndEscapeCancels) {
  const QByteArray left = Data(Left());
  Left()->SetSelection(16, 31);
  Drag(Screen(Left(), 18), Screen(Left(), 72));
  EXPECT_EQ(Data(Left()), left.left(16) + left.mid(32, 40) + left.mid(16, 16) + left.mid(72));
  EXPECT_EQ(Left()->UndoDescription(), QStringLiteral("Data moved"));
  Left()->Undo();
  EXPECT_EQ(Data(Left()), left);

  // Escape during the drag: nothing changes.
  Left()->SetSelection(16, 31);
  const QPoint from = Screen(Left(), 18), to = Screen(Left(), 72);
  QStringList args = DragArgs(from, to);
  args.insert(args.lastIndexOf("mouseup"), "Escape");
  args.insert(args.lastIndexOf("Escape"), "key");
  const test::TProgramResult result = test::RunProgramServing("xdotool", args, {}, 20000);
  ASSERT_EQ(result.ExitCode, 0) << result.Errors.toStdString();
  QTest::qWait(200);
  EXPECT_EQ(Data(Left()), left);
  EXPECT_FALSE(Left()->DraggingFromSelf());
  EXPECT_FALSE(Left()->DropMarkerVisible());
}

TEST_F(DragDropX11Test, TextAndFilesComeInFromAnotherProgram) {
  test::WriteFile(Dir.filePath("first.bin"), QByteArray("\x01\x02\x03", 3));
  test::WriteFile(Dir.filePath("second.bin"), QByteArray("22"));
  const QByteArray right = Data(Right());
  int dialogs = 0;
  FormatSelDialogRunner = [&](TFormatSelDialog& d) {
    ++dialogs;
    const auto items = d.FormatList->findItems(QStringLiteral("Text"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    d.FormatList->setCurrentItem(items.front());
    QTest::mouseClick(d.OkButton, Qt::LeftButton);
  };
  const QPoint from = PeerPlace.center();

  {
    TDragPeer text(QStringList{"source", "--text", "hello"} + Place(PeerPlace));
    ASSERT_TRUE(text.Started());
    text.Await("ready");
    Drag(from, Screen(Right(), 8));
    EXPECT_EQ(text.Await("result "), QStringLiteral("1")) << "a copy";
  }
  EXPECT_EQ(dialogs, 1) << "text comes in four formats: the user picks one";
  const QByteArray withText = right.left(8) + "hello" + right.mid(8);
  EXPECT_EQ(Data(Right()), withText);

  // A file list (with the names as text, as file managers offer them): the first file's bytes.
  const QStringList files{"--file", Dir.filePath("first.bin"), "--file", Dir.filePath("second.bin")};
  {
    TDragPeer list(QStringList{"source", "--text", Dir.filePath("first.bin")} + files + Place(PeerPlace));
    list.Await("ready");
    Drag(from, Screen(Right(), 2));
    EXPECT_EQ(list.Await("result "), QStringLiteral("1"));
  }
  const QByteArray withFile = withText.left(2) + QByteArray("\x01\x02\x03", 3) + withText.mid(2);
  EXPECT_EQ(Data(Right()), withFile);

  // With Shift: every name, each ended by a zero byte, and the files stay where they are.
  {
    TDragPeer list(QStringList{"source"} + files + Place(PeerPlace));
    list.Await("ready");
    Drag(from, Screen(Right(), 0), {"shift"});
    EXPECT_EQ(list.Await("result "), QStringLiteral("4")) << "a link, not a move";
  }
  const QByteArray names = Dir.filePath("first.bin").toUtf8() + '\0' + Dir.filePath("second.bin").toUtf8() + '\0';
  EXPECT_EQ(Data(Right()), names + withFile);
  EXPECT_TRUE(QFile::exists(Dir.filePath("first.bin")));
  EXPECT_EQ(dialogs, 1);
}

TEST_F(DragDropX11Test, AFileManagerReceivesTheSelectionAsADumpFile) {
  Host->Fill(0, QStringLiteral("/some/folder/image.dat"), test::Pattern(256));
  const QByteArray left = Data(Left());
  Left()->SetSelection(32, 47);
  {
    TDragPeer manager(QStringList{"target"} + Place(PeerPlace));
    manager.Await("ready");
    Drag(Screen(Left(), 34), PeerPlace.center());
    EXPECT_EQ(manager.Await("drop "), QStringLiteral("1"));
    EXPECT_EQ(manager.Await("name "), QStringLiteral("Dump of image.bin"));
    EXPECT_EQ(manager.Await("bytes "), QString::fromLatin1(left.mid(32, 16).toHex()));
  }
  EXPECT_EQ(Data(Left()), left) << "a copy leaves the document as it was";

  // A file manager that moves the file takes the bytes out of the document.
  {
    TDragPeer manager(QStringList{"target", "--action", "move"} + Place(PeerPlace));
    manager.Await("ready");
    Drag(Screen(Left(), 34), PeerPlace.center(), {"shift"});
    EXPECT_EQ(manager.Await("drop "), QStringLiteral("2"));
    EXPECT_EQ(manager.Await("bytes "), QString::fromLatin1(left.mid(32, 16).toHex()));
  }
  EXPECT_EQ(Data(Left()), left.left(32) + left.mid(48));
}

TEST(MainWindowDragDropX11, FilesDroppedOnTheEditorOpenAndBytesAreNotDragged) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test::WriteFile(dir.filePath("dropped.bin"), QByteArray("dropped bytes"));
  auto window = std::make_unique<TVexaHex>();
  window->move(0, 0);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->AdvOfficePager1->SetActivePageIndex(1);
  TKorHexEditorEx* editor = window->HexEditor;
  EXPECT_FALSE(editor->OleDragDrop());
  QCoreApplication::processEvents();
  const QPoint onEditor = editor->viewport()->mapToGlobal(editor->viewport()->rect().center());

  TDragPeer files(QStringList{"source", "--file", dir.filePath("dropped.bin")} + Place(QRect(700, 600, 300, 150)));
  files.Await("ready");
  Drag(QRect(700, 600, 300, 150).center(), onEditor);
  files.Await("result ");
  EXPECT_EQ(editor->FileName(), dir.filePath("dropped.bin")) << "the file was opened, not dropped into the document";
  EXPECT_EQ(editor->DataSize(), 13);
  EXPECT_EQ(window->StatusBar->Panels(2)->Text(), QStringLiteral("dropped.bin"));

  // Dragging a selection of the editor starts no drag.
  editor->SetSelection(0, 5);
  const QPoint from = editor->viewport()->mapToGlobal(editor->CellRect(3, 2).center());
  Drag(from, onEditor + QPoint(0, 60));
  EXPECT_EQ(editor->DataSize(), 13);
  EXPECT_FALSE(editor->Modified());
}

}  // namespace
}  // namespace vexa
