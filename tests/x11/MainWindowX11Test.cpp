// The main window on a real X server: another X client sees it under its caption.
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "X11Support.h"
#include "app/VexaHEXEditorUnit.h"
#include "platform/Forms.h"

namespace vexa {
namespace {

TEST(MainWindowX11, IsMappedUnderItsCaptionForOtherClients) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  Application->SetTitle(QStringLiteral("Vexa HEX Editor"));
  auto window = std::make_unique<TVexaHex>();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Serves events still pending after the window is exposed, before another X client is asked
  // about the window.
  QCoreApplication::processEvents();
  // xwininfo and xprop take the window id in hexadecimal with a 0x prefix; for example, id 4194305
  // becomes "0x400001".
  const QString id = QStringLiteral("0x%1").arg(window->winId(), 0, 16);
  const QString info = QString::fromUtf8(test::RunProgram("xwininfo", {"-id", id}));
  EXPECT_TRUE(info.contains(QStringLiteral("Map State: IsViewable"))) << info.toStdString();
  const QString name = QString::fromUtf8(test::RunProgram("xprop", {"-id", id, "WM_NAME"}));
  const QString caption = window->AdvToolBarPager1->Caption();
  EXPECT_TRUE(caption.startsWith(QStringLiteral("Vexa HEX Editor v"))) << caption.toStdString();
  // xprop prints WM_NAME with its value in double quotes, so quoting the caption makes it match
  // the whole name rather than part of a longer one.
  EXPECT_TRUE(name.contains(QStringLiteral("\"%1\"").arg(caption))) << name.toStdString();
}

}  // namespace
}  // namespace vexa
