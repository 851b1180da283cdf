// Loading and saving through the control against the physical limit, measured in this run.
//
// For files of 256 MiB and 1 GiB (in the page cache), the load is compared with a plain read()
// of the same file in the control's 61440-byte chunks into fresh 4 KiB pages and into fresh huge
// pages, in two memory states:
//   warm  each reader runs right after a run of its own kind (the memory it just gave back is
//         at hand);
//   cold  each reader runs after a pause of a few seconds with all memory released (a virtual
//         machine may hand idle memory back to its host, which makes it slow to fault in);
//   freed each reader runs right after another process filled and gave back memory of twice
//         the file's size (what a user sees after closing another large program).
// Each ratio is the faster plain read's time divided by the load's (target >= 0.9 in both
// states). The peak resident memory of the process during a load is printed as a multiple of
// the file size and as the file size plus the rest (target: file + 48 MiB at most), and the save (to a temporary file,
// flushed to the disk, then moved into place) against the plain read.
//
//   build/bench/bench_loadsave [--benchmark_filter=1024]     (files go to $TMPDIR or /tmp)
//   VEXA_BENCH_PAUSE=8 sets the pause of the cold state in seconds (default 5).

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "hexeditor/KorHexEditorEx.h"

using namespace vexa::bench;

namespace {

constexpr int kChunk = 61440;

// A plain read loop of the whole file into a fresh anonymous mapping of the file's size: what
// any program that holds a file in memory pays at least. Huge asks for 2 MiB pages.
double PlainRead(const QString& path, int64_t size, bool huge) {
  const int64_t room = size + (2 << 20);
  const auto t0 = Clock::now();
  void* map = ::mmap(nullptr, size_t(room), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) {
    std::perror("mmap");
    std::exit(1);
  }
  char* buf = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(map) + (2 << 20) - 1) & ~uintptr_t((2 << 20) - 1));
  ::madvise(buf, size_t(size), huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  int64_t total = 0;
  for (ssize_t n; (n = ::read(fd, buf + total, size_t(std::min<int64_t>(kChunk, size - total)))) > 0;) total += n;
  ::close(fd);
  benchmark::DoNotOptimize(buf[total - 1]);
  const double seconds = Seconds(t0, Clock::now());
  ::munmap(map, size_t(room));
  return seconds;
}

// Another process fills memory of the given size and exits, giving it all back at once.
void FillAndFreeInAnotherProcess(int64_t bytes) {
  const pid_t child = ::fork();
  if (child == 0) {
    void* map = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map != MAP_FAILED) std::memset(map, 1, size_t(bytes));
    ::_exit(0);
  }
  if (child > 0) ::waitpid(child, nullptr, 0);
}

struct Figures {
  std::vector<double> small, huge, load;
  std::vector<double> hugeShare;  // of the loaded document's pages
};

void BM_LoadSave(benchmark::State& state) {
  const int64_t size = Scaled<int64_t>(state.range(0) * MiB, 8 * MiB);
  const int rounds = Scaled(3, 1);
  const double pause =
      qEnvironmentVariableIsSet("VEXA_BENCH_PAUSE") ? qEnvironmentVariable("VEXA_BENCH_PAUSE").toDouble() : 5.0;
  QTemporaryDir dir(QDir::tempPath() + "/vexa-bench-XXXXXX");
  const QString file = dir.filePath("data.bin");
  WriteTestFile(file, size);

  vexa::TKorHexEditorEx editor;
  editor.Loaded();
  double lastHugeShare = 0;
  auto load = [&] {
    editor.NewDocument("");  // only one copy of the file in memory at any time
    const auto t0 = Clock::now();
    editor.LoadFromFile(file);
    const double seconds = Seconds(t0, Clock::now());
    if (editor.DataSize() != size || editor.ByteAt(int32_t(size - 1)) != uint8_t(((size - 1) % MiB) * 131 + 7))
      Fail(state, "the document does not hold the file");
    lastHugeShare = double(HugePageBytes()) / double(size);
    return seconds;
  };
  auto small = [&] { return PlainRead(file, size, false); };
  auto huge = [&] { return PlainRead(file, size, true); };
  const std::vector<std::pair<std::function<double()>, std::vector<double> Figures::*>> readers = {
      {small, &Figures::small}, {huge, &Figures::huge}, {load, &Figures::load}};

  Figures warm, cold, freed;
  int64_t peak = 0, baseline = 0;
  double save = 0;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      for (const auto& [read, slot] : readers) {
        read();  // the warm-up
        (warm.*slot).push_back(read());
        if (slot == &Figures::load) warm.hugeShare.push_back(lastHugeShare);
      }
      for (const auto& [read, slot] : readers) {
        editor.NewDocument("");
        Pause(pause);
        if (slot == &Figures::load) {
          baseline = ResidentBytes();
          ResetPeakResident();
        }
        (cold.*slot).push_back(read());
        if (slot == &Figures::load) {
          peak = std::max(peak, PeakResidentBytes());
          cold.hugeShare.push_back(lastHugeShare);
        }
      }
    }
    for (int round = 0; round < rounds; ++round) {
      for (const auto& [read, slot] : readers) {
        editor.NewDocument("");
        FillAndFreeInAnotherProcess(2 * size);
        (freed.*slot).push_back(read());
        if (slot == &Figures::load) freed.hugeShare.push_back(lastHugeShare);
      }
    }
    const auto t0 = Clock::now();
    editor.SaveToFile(dir.filePath("copy.bin"), false);
    save = Seconds(t0, Clock::now());
    editor.NewDocument("");
    state.SetIterationTime(Median(cold.load));
  }

  const double mib = InMiB(size);
  std::printf("\n%.0f MiB file, medians of %d rounds (load average %s):\n", mib, rounds, LoadAverage().constData());
  for (const auto& [name, f] : {std::pair{"warm", &warm}, std::pair{"cold", &cold}, std::pair{"freed", &freed}}) {
    const double s = Median(f->small), h = Median(f->huge), l = Median(f->load);
    const double faster = std::min(s, h);
    std::printf(
        "  %s: plain read into 4 KiB pages %.3f s, into huge pages %.3f s; load %.3f s = "
        "%.2f x the faster plain read (target >= 0.9); %.0f %% of the document in huge pages\n",
        name, s, h, l, faster / l, 100 * Median(f->hugeShare));
    state.counters[std::string(name) + "_load_vs_plain"] = faster / l;
  }
  std::printf(
      "  peak resident memory of the process during a load: %.2f x the file = file + %.1f MiB "
      "(target <= file + 48 MiB; %.1f MiB were resident before the load)\n",
      double(peak) / double(size), InMiB(peak - size), InMiB(baseline));
  std::printf(
      "  save %.3f s = %.2f x the warm plain read into 4 KiB pages (writes a temporary file, "
      "flushes it to the disk and moves it into place)\n",
      save, Median(warm.small) / save);
  state.counters["peak_over_file_MiB"] = InMiB(peak - size);
}
BENCHMARK(BM_LoadSave)
    ->Arg(256)
    ->Arg(1024)
    ->ArgName("MiB")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
