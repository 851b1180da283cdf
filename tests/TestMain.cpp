// Test entry: a QApplication (offscreen unless QT_QPA_PLATFORM names another platform, as
// the X11 tests do), our TApplication with a recording exception display, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "TestSupport.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vexa::test::InstallExceptionRecorder();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
