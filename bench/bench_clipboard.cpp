// Copies a 64 MiB selection to the clipboard and pastes it into another document, through the
// same path Ctrl+C and Ctrl+V take (the data object, QClipboard and the import), and in the
// same run copies 64 MiB with one memcpy. Prints the copy-and-paste time as memcpy
// equivalents (target: at most 8) and the peak memory as a multiple of the 64 MiB, the source
// document included (target: at most 5).
//
//   build/bench/bench_clipboard
//
// It runs on Qt's offscreen platform: within one process QClipboard hands the program its own
// data there as under an X server, so the path measured is the same; the platform used is
// printed.

#include <QClipboard>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "BenchSupport.h"
#include "hexeditor/KorHexEditorEx.h"
#include "platform/OleClipboard.h"

using namespace vexa::bench;

namespace {

const int64_t kSize = Scaled(64 * MiB, 1 * MiB);

// Wall-clock time and the CPU time of this thread (page faults included), which a busy
// machine disturbs less; each measurement keeps the best of its runs.
struct TTimes {
  double Wall = 1e9;
  double Cpu = 1e9;
};

double Now(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

template <class F>
void Measure(TTimes& best, F&& work) {
  const double wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_THREAD_CPUTIME_ID);
  work();
  best.Wall = std::min(best.Wall, Now(CLOCK_MONOTONIC) - wall);
  best.Cpu = std::min(best.Cpu, Now(CLOCK_THREAD_CPUTIME_ID) - cpu);
}

// One memcpy of 64 MiB between two buffers whose pages are already in memory: the fastest
// any copy of the data can be.
TTimes MemcpyTimes() {
  char* from = static_cast<char*>(std::malloc(kSize));
  char* to = static_cast<char*>(std::malloc(kSize));
  std::memset(from, 0x5A, kSize);
  std::memset(to, 0, kSize);
  TTimes best;
  for (int i = 0; i < 5; ++i)
    Measure(best, [&] {
      std::memcpy(to, from, kSize);
      benchmark::DoNotOptimize(to[kSize - 1]);
    });
  std::free(from);
  std::free(to);
  return best;
}

void BM_CopyPaste64MiB(benchmark::State& state) {
  const TTimes memcpyTimes = MemcpyTimes();
  const double rssBefore = double(ResidentBytes());

  vexa::TKorHexEditorEx source;
  source.Loaded();
  {
    QByteArray bytes(kSize, Qt::Uninitialized);
    for (int64_t i = 0; i < kSize; ++i) bytes[qsizetype(i)] = char(i * 131 + (i >> 12));
    source.AppendBuffer(bytes.constData(), int32_t(kSize), QString(), false);
  }
  vexa::TKorHexEditorEx target;
  target.Loaded();
  target.SetReadOnlyView(false);

  TTimes times;
  double peak = 0;
  bool correct = true;
  for (auto _ : state) {
    // The previous round's copy and paste are let go first, outside the time taken.
    target.NewDocument(QString());
    vexa::OleSetClipboard(nullptr);
    source.ReleaseClipboardData(false);
    ResetPeakResident();
    bool copied = false, pasted = false;
    TTimes round;
    Measure(round, [&] {
      source.SetSelection(0, source.DataSize() - 1);
      copied = source.CopyToClipboard();
      pasted = target.PasteFromClipboard();
    });
    peak = std::max(peak, double(PeakResidentBytes()) - rssBefore);
    times.Wall = std::min(times.Wall, round.Wall);
    times.Cpu = std::min(times.Cpu, round.Cpu);
    state.SetIterationTime(round.Wall);
    correct = correct && copied && pasted && target.DataSize() == kSize &&
              std::memcmp(target.DataStorage().Memory(), source.DataStorage().Memory(), kSize) == 0;
  }
  if (!correct) Fail(state, "the pasted bytes differ from the copied ones");
  state.counters["memcpy_equivalents_cpu"] = times.Cpu / memcpyTimes.Cpu;
  state.counters["memcpy_equivalents_wall"] = times.Wall / memcpyTimes.Wall;
  state.counters["peak_mem_vs_data"] = peak / double(kSize);
  std::printf(
      "platform %s, load %s: copy and paste of %lld MiB took %.2f memcpy equivalents of CPU time (%.1f ms against "
      "%.1f ms for one memcpy of as much) and %.2f of wall time (%.1f against %.1f ms); target <= 8. "
      "Peak memory %.2f x the data, source document included; target <= 5\n",
      qPrintable(QGuiApplication::platformName()), LoadAverage().constData(), (long long)(kSize / MiB),
      times.Cpu / memcpyTimes.Cpu, times.Cpu * 1e3, memcpyTimes.Cpu * 1e3, times.Wall / memcpyTimes.Wall,
      times.Wall * 1e3, memcpyTimes.Wall * 1e3, peak / double(kSize));
}
BENCHMARK(BM_CopyPaste64MiB)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
