#include "platform/MemoryBlock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vexa {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr int64_t kHugePage = int64_t(2) << 20;
// A fill at least this long gets a second thread.
constexpr int64_t kFillAheadMin = 8 * kHugePage;

// Faults the pages of [p, p + length) in for writing, keeping what they hold.
void Populate(uint8_t* p, int64_t length, int64_t pageSize) {
  if (::madvise(p, static_cast<size_t>(length), MADV_POPULATE_WRITE) == 0) return;
  if (errno != EINVAL) return;  // out of memory: the writer's own faults will tell
  // A system without MADV_POPULATE_WRITE: touch every page instead.
  for (int64_t at = 0; at < length; at += pageSize) {
    volatile uint8_t* q = p + at;
    *q = *q;
  }
}

int64_t PageSize() {
  static const int64_t size = ::sysconf(_SC_PAGESIZE);
  return size;
}

int64_t RoundUp(int64_t n, int64_t unit) { return (n + unit - 1) / unit * unit; }

// An anonymous mapping of length bytes whose start lies on a huge page boundary (so that the
// system can back it with huge pages throughout). Address space only: MAP_NORESERVE keeps an
// untouched reservation out of the commit charge. nullptr when it cannot be had.
uint8_t* MapAligned(int64_t length) {
  const int64_t room = length + kHugePage;
  void* p = ::mmap(nullptr, static_cast<size_t>(room), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    // Too little address space for the slack: take the length as it comes.
    p = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  auto* base = static_cast<uint8_t*>(p);
  const auto start = reinterpret_cast<uintptr_t>(base);
  const uintptr_t aligned = (start + uintptr_t(kHugePage) - 1) & ~uintptr_t(kHugePage - 1);
  const size_t head = aligned - start;
  const size_t tail = static_cast<size_t>(room) - head - static_cast<size_t>(length);
  if (head > 0) ::munmap(base, head);
  if (tail > 0) ::munmap(reinterpret_cast<uint8_t*>(aligned) + length, tail);
  return reinterpret_cast<uint8_t*>(aligned);
}

}  // namespace

// Faulting pages in is mostly the system zeroing them, which a second core does as well as the
// first: while the writer copies into the segments it needs, a second thread claims the
// segments ahead of it, and the writer claims one itself rather than wait. On two cores a
// gigabyte loads in 0.21 to 0.44 s instead of 0.39 to 0.72 s, depending on the memory's state
// (bench_loadsave).
struct TMemoryBlock::TFillAhead {
  TFillAhead(int64_t begin, int64_t end)
      : begin(begin), end(end), count((end - begin + kHugePage - 1) / kHugePage), done(new std::atomic<bool>[count]) {
    for (int64_t i = 0; i < count; ++i) done[i].store(false, std::memory_order_relaxed);
  }
  // Segment i covers [begin + i * kHugePage, ...) up to end; begin lies on a boundary.
  const int64_t begin, end, count;
  std::atomic<int64_t> next{0};
  std::unique_ptr<std::atomic<bool>[]> done;
  std::atomic<bool> stop{false};
  std::thread thread;

  // Claims the next segment and fills it; false when none is left.
  bool FillOne(TMemoryBlock& block) {
    if (stop.load(std::memory_order_relaxed)) return false;
    const int64_t i = next.fetch_add(1);
    if (i >= count) return false;
    const int64_t from = begin + i * kHugePage;
    block.FillSegment(from, std::min(from + kHugePage, end));
    done[i].store(true, std::memory_order_release);
    done[i].notify_all();
    return true;
  }
};

TMemoryBlock::TMemoryBlock(int64_t reserve) : FReserve(reserve) {}

TMemoryBlock::~TMemoryBlock() { Free(); }

bool TMemoryBlock::StartFillAhead(int64_t end) {
  auto fill = std::make_unique<TFillAhead>(FFilled, end);
  try {
    fill->thread = std::thread([this, f = fill.get()] {
      while (f->FillOne(*this)) {
      }
    });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the writer fills alone
  }
  FFillAhead = std::move(fill);
  return true;
}

void TMemoryBlock::StopFillAhead() {
  if (!FFillAhead) return;
  FFillAhead->stop = true;
  FFillAhead->thread.join();
  // What is filled beyond the prefix is simply faulted in again later, which costs little.
  const TFillAhead& f = *FFillAhead;
  for (int64_t i = (FFilled - f.begin) / kHugePage; i < f.count && f.done[i].load(); ++i)
    FFilled = std::min(f.begin + (i + 1) * kHugePage, f.end);
  FFillAhead.reset();
}

bool TMemoryBlock::Resize(int64_t oldSize, int64_t newSize) {
  StopFillAhead();
  if (newSize <= 0) {
    Free();
    return true;
  }
  if (newSize > FCapacity) {
    const bool ok = FMapped                    ? Remap(newSize)
                    : newSize >= kMapThreshold ? Map(oldSize, newSize)
                                               : GrowHeap(oldSize, newSize);
    if (!ok) return false;
  } else if (newSize < oldSize) {
    ReleasePages(newSize);
  }
  FHighWater = std::max(FHighWater, newSize);
  FSize = newSize;
  return true;
}

void TMemoryBlock::Free() {
  StopFillAhead();
  FSize = 0;
  if (FMapped)
    ::munmap(FData, static_cast<size_t>(FCapacity));
  else
    std::free(FData);
  FData = nullptr;
  FCapacity = 0;
  FMapped = false;
  FHugePages = false;
  FHighWater = 0;
  FFilled = 0;
  FFillState = fsProbe;
  FHugeSegments = 0;
}

// The first heap block is exact (a small document takes just its size); later growth keeps
// some room so that appending byte by byte does not reallocate every time.
bool TMemoryBlock::GrowHeap(int64_t, int64_t newSize) {
  int64_t capacity = newSize;
  if (FCapacity > 0) capacity = std::max(newSize, FCapacity + FCapacity / 8 + 4096);
  capacity = std::min(RoundUp(capacity, 4096), std::max(newSize, kMapThreshold - 1));
  void* p = std::realloc(FData, static_cast<size_t>(capacity));
  if (!p) return false;
  FData = static_cast<uint8_t*>(p);
  FCapacity = capacity;
  return true;
}

bool TMemoryBlock::Map(int64_t oldSize, int64_t newSize) {
  const int64_t needed = RoundUp(newSize, PageSize());
  int64_t length = std::max(needed, RoundUp(FReserve, kHugePage));
  uint8_t* p = MapAligned(length);
  if (!p && length > needed) {
    // A limit on the address space: reserve no more than the data needs now.
    length = needed;
    p = MapAligned(length);
  }
  if (!p) return false;
  if (FData) {
    std::memcpy(p, FData, static_cast<size_t>(std::min(oldSize, FCapacity)));
    std::free(FData);
  }
  FData = p;
  FCapacity = length;
  FMapped = true;
  FFilled = RoundUp(std::min(oldSize, newSize), PageSize());
  FFillState = fsProbe;
  FHugeSegments = 0;
  return true;
}

// Past the reservation: mremap keeps the pages and moves the page tables when the mapping
// cannot grow where it is.
bool TMemoryBlock::Remap(int64_t newSize) {
  const int64_t needed = RoundUp(newSize, PageSize());
  for (const int64_t length : {std::max(needed, RoundUp(FCapacity + FCapacity / 2, kHugePage)), needed}) {
    void* p = ::mremap(FData, static_cast<size_t>(FCapacity), static_cast<size_t>(length), MREMAP_MAYMOVE);
    if (p != MAP_FAILED) {
      FData = static_cast<uint8_t*>(p);
      FCapacity = length;
      return true;
    }
  }
  return false;
}

// When the data has shrunk by more than a quarter of the most it held, the whole pages past its
// new end are dropped (they read as zero if touched again). Huge pages are only given back
// whole, so that none is split for the sake of a few bytes.
void TMemoryBlock::ReleasePages(int64_t newSize) {
  if (!FMapped || newSize >= FHighWater - FHighWater / 4) return;
  const int64_t from = RoundUp(newSize, FHugePages ? kHugePage : PageSize());
  const int64_t to = std::min(RoundUp(FHighWater, PageSize()), FCapacity);
  if (to > from) ::madvise(FData + from, static_cast<size_t>(to - from), MADV_DONTNEED);
  FHighWater = newSize;
  FFilled = std::min(FFilled, from);
}

// With FFillLock held.
void TMemoryBlock::SetHugePages(bool on) {
  if (::madvise(FData, static_cast<size_t>(FCapacity), on ? MADV_HUGEPAGE : MADV_NOHUGEPAGE) == 0) FHugePages = on;
}

// Which page size loads faster depends on the state of the machine's memory, so the block
// measures it while it fills. On a virtual machine that hands idle memory back to its host,
// memory that was free for a few seconds is slow to fault in, and a 2 MiB page of it is slower
// still (a load of 1 GiB took 3 to 6 s in huge pages against 0.5 to 0.7 s in 4 KiB pages);
// memory that was given back a moment ago is fast, and there huge pages win (0.35 s against
// 0.47 s: one fault and one page-table entry instead of 512). So the first 2 MiB are faulted in
// as 4 KiB pages as a yardstick, the rest as huge pages; when two huge segments in a row cost
// more than twice the yardstick (or the first one more than four times), the rest of the fill
// falls back to 4 KiB pages. A wrong guess for huge pages costs a segment or two; a wrong guess
// for small pages would cost a third of the load, so the benefit of the doubt goes to huge pages.
// With FFillLock held.
void TMemoryBlock::NoteFillCost(int64_t bytes, double seconds) {
  const double cost = seconds / double(bytes);
  switch (FFillState) {
    case fsProbe:
      FSmallCost = cost;
      FFillState = fsHuge;
      SetHugePages(true);
      break;
    case fsHuge: {
      FHugeCosts[FHugeSegments++ % 2] = cost;
      const double cheapest = FHugeSegments >= 2 ? std::min(FHugeCosts[0], FHugeCosts[1]) : cost / 2;
      if (cheapest > 2 * FSmallCost) {
        FFillState = fsSmall;
        SetHugePages(false);
      }
      break;
    }
    case fsSmall: break;
  }
}

// Faults in [from, to): a whole segment on a huge page boundary is measured (see above), a
// shorter one (after data moved in from the heap, or the data's last) is simply faulted in.
void TMemoryBlock::FillSegment(int64_t from, int64_t to) {
  std::unique_lock lock(FFillLock);
  const bool measured = to - from == kHugePage && FFillState != fsSmall;
  if (measured && FFillState == fsProbe) SetHugePages(false);
  lock.unlock();
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  Populate(FData + from, to - from, PageSize());
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  lock.lock();
  if (measured) NoteFillCost(kHugePage, seconds);
}

// The writer alone: up to the next huge page boundary.
void TMemoryBlock::FillNextAlone() {
  const int64_t to = std::min(RoundUp(FFilled + 1, kHugePage), FCapacity);
  FillSegment(FFilled, to);
  FFilled = to;
}

void TMemoryBlock::Prepare(int64_t end) {
  if (!FMapped) return;
  end = std::min(end, FCapacity);
  // The writer alone up to the first huge page boundary and through the probe.
  while (FFilled < end && !FFillAhead && (FFilled % kHugePage != 0 || FFillState == fsProbe)) FillNextAlone();
  if (FFilled >= end) return;
  const int64_t dataEnd = std::min(RoundUp(FSize, PageSize()), FCapacity);
  if (!FFillAhead && dataEnd - FFilled >= kFillAheadMin && end <= dataEnd) StartFillAhead(dataEnd);
  if (FFillAhead) {
    TFillAhead& f = *FFillAhead;
    const int64_t last = std::min((end - 1 - f.begin) / kHugePage, f.count - 1);
    for (int64_t i = (FFilled - f.begin) / kHugePage; i <= last; ++i) {
      // A segment the other thread is still filling: take one further ahead meanwhile.
      while (!f.done[i].load(std::memory_order_acquire))
        if (!f.FillOne(*this)) f.done[i].wait(false, std::memory_order_acquire);
      FFilled = std::min(f.begin + (i + 1) * kHugePage, f.end);
    }
    if (FFilled >= f.end) StopFillAhead();
    if (FFilled >= end) return;
  }
  while (FFilled < end) FillNextAlone();
}

}  // namespace vexa
