// Full repaints of a 1280 x 1024 view of the control, for a 1 KiB and a 1 GiB document (the
// latter scrolled to its middle, with a selection across the view). Painting visits only the
// visible cells, so both should cost the same: the run prints the time of one repaint (target
// <= 2.5 ms), the repaints per second, and the ratio of the two repaint times (target close
// to 1). Beside the wall time it prints the painting thread's CPU time per repaint, which
// other work on a shared machine inflates far less.
//
//   build/bench/bench_paint

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <map>

#include "BenchSupport.h"
#include "hexeditor/KorHexEditorEx.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Repaint {
  double Seconds;     // wall time of one repaint
  double CpuSeconds;  // the painting thread's CPU time of one repaint
};
std::map<int64_t, Repaint> gRepaints;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void Fill(vexa::TCustomKorHexEditor& editor, int64_t size) {
  auto& storage = editor.DataStorage();
  storage.SetSize(size);
  uint8_t* p = storage.RawPointer(0);
  for (int64_t i = 0; i < std::min<int64_t>(size, 4096); ++i) p[i] = static_cast<uint8_t>(i * 37 + 11);
  // Doubling copies spread the pattern over the rest quickly.
  for (int64_t done = std::min<int64_t>(size, 4096); done < size;) {
    const int64_t n = std::min(done, size - done);
    std::memcpy(p + done, p, size_t(n));
    done += n;
  }
  editor.UpdateGridSize();
}

// Shows the control so that its view (the viewport, without frame and scroll bars) is Size:
// a control that was never shown keeps its first size. False when it does not get there.
bool ShowView(vexa::TCustomKorHexEditor& editor, const QSize& size) {
  editor.resize(size);
  editor.show();
  QCoreApplication::processEvents();
  editor.resize(size + (editor.size() - editor.viewport()->size()));
  QCoreApplication::processEvents();
  return editor.viewport()->size() == size;
}

void BM_FullRepaint(benchmark::State& state) {
  const int64_t size = vexa::bench::Scaled<int64_t>(state.range(0), std::min<int64_t>(state.range(0), 16 << 20));
  vexa::TKorHexEditorEx editor;
  editor.Loaded();
  editor.SetShowRuler(true);
  Fill(editor, size);
  const int32_t middle = static_cast<int32_t>(size / 2 / 16 * 16);
  editor.MoveCaretToPos(size > 4096 ? middle : 0, false);
  editor.SetTopRow(editor.Row());
  const int32_t selFrom = size > 4096 ? middle + 40 : 40;
  editor.SetSelection(selFrom, selFrom + 300);
  if (!ShowView(editor, QSize(1280, 1024))) {
    vexa::bench::Fail(state, "the view does not take 1280 x 1024");
    return;
  }
  QImage image(editor.viewport()->size(), QImage::Format_RGB32);
  editor.viewport()->render(&image);  // warm up fonts and glyph caches

  const auto t0 = Clock::now();
  const double cpu0 = ThreadCpuSeconds();
  for (auto _ : state) {
    editor.viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = ThreadCpuSeconds() - cpu0;
  gRepaints[size] = {seconds / double(state.iterations()), cpu / double(state.iterations())};
  state.counters["repaints_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(size > 4096 ? "1 GiB document" : "1 KiB document");
}
BENCHMARK(BM_FullRepaint)
    ->Arg(1024)
    ->Arg(int64_t(1) << 30)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(vexa::bench::Scaled(1.0, 0.01));

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto small = gRepaints.find(1024);
  const auto large = gRepaints.find(vexa::bench::Scaled<int64_t>(int64_t(1) << 30, 16 << 20));
  if (small != gRepaints.end() && large != gRepaints.end()) {
    const Repaint& s = small->second;
    const Repaint& l = large->second;
    std::printf(
        "full repaint 1280 x 1024 (load average %s): 1 KiB %.3f ms (%.3f ms CPU, %.0f/s), "
        "1 GiB %.3f ms (%.3f ms CPU, %.0f/s) (target <= 2.5 ms); 1 GiB / 1 KiB = %.2f, "
        "in CPU time %.2f (target close to 1)\n",
        vexa::bench::LoadAverage().constData(), s.Seconds * 1e3, s.CpuSeconds * 1e3, 1.0 / s.Seconds, l.Seconds * 1e3,
        l.CpuSeconds * 1e3, 1.0 / l.Seconds, l.Seconds / s.Seconds, l.CpuSeconds / s.CpuSeconds);
  }
  return vexa::bench::Failed() ? 1 : 0;
}
