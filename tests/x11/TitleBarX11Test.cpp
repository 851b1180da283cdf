// The main window's caption bar is its only title bar, on a bare X server and under a real
// window manager (openbox): the window asks for no decorations, the window system knows it
// by the caption's text, and the caption and the edges move and resize it when the mouse
// (driven by xdotool, as a user's would be) drags them.
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "X11Support.h"
#include "app/VexaHEXEditorUnit.h"
#include "platform/Forms.h"

namespace vexa {
namespace {

QString Id(const QWidget* w) { return QStringLiteral("0x%1").arg(w->winId(), 0, 16); }

// Waits (serving events) until cond holds or timeoutMs has passed; returns cond's last answer.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 5000) {
  for (int waited = 0; !cond(); waited += 50) {
    if (waited >= timeoutMs) return false;
    QTest::qWait(50);
  }
  return true;
}

QString Prop(const QWidget* w, const char* name) {
  return QString::fromUtf8(test::RunProgram("xprop", {"-id", Id(w), QString::fromLatin1(name)})).trimmed();
}

// Where the X server has the window: its position on the screen and its size.
QRect ScreenRect(const QWidget* w) {
  const QString info = QString::fromUtf8(test::RunProgram("xwininfo", {"-id", Id(w)}));
  auto field = [&](const char* label) {
    const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QString::fromLatin1(label)));
    return re.match(info).captured(1).toInt();
  };
  return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

void Xdotool(const QStringList& args) {
  test::RunProgram("xdotool", args);
  QTest::qWait(150);  // the window (and the window manager) serve what the mouse did
}

QString Num(int v) { return QString::number(v); }

// Presses the left button at global point from, moves by steps and releases it.
void Drag(const QPoint& from, const QList<QPoint>& steps) {
  Xdotool({"mousemove", Num(from.x()), Num(from.y())});
  Xdotool({"mousedown", "1"});
  for (const QPoint& d : steps) Xdotool({"mousemove_relative", "--", Num(d.x()), Num(d.y())});
  Xdotool({"mouseup", "1"});
}

// A window manager for the time of a test, started with --replace and stopped (its root
// window properties removed, so that later windows see a bare server again) at the end.
class WindowManager {
public:
  WindowManager() {
    FProcess.start(QStringLiteral("openbox"), {QStringLiteral("--replace")});
    if (!FProcess.waitForStarted(5000)) {
      ADD_FAILURE() << "openbox did not start: run scripts/setup";
      return;
    }
    const bool running = WaitFor([] {
      const QString check = QString::fromUtf8(test::RunProgram("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}));
      return check.contains(QStringLiteral("window id"));
    });
    EXPECT_TRUE(running) << "openbox did not take the screen";
    // openbox names itself on the root window before it serves map requests, and a window
    // mapped in between stays unmanaged and unmapped. A probe window proves it is ready:
    // shown again until openbox has taken it.
    QWidget probe;
    probe.resize(40, 30);
    bool managed = false;
    for (int attempt = 0; attempt < 10 && !managed; ++attempt) {
      probe.show();
      managed = WaitFor([&] { return Prop(&probe, "_NET_FRAME_EXTENTS").contains(QLatin1Char('=')); }, 1000);
      probe.hide();
    }
    EXPECT_TRUE(managed) << "openbox does not manage windows";
  }
  ~WindowManager() {
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
    FProcess.waitForFinished();
    for (const char* prop : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW"})
      test::RunProgram("xprop", {"-root", "-remove", QString::fromLatin1(prop)});
  }

private:
  QProcess FProcess;
};

class TitleBarX11 : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")); }

  void Show() {
    window = std::make_unique<TVexaHex>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(200);
  }

  // A point of the caption bar away from its buttons and the application button, on screen.
  QPoint CaptionPoint() const {
    QWidget* bar = window->AdvToolBarPager1->CaptionBar();
    return ScreenRect(window.get()).topLeft() + bar->mapTo(window.get(), QPoint(bar->width() / 2, bar->height() / 2));
  }

  // The caption is the window's name for the window system.
  void ExpectNamedAfterCaption() {
    const QString caption = window->AdvToolBarPager1->Caption();
    ASSERT_TRUE(caption.startsWith(QStringLiteral("Vexa HEX Editor v"))) << caption.toStdString();
    EXPECT_EQ(Prop(window.get(), "WM_NAME").toStdString(),
              QStringLiteral("WM_NAME(STRING) = \"%1\"").arg(caption).toStdString());
    EXPECT_EQ(Prop(window.get(), "_NET_WM_NAME").toStdString(),
              QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(caption).toStdString());
  }

  // Dragging the caption moves the window along; dragging the bottom right corner and the
  // left edge resizes it, keeping the opposite edges in place.
  void ExpectDragsMoveAndResize() {
    const QRect start = ScreenRect(window.get());
    Drag(CaptionPoint(), {{1, 1}, {4, 2}, {45, 22}, {50, 25}});
    ASSERT_TRUE(WaitFor([&] { return ScreenRect(window.get()).topLeft() != start.topLeft(); }));
    const QRect moved = ScreenRect(window.get());
    EXPECT_NEAR(moved.x() - start.x(), 100, 10);
    EXPECT_NEAR(moved.y() - start.y(), 50, 5);
    EXPECT_EQ(moved.size(), start.size());

    Drag(moved.bottomRight() - QPoint(1, 1), {{2, 1}, {38, 29}});
    ASSERT_TRUE(WaitFor([&] { return ScreenRect(window.get()).size() != moved.size(); }));
    const QRect grown = ScreenRect(window.get());
    EXPECT_EQ(grown.topLeft(), moved.topLeft());
    EXPECT_NEAR(grown.width() - moved.width(), 40, 4);
    EXPECT_NEAR(grown.height() - moved.height(), 30, 4);

    Drag(QPoint(grown.left() + 1, grown.center().y()), {{-2, 0}, {-28, 0}});
    ASSERT_TRUE(WaitFor([&] { return ScreenRect(window.get()).left() != grown.left(); }));
    const QRect widened = ScreenRect(window.get());
    EXPECT_NEAR(grown.left() - widened.left(), 30, 4);
    EXPECT_EQ(widened.right(), grown.right());
    EXPECT_EQ(widened.height(), grown.height());
  }

  std::unique_ptr<TVexaHex> window;
};

// Runs first, while the X server has no window manager: the window moves and resizes itself.
TEST_F(TitleBarX11, WithoutWindowManagerTheCaptionAndEdgesMoveAndResize) {
  Show();
  ExpectNamedAfterCaption();
  ExpectDragsMoveAndResize();

  // With nobody to answer the request, the maximise button fills the screen by itself, and
  // restoring puts the window back where it was.
  const QRect normal = ScreenRect(window.get());
  QWidget* maximize = window->AdvToolBarPager1->findChild<QWidget*>(QStringLiteral("MaximizeButton"));
  ASSERT_NE(maximize, nullptr);
  const QPoint at = normal.topLeft() + maximize->mapTo(window.get(), maximize->rect().center());
  Xdotool({"mousemove", Num(at.x()), Num(at.y()), "click", "1"});
  const QRect screen = window->screen()->availableGeometry();
  EXPECT_TRUE(WaitFor([&] { return ScreenRect(window.get()) == screen; })) << ScreenRect(window.get()).width();
  EXPECT_TRUE(window->isMaximized());
  const QPoint again = screen.topLeft() + maximize->mapTo(window.get(), maximize->rect().center());
  Xdotool({"mousemove", Num(again.x()), Num(again.y()), "click", "1"});
  EXPECT_TRUE(WaitFor([&] { return ScreenRect(window.get()) == normal; })) << ScreenRect(window.get()).width();
  EXPECT_FALSE(window->isMaximized());
}

TEST_F(TitleBarX11, UnderOpenboxTheCaptionBarIsTheOnlyTitleBar) {
  WindowManager wm;
  Show();
  // The window manager has taken the window and drawn no frame around it.
  ASSERT_TRUE(WaitFor([&] { return Prop(window.get(), "_NET_FRAME_EXTENTS").contains(QLatin1Char('=')); }));
  EXPECT_EQ(Prop(window.get(), "_NET_FRAME_EXTENTS").toStdString(), "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0");
  // Motif hints: the decorations field is in use (flag 2) and asks for none.
  const QString hints = Prop(window.get(), "_MOTIF_WM_HINTS");
  const QStringList fields = hints.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
  ASSERT_GE(fields.size(), 3) << hints.toStdString();
  EXPECT_TRUE(fields[0].trimmed().toUInt(nullptr, 16) & 2) << hints.toStdString();
  EXPECT_EQ(fields[2].trimmed().toUInt(nullptr, 16), 0u) << hints.toStdString();
  ExpectNamedAfterCaption();
  ExpectDragsMoveAndResize();

  // A double-click on the caption maximises the window through the window manager, and a
  // second one restores it.
  const QRect normal = ScreenRect(window.get());
  const QPoint caption = CaptionPoint();
  Xdotool({"mousemove", Num(caption.x()), Num(caption.y()), "click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(WaitFor([&] { return window->isMaximized(); }));
  EXPECT_TRUE(Prop(window.get(), "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")));
  EXPECT_TRUE(WaitFor([&] { return ScreenRect(window.get()).width() > normal.width(); }));
  const QPoint again = CaptionPoint();
  Xdotool({"mousemove", Num(again.x()), Num(again.y()), "click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(WaitFor([&] { return !window->isMaximized(); }));
  EXPECT_TRUE(WaitFor([&] { return ScreenRect(window.get()) == normal; }));

  // The caption's close button closes the window.
  QWidget* close = window->AdvToolBarPager1->findChild<QWidget*>(QStringLiteral("CloseButton"));
  ASSERT_NE(close, nullptr);
  const QPoint at = ScreenRect(window.get()).topLeft() + close->mapTo(window.get(), close->rect().center());
  Xdotool({"mousemove", Num(at.x()), Num(at.y()), "click", "1"});
  EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); }));
}

}  // namespace
}  // namespace vexa
