// Memory given back after large removals. The undo record of a removal holds the removed bytes;
// once the record is gone (undone and its redo step discarded, or trimmed by the undo limit) and
// once the document has shrunk, their pages should no longer be resident. On a 256 MiB document:
//   A  remove 64 MiB, undo it, then make a one-byte change (which discards the redo step); the
//      document shrinks by a quarter, not more, so it keeps its pages for the regrowth;
//   B  remove half of the document, then make a one-byte change (which trims the removal's
//      record, larger than the 1 MiB undo limit).
// After each step the resident memory is printed beside what the editor then has to hold
// (document, undo records and redo copy) and the process's baseline before the load; the
// difference is what it keeps without need (target: a few MiB).
//
//   build/bench/bench_shrink

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchSupport.h"
#include "hexeditor/KorHexEditorEx.h"

using namespace vexa::bench;

namespace {

struct Step {
  const char* what;
  int64_t held;  // bytes the editor needs after the step
};

void BM_ShrinkAndTrim(benchmark::State& state) {
  const int64_t size = Scaled<int64_t>(256 * MiB, 16 * MiB);
  const int64_t removal = state.range(0) == 0 ? size / 4 : size / 2;
  QTemporaryDir dir(QDir::tempPath() + "/vexa-bench-XXXXXX");
  const QString file = dir.filePath("data.bin");
  WriteTestFile(file, size);

  int64_t worstExcess = 0;
  for (auto _ : state) {
    vexa::TKorHexEditorEx editor;
    editor.Loaded();
    editor.SetReadOnlyView(false);
    const int64_t baseline = ResidentBytes();
    std::printf("\n%s (%.0f MiB document, load average %s):\n",
                state.range(0) == 0 ? "A: remove a quarter, undo, change one byte" : "B: remove half, change one byte",
                InMiB(size), LoadAverage().constData());
    auto report = [&](const Step& step) {
      const int64_t resident = ResidentBytes();
      const int64_t excess = resident - baseline - step.held;
      worstExcess = std::max(worstExcess, excess);
      std::printf("  %-44s resident %7.1f MiB, held %7.1f MiB + baseline %.1f MiB, excess %6.1f MiB\n", step.what,
                  InMiB(resident), InMiB(step.held), InMiB(baseline), InMiB(excess));
    };
    const auto t0 = Clock::now();
    editor.LoadFromFile(file);
    report({"loaded", size});
    editor.SetSelection(int32_t(size / 8), int32_t(size / 8 + removal - 1));
    editor.DeleteSelection(QString());
    // A quarter is not more than a quarter: the document keeps its pages for regrowth.
    report({state.range(0) == 0 ? "removed (document keeps its pages)" : "removed (the record holds the bytes)",
            state.range(0) == 0 ? size + removal : size});
    const uint8_t byte = 0x42;
    if (state.range(0) == 0) {
      editor.Undo();
      report({"undone (the redo step keeps a copy)", size + removal});
      editor.ReplaceRange(&byte, 0, 1, 1, QString(), false);
      report({"one byte changed (redo step discarded)", size});
    } else {
      editor.ReplaceRange(&byte, 0, 1, 1, QString(), false);
      report({"one byte changed (record trimmed)", size - removal});
    }
    state.SetIterationTime(Seconds(t0, Clock::now()));
    const int64_t expected = state.range(0) == 0 ? size : size - removal;
    if (editor.DataSize() != expected || editor.ByteAt(0) != byte) Fail(state, "the edits did not arrive");
  }
  state.counters["worst_excess_MiB"] = InMiB(worstExcess);
}
BENCHMARK(BM_ShrinkAndTrim)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("case")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
