/*
 * Runs external X tools for the tests in three ways: to their end while blocking, to their end
 * while this process's event loop keeps serving, or left running in the background. A poll that
 * serves events until a condition holds completes the set. A missing, unstartable or overlong
 * program is reported as a gtest failure, not an abort, and the caller gets an empty or null
 * result so the test can carry on.
 */
#include "X11Support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace vexa::test {

// Blocks this thread without running the event loop, unlike RunProgramServing.
QByteArray RunProgram(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) {
    ADD_FAILURE() << program.toStdString() << " is not installed: run scripts/setup";
    return {};
  }
  QProcess process;
  process.start(path, args);
  if (!process.waitForStarted(timeoutMs)) {
    ADD_FAILURE() << program.toStdString() << " did not start";
    return {};
  }
  if (!input.isEmpty()) process.write(input);
  // Closing standard input even when nothing was written lets a program that reads it see end of
  // file instead of waiting.
  process.closeWriteChannel();
  if (!process.waitForFinished(timeoutMs)) {
    // The killed process is waited for so the QProcess is not destroyed while its child still
    // runs.
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " did not finish within " << timeoutMs << " ms";
    return {};
  }
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
  // Standard error goes into the failure message.
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

namespace {

QString FindProgram(const QString& program) {
  // A name containing a slash is used as a path as given; any other name, such as "xclip", is
  // searched for on the PATH.
  const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
  if (path.isEmpty()) ADD_FAILURE() << program.toStdString() << " is not installed: run scripts/setup";
  return path;
}

}  // namespace

TProgramResult RunProgramServing(const QString& program, const QStringList& args, const QByteArray& input,
                                 int timeoutMs) {
  TProgramResult result;
  const QString path = FindProgram(program);
  if (path.isEmpty()) return result;
  QProcess process;
  QEventLoop loop;
  // The nested loop ends on whichever comes first: the program finishing, a process error or the
  // timeout.
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  process.start(path, args);
  if (!process.waitForStarted(timeoutMs)) {
    ADD_FAILURE() << program.toStdString() << " did not start";
    return result;
  }
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  // If the program has already ended, its finished signal may have been missed, and the loop would
  // then wait for the full timeout.
  if (process.state() != QProcess::NotRunning) loop.exec();
  // Still running here means the timer ended the loop.
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " did not finish within " << timeoutMs << " ms";
    return result;
  }
  result.Finished = process.exitStatus() == QProcess::NormalExit;
  result.ExitCode = process.exitCode();
  result.Output = process.readAllStandardOutput();
  result.Errors = process.readAllStandardError();
  return result;
}

TBackgroundProgram StartProgram(const QString& program, const QStringList& args, const QByteArray& input) {
  // The deleter kills and waits for a program that is still running before deleting it, so
  // dropping the pointer leaves no child behind.
  auto stop = [](QProcess* process) {
    if (!process) return;
    if (process->state() != QProcess::NotRunning) {
      process->kill();
      process->waitForFinished();
    }
    delete process;
  };
  TBackgroundProgram result(nullptr, stop);
  const QString path = FindProgram(program);
  if (path.isEmpty()) return result;
  result.reset(new QProcess);
  result->start(path, args);
  if (!result->waitForStarted()) {
    ADD_FAILURE() << program.toStdString() << " did not start";
    result.reset();
    return result;
  }
  if (!input.isEmpty()) result->write(input);
  result->closeWriteChannel();
  return result;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    // Each round serves events for at most 20 ms and then sleeps 5 ms, so the condition is checked
    // roughly every 25 ms or more.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace vexa::test
