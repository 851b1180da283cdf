#pragma once
// Shared pieces of the benchmark programs: the smoke-run switch, test files, clocks, and the
// process's memory and load figures.
//
// With VEXA_BENCH_SMOKE=1 in the environment a benchmark runs once with small sizes and no
// pauses; the tests run every benchmark that way (see bench/CMakeLists.txt) so that each keeps
// working, while the figures come from full runs by hand.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vexa::bench {

using Clock = std::chrono::steady_clock;
constexpr int64_t MiB = int64_t(1) << 20;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

inline bool SmokeRun() {
  static const bool smoke = qEnvironmentVariableIntValue("VEXA_BENCH_SMOKE") != 0;
  return smoke;
}

// The full-run value, or the small one in a smoke run.
template <class T>
T Scaled(T full, T smoke) {
  return SmokeRun() ? smoke : full;
}

// Marks the run as failed (the program then exits with 1, which fails the smoke test): for a
// benchmark whose work did not do what it measures.
inline bool& Failed() {
  static bool failed = false;
  return failed;
}
inline void Fail(benchmark::State& state, const char* why) {
  Failed() = true;
  state.SkipWithError(why);
}

// Sleeps, except in a smoke run.
inline void Pause(double seconds) {
  if (!SmokeRun()) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A file of size bytes of a repeating, non-trivial pattern.
inline void WriteTestFile(const QString& path, int64_t size) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) {
    std::perror("open");
    std::exit(1);
  }
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
  for (int64_t done = 0; done < size;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(int64_t(block.size()), size - done));
    if (::write(fd, block.data(), n) != ssize_t(n)) {
      std::perror("write");
      std::exit(1);
    }
    done += int64_t(n);
  }
  ::close(fd);
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1; other files of the same
// layout (smaps_rollup) by name.
inline int64_t StatusBytes(const char* field, const char* file = "/proc/self/status") {
  QFile status(QString::fromLatin1(file));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray key = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

inline int64_t ResidentBytes() { return StatusBytes("VmRSS"); }
inline int64_t PeakResidentBytes() { return StatusBytes("VmHWM"); }
// Anonymous memory now held in transparent huge pages.
inline int64_t HugePageBytes() { return StatusBytes("AnonHugePages", "/proc/self/smaps_rollup"); }

// Starts a new peak: VmHWM then follows the resident set from its present size.
inline void ResetPeakResident() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

inline double InMiB(int64_t bytes) { return double(bytes) / double(MiB); }

// The system's load averages, printed beside every figure: the machine may be shared.
inline QByteArray LoadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return "?";
  return f.readAll().split(' ').mid(0, 3).join(' ');
}

template <class T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? T() : v[v.size() / 2];
}

// The main of a benchmark program: Qt on its offscreen platform, then the benchmarks; exits
// with 1 when one failed.
inline int RunBenchmarks(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return Failed() ? 1 : 0;
}

}  // namespace vexa::bench
