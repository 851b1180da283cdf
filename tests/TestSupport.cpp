/*
 * Implements the shared test helpers: an exception recorder, file reading and writing, a byte
 * pattern, and process isolation. RunInChild forks, lets the child write body's report into a
 * pipe, then reaps the child. RunWithMemoryLimit builds on RunInChild and caps the child's address
 * space first.
 */
#include "TestSupport.h"

#include <QFile>
#include <cstdio>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "platform/Forms.h"

namespace vexa::test {

namespace {
QStringList gShown;
}

void InstallExceptionRecorder() {
  // Messages collect in gShown until TakeShownExceptions returns them and clears the list.
  Application->ExceptionDisplay = [](const QString& message) { gShown << message; };
}

QStringList TakeShownExceptions() {
  QStringList out = gShown;
  gShown.clear();
  return out;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

ChildOutcome RunInChild(const std::function<QString()>& body) {
  ChildOutcome outcome;
  int channel[2];
  if (::pipe(channel) != 0) {
    outcome.Report = QStringLiteral("no pipe");
    return outcome;
  }
  const pid_t child = fork();
  if (child < 0) {
    outcome.Report = QStringLiteral("no fork");
    return outcome;
  }
  if (child == 0) {
    ::close(channel[0]);
    QByteArray report;
    try {
      report = body().toUtf8();
    } catch (const std::exception& e) {
      report = QByteArray("raised: ") + e.what();
    }
    for (qsizetype done = 0; done < report.size();) {
      const ssize_t n = ::write(channel[1], report.constData() + done, size_t(report.size() - done));
      if (n <= 0) break;
      done += n;
    }
    _exit(0);
  }
  ::close(channel[1]);
  int status = 0;
  // With WUNTRACED, waitpid also returns for a stopped child. Such a child is killed, and the loop
  // waits again to reap it. Exited requires both a normal exit and no kill.
  while (waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
    ::kill(child, SIGKILL);
    outcome.Killed = true;
  }
  outcome.Exited = WIFEXITED(status) && !outcome.Killed;
  QByteArray report;
  char buf[4096];
  // The pipe is read only after the child is reaped. Reading ends at end of file, because both
  // write ends are closed by then.
  for (ssize_t n; (n = ::read(channel[0], buf, sizeof buf)) > 0;) report.append(buf, n);
  ::close(channel[0]);
  outcome.Report = QString::fromUtf8(report);
  return outcome;
}

int64_t AddressSpaceInUse() {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  // The first field of statm is the total program size in pages, so 5000 pages of 4096 bytes give
  // 20480000. A missing file, an unreadable field or zero gives -1.
  return pages > 0 ? int64_t(pages) * ::sysconf(_SC_PAGESIZE) : -1;
}

int RunWithMemoryLimit(int64_t limitBytes, const std::function<int()>& body) {
  const ChildOutcome outcome = RunInChild([&] {
    const rlimit lim{static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
    // The limit is set only in the child. Any exception leaves the code at 3.
    setrlimit(RLIMIT_AS, &lim);
    int code = 3;
    try {
      code = body();
    } catch (...) {
    }
    return QString::number(code);
  });
  return outcome.Exited ? outcome.Report.toInt() : -1;
}

QByteArray Pattern(int count) {
  QByteArray out(count, '\0');
  // Pattern(258) ends with 0xFF, 0x00, 0x01.
  for (int i = 0; i < count; ++i) out[i] = static_cast<char>(i & 0xFF);
  return out;
}

}  // namespace vexa::test
