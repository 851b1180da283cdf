#pragma once
// Shared helpers of the test programs.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <exception>
#include <functional>
#include <ostream>
#include <typeinfo>

#include "platform/SysUtils.h"

// Test failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace vexa::test {

// Replaces the default exception display with a recorder (see ShownExceptions).
void InstallExceptionRecorder();
// Messages that reached the default exception display since the last TakeShownExceptions.
QStringList TakeShownExceptions();

// Writes bytes to path (creating or truncating it); fails the test on error.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
// Bytes 0, 1, 2, ... (mod 256), count of them.
QByteArray Pattern(int count);

// What became of a child process of RunInChild.
struct ChildOutcome {
  bool Killed = false;  // it stopped itself and was killed there
  bool Exited = false;  // it returned from body or raised
  QString Report;       // what body returned: empty when all went well
};
// Runs body in a forked child process (which shares nothing with this one afterwards) and
// waits for it. The child hands back what body returns, or a note when body raised, and ends
// with _exit. A child that stops itself (raise(SIGSTOP)) is killed there with SIGKILL.
ChildOutcome RunInChild(const std::function<QString()>& body);

// The address space this process uses now, in bytes (-1 when it cannot be read).
int64_t AddressSpaceInUse();

// Runs body in a child process whose address space is limited to limitBytes, so that an
// allocation can be made to fail without touching this process's memory. Returns body's
// result (3 when it raised), or -1 when the child did not end normally.
int RunWithMemoryLimit(int64_t limitBytes, const std::function<int()>& body);

// The message of the exception of class E that fn raises; "no exception" when it raises
// none, and a note naming the class when it raises another one.
template <class E = vexa::Exception, class F>
QString MessageOf(F&& fn) {
  try {
    fn();
  } catch (const E& e) {
    if constexpr (std::is_base_of_v<vexa::Exception, E>) return e.Message();
    return QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    return QStringLiteral("other exception (%1): %2").arg(typeid(e).name(), QString::fromUtf8(e.what()));
  }
  return QStringLiteral("no exception");
}

}  // namespace vexa::test
