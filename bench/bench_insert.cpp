// Inserting into a large document right after loading it. For files of 256 MiB and 1 GiB, one
// byte is inserted at offset 0 five times through the control's insertion primitive; the first
// and the median insertion are printed against one memmove of the whole document measured in
// this run (the least an insertion into one contiguous block can cost; target: every insertion
// <= 1.2 x memmove), with the resident memory afterwards (target: file + 48 MiB at most).
//
//   build/bench/bench_insert [--benchmark_filter=1024]       (files go to $TMPDIR or /tmp)

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <vector>

#include "BenchSupport.h"
#include "hexeditor/KorHexEditorEx.h"

using namespace vexa::bench;

namespace {

// memmove of size bytes by one byte inside a resident block: the median of three.
double MemmoveSeconds(int64_t size) {
  const size_t length = size_t(size) + 4096;
  void* map = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) {
    std::perror("mmap");
    std::exit(1);
  }
  auto* p = static_cast<uint8_t*>(map);
  std::memset(p, 0x5A, length);
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    std::memmove(p + 1, p, size_t(size));
    benchmark::DoNotOptimize(p[size]);
    times.push_back(Seconds(t0, Clock::now()));
  }
  ::munmap(map, length);
  return Median(times);
}

void BM_InsertAfterLoad(benchmark::State& state) {
  const int64_t size = Scaled<int64_t>(state.range(0) * MiB, 8 * MiB);
  QTemporaryDir dir(QDir::tempPath() + "/vexa-bench-XXXXXX");
  const QString file = dir.filePath("data.bin");
  WriteTestFile(file, size);

  const double memmove = MemmoveSeconds(size);
  std::vector<double> inserts;
  int64_t resident = 0, residentBefore = 0;
  for (auto _ : state) {
    vexa::TKorHexEditorEx editor;
    editor.Loaded();
    residentBefore = ResidentBytes();
    editor.LoadFromFile(file);
    editor.SetReadOnlyView(false);
    const uint8_t byte = 0x42;
    for (int i = 0; i < 5; ++i) {
      const auto t0 = Clock::now();
      editor.InsertBuffer(&byte, 1, 0, QString(), false);
      inserts.push_back(Seconds(t0, Clock::now()));
    }
    resident = ResidentBytes();
    if (editor.DataSize() != size + 5 || editor.ByteAt(0) != byte) {
      Fail(state, "the insertions did not arrive");
      return;
    }
    state.SetIterationTime(inserts.front());
  }
  const double first = inserts.front();
  const double median = Median(inserts);
  const double worst = *std::max_element(inserts.begin(), inserts.end());
  std::printf(
      "\n%.0f MiB document (load average %s): memmove of the document %.1f ms; insertion of one "
      "byte at offset 0: first %.1f ms = %.2f x memmove, median %.1f ms = %.2f x, slowest %.2f x "
      "(target <= 1.2 x)\n"
      "  resident memory after the insertions %.1f MiB = file + %.1f MiB (target <= file + 48 MiB; "
      "%.1f MiB before the load)\n",
      InMiB(size), LoadAverage().constData(), memmove * 1e3, first * 1e3, first / memmove, median * 1e3,
      median / memmove, worst / memmove, InMiB(resident), InMiB(resident - size), InMiB(residentBefore));
  state.counters["first_vs_memmove"] = first / memmove;
  state.counters["median_vs_memmove"] = median / memmove;
  state.counters["resident_over_file_MiB"] = InMiB(resident - size);
}
BENCHMARK(BM_InsertAfterLoad)
    ->Arg(256)
    ->Arg(1024)
    ->ArgName("MiB")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
