#pragma once
// Helpers of the tests that run against a real X server (under xvfb-run).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vexa::test {

// Runs an external program to its end (at most timeoutMs) and returns what it wrote to
// standard output; fails the calling test when the program is missing, cannot start,
// times out or exits with an error.
QByteArray RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                      int timeoutMs = 10000);

// What a program run by RunProgramServing left behind.
struct TProgramResult {
  bool Finished = false;
  int ExitCode = -1;
  QByteArray Output;
  QByteArray Errors;
};

// Runs an external program to its end (at most timeoutMs) while this process's event loop
// keeps running, so that this process can answer the program, for example serve it the
// clipboard. Fails the calling test when the program is missing, cannot start or times out
// (it is killed then); its exit code is left to the caller.
TProgramResult RunProgramServing(const QString& program, const QStringList& args, const QByteArray& input = {},
                                 int timeoutMs = 10000);

// A program left running in the background (a clipboard owner such as xclip -quiet); it is
// killed, and waited for, when the pointer goes. Fails the calling test and gives nullptr when
// the program is missing or cannot start.
using TBackgroundProgram = std::unique_ptr<QProcess, void (*)(QProcess*)>;
TBackgroundProgram StartProgram(const QString& program, const QStringList& args, const QByteArray& input = {});

// Runs the event loop until condition holds, at most timeoutMs; answers whether it held.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

}  // namespace vexa::test
