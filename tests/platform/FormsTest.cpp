// The application's exception display.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "TestSupport.h"
#include "platform/Forms.h"

using namespace vexa;

// Whatever is raised, the user reads words saying what went wrong: never an empty box, and
// never a library's internal name for a failed allocation.
TEST(ExceptionDisplay, EveryRaisedErrorIsShownWithAClearMessage) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    QString shown;
  } cases[] = {
      {"our exception", [] { throw Exception(QStringLiteral("Cannot save")); }, "Cannot save"},
      {"our exception without a message", [] { throw Exception(QString()); }, "Unknown error"},
      {"standard exception", [] { throw std::runtime_error("disk failed"); }, "disk failed"},
      {"standard exception without a message", [] { throw std::runtime_error(""); }, "Unknown error"},
      {"failed allocation", [] { throw std::bad_alloc(); }, "Out of memory"},
      {"array too long", [] { throw std::bad_array_new_length(); }, "Out of memory"},
      {"not an exception", [] { throw 42; }, "Unknown error"},
  };
  for (const Case& c : cases) {
    Guarded(c.raise);
    EXPECT_EQ(test::TakeShownExceptions(), QStringList({c.shown})) << c.name;
  }
}
