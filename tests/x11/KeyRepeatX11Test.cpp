// A key held on the X server's keyboard (xdotool keydown, the server's own auto-repeat, keyup)
// while each handled press takes longer than the repeat interval: the repeats that come in
// meanwhile are dropped on their X time stamps, and the editor types on once the work is done.
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "TestSupport.h"
#include "X11Support.h"
#include "hexeditor/KorHexEditorEx.h"

namespace vexa {
namespace {

// Counts the presses of A the X server delivers to a widget, repeats included.
class PressCounter : public QObject {
public:
  int Delivered = 0;
  int Repeats = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_A) {
      ++Delivered;
      if (static_cast<QKeyEvent*>(e)->isAutoRepeat()) ++Repeats;
    }
    return false;
  }
};

TEST(KeyRepeatX11, RepeatsThatComeInWhileAPressIsHandledAreDropped) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QTemporaryDir dir;
  test::WriteFile(dir.filePath("d.bin"), test::Pattern(64));
  auto window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window.get());
  auto* editor = new TKorHexEditorEx;
  layout->addWidget(editor);
  window->resize(900, 300);
  editor->Loaded();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  test::RunProgram("xdotool", {"windowfocus", "--sync", QString::number(window->winId())});
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  editor->setFocus();
  editor->LoadFromFile(dir.filePath("d.bin"));
  editor->SetReadOnlyView(false);
  editor->SetInsertMode(true);
  editor->MoveCaretToPos(0, true);

  PressCounter counter;
  editor->installEventFilter(&counter);
  // Each typed character takes 150 ms, as an insertion at the front of a large file does;
  // the server repeats a held key every 40 ms or so.
  int handled = 0;
  editor->OnKeyPress = [&](QObject*, char&) {
    ++handled;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  };
  const test::TProgramResult hold =
      test::RunProgramServing("xdotool", {"keydown", "a", "sleep", "2", "keyup", "a"}, {}, 20000);
  EXPECT_EQ(hold.ExitCode, 0);
  test::WaitUntil([] { return false; }, 500);  // whatever is still queued comes in

  EXPECT_GE(counter.Repeats, 8) << "the X server repeats the held key";
  EXPECT_GE(handled, 2) << "the first press and the repeats after each handled one";
  EXPECT_LT(2 * handled, counter.Delivered) << "repeats made while a press was handled are dropped";
  EXPECT_EQ(editor->DataSize(), 64 + handled);
  editor->OnKeyPress = nullptr;
}

}  // namespace
}  // namespace vexa
