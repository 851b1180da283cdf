// Test entry of the widget-free units: a QCoreApplication, then GoogleTest. This program
// links the Core-only libraries and nothing of Qt Gui or Qt Widgets, which shows that they
// stand without a display.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
