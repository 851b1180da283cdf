#pragma once
// Helpers of the tests that run against a real X server (under xvfb-run).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vexa::test {

// Runs an external program to its end (at most timeoutMs) and returns what it wrote to
// standard output; fails the calling test when the program is missing, cannot start,
// times out or exits with an error.
QByteArray RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                      int timeoutMs = 10000);

}  // namespace vexa::test
