// Holding a key in insert mode on a 1 GiB document. Each press at the front inserts a byte, so
// it moves the whole tail (one memmove of the document) and repaints the view. A second thread
// plays the window system: it queues real key presses of "a" at 30 a second for 2 s, the first
// a plain press, the rest flagged as auto-repeats, stamped with the time they were made, while
// the editor (shown 1280 x 1024 on the offscreen platform, caret in the character field at
// offset 0) works through them. Printed: the time from the last press until the document
// stops changing (target <= 0.25 s), how many presses were handled, and one press's cost
// against a memmove of the document measured in this run. For comparison the same hold is
// played once more with presses that are not flagged as repeats (distinct presses are never
// dropped), which shows the work that piles up when nothing is dropped.
//
//   build/bench/bench_typing

#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "hexeditor/KorHexEditorEx.h"

using namespace vexa::bench;

namespace {

double NowSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

double MemmoveSeconds(int64_t size) {
  const size_t length = size_t(size) + 4096;
  void* map = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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

struct Hold {
  int made = 0;           // presses made
  int handled = 0;        // insertions that happened
  double lastPress = 0;   // when the last press was made
  double lastChange = 0;  // when the document last changed
};

// Holds "a" for the given time at the given rate; with flagRepeats the presses after the first
// carry the auto-repeat flag.
Hold PlayHold(vexa::TKorHexEditorEx& editor, double seconds, double rate, bool flagRepeats, double quiet) {
  Hold hold;
  const int32_t before = editor.DataSize();
  editor.OnChange = [&](QObject*) { hold.lastChange = NowSeconds(); };
  std::atomic<bool> done{false};
  std::atomic<double> lastPress{0};
  std::thread player([&] {
    const auto start = Clock::now();
    const int count = int(seconds * rate);
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_until(start + std::chrono::duration<double>(i / rate));
      auto* e = new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), flagRepeats && i > 0);
      e->setTimestamp(ulong(uint32_t(NowSeconds() * 1000)));
      lastPress = NowSeconds();
      QCoreApplication::postEvent(&editor, e);
    }
    std::this_thread::sleep_until(start + std::chrono::duration<double>(count / rate));
    auto* release = new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    release->setTimestamp(ulong(uint32_t(NowSeconds() * 1000)));
    QCoreApplication::postEvent(&editor, release);
    hold.made = count;
    done = true;
  });
  // Run the event loop until the player is done and the document has been still for a while.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done && NowSeconds() - std::max(hold.lastChange, lastPress.load()) > quiet) loop.quit();
  });
  poll.start(20);
  loop.exec();
  player.join();
  editor.OnChange = nullptr;
  hold.lastPress = lastPress;
  hold.handled = editor.DataSize() - before;
  return hold;
}

void BM_HeldKey(benchmark::State& state) {
  const int64_t size = Scaled<int64_t>(1024 * MiB, 8 * MiB);
  const double holdSeconds = Scaled(2.0, 0.3);
  const double quiet = Scaled(1.0, 0.2);
  QTemporaryDir dir(QDir::tempPath() + "/vexa-bench-XXXXXX");
  const QString file = dir.filePath("data.bin");
  WriteTestFile(file, size);
  const double memmove = MemmoveSeconds(size);

  vexa::TKorHexEditorEx editor;
  editor.resize(1280, 1024);
  editor.Loaded();
  editor.show();
  editor.LoadFromFile(file);
  editor.SetReadOnlyView(false);
  editor.SetInsertMode(true);
  editor.MoveCaretToPos(0, true);
  QCoreApplication::processEvents();

  // One press on its own: the insertion and the repaint of the view.
  std::vector<double> press;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&editor, &e);
    editor.viewport()->repaint();
    press.push_back(Seconds(t0, Clock::now()));
  }

  Hold flagged, unflagged;
  for (auto _ : state) {
    flagged = PlayHold(editor, holdSeconds, 30, true, quiet);
    unflagged = PlayHold(editor, holdSeconds, 30, false, quiet);
    state.SetIterationTime(flagged.lastChange - flagged.lastPress);
  }
  if (editor.DataSize() != size + 3 + flagged.handled + unflagged.handled || editor.ByteAt(0) != 'a')
    Fail(state, "the presses did not arrive");
  const double stop = std::max(0.0, flagged.lastChange - flagged.lastPress);
  std::printf(
      "\n%.0f MiB document, insert mode (load average %s): one press (insertion at the front and "
      "repaint) %.1f ms = %.2f x one memmove of the document (%.1f ms)\n"
      "  held for %.1f s at 30 presses/s, repeats flagged: %d of %d presses handled; the document "
      "stops changing %.3f s after the last press (target <= 0.25 s)\n"
      "  the same presses without the repeat flag (none may be dropped): %d of %d handled; stops "
      "%.3f s after the last press\n",
      InMiB(size), LoadAverage().constData(), Median(press) * 1e3, Median(press) / memmove, memmove * 1e3, holdSeconds,
      flagged.handled, flagged.made, stop, unflagged.handled, unflagged.made,
      std::max(0.0, unflagged.lastChange - unflagged.lastPress));
  state.counters["stop_after_last_press_s"] = stop;
  state.counters["press_vs_memmove"] = Median(press) / memmove;
}
BENCHMARK(BM_HeldKey)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
