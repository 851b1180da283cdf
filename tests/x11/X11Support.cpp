#include "X11Support.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace vexa::test {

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
  process.closeWriteChannel();
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " did not finish within " << timeoutMs << " ms";
    return {};
  }
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

}  // namespace vexa::test
