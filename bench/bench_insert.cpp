// Inserting into a large document right after loading it. For files of 256 MiB and 1 GiB, one
// byte is inserted at offset 0 five times through the control's insertion primitive. Before
// each insertion, one memmove of the document's bytes by one byte is timed where they lie (the
// least an insertion into one contiguous block can cost: the same pages, in the same state of
// the machine). Printed: the first, the median and the slowest insertion against the median of
// these memmoves (target: every insertion <= 1.2 x memmove), and the resident memory after the
// insertions (target: file + 48 MiB at most).
//
//   build/bench/bench_insert [--benchmark_filter=1024]       (files go to $TMPDIR or /tmp)

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "hexeditor/KorHexEditorEx.h"

using namespace vexa::bench;

namespace {

// One memmove of the document's bytes by one byte, where they lie: the least an insertion into
// one contiguous block can cost. It changes the bytes after the first, which nothing here reads.
double MemmoveInDocument(vexa::TCustomKorHexEditor& editor) {
  uint8_t* p = editor.DataStorage().RawPointer(0);
  const size_t n = size_t(editor.DataSize()) - 1;
  const auto t0 = Clock::now();
  std::memmove(p + 1, p, n);
  benchmark::DoNotOptimize(p[n]);
  return Seconds(t0, Clock::now());
}

void BM_InsertAfterLoad(benchmark::State& state) {
  const int64_t size = Scaled<int64_t>(state.range(0) * MiB, 8 * MiB);
  QTemporaryDir dir(QDir::tempPath() + "/vexa-bench-XXXXXX");
  const QString file = dir.filePath("data.bin");
  WriteTestFile(file, size);

  constexpr uint8_t kByte = 0x42;
  std::vector<double> memmoves, inserts;
  int64_t resident = 0, residentBefore = 0;
  double hugeShare = 0;  // of the loaded document's pages
  for (auto _ : state) {
    vexa::TKorHexEditorEx editor;
    editor.Loaded();
    residentBefore = ResidentBytes();
    editor.LoadFromFile(file);
    editor.SetReadOnlyView(false);
    hugeShare = double(HugePageBytes()) / double(size);
    for (int i = 0; i < 5; ++i) {
      memmoves.push_back(MemmoveInDocument(editor));
      const auto t0 = Clock::now();
      editor.InsertBuffer(&kByte, 1, 0, QString(), false);
      inserts.push_back(Seconds(t0, Clock::now()));
    }
    resident = ResidentBytes();
    if (editor.DataSize() != size + 5 || editor.ByteAt(0) != kByte) {
      Fail(state, "the insertions did not arrive");
      return;
    }
    state.SetIterationTime(inserts.front());
  }
  const double memmove = Median(memmoves);
  const double first = inserts.front() / memmove;
  const double median = Median(inserts) / memmove;
  const double worst = *std::max_element(inserts.begin(), inserts.end()) / memmove;
  std::printf(
      "\n%.0f MiB document (load average %s), %.0f %% of it in huge pages: memmove of the document "
      "where it lies %.1f ms (median of %zu, one before each insertion); insertion of one byte at "
      "offset 0: "
      "first %.1f ms = %.2f x memmove, median %.1f ms = %.2f x, slowest %.2f x (target <= 1.2 x)\n"
      "  resident memory after the insertions %.1f MiB = file + %.1f MiB (target <= file + 48 MiB; "
      "%.1f MiB before the load)\n",
      InMiB(size), LoadAverage().constData(), 100 * hugeShare, memmove * 1e3, memmoves.size(), inserts.front() * 1e3,
      first, Median(inserts) * 1e3, median, worst, InMiB(resident), InMiB(resident - size), InMiB(residentBefore));
  state.counters["first_vs_memmove"] = first;
  state.counters["median_vs_memmove"] = median;
  state.counters["slowest_vs_memmove"] = worst;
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
