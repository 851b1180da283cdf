#include "platform/MemoryBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace vexa {

namespace {

constexpr int64_t kHugePage = int64_t(2) << 20;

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

bool TMemoryBlock::Resize(int64_t oldSize, int64_t newSize) {
  if (newSize <= 0) {
    Free();
    return true;
  }
  if (newSize > FCapacity) {
    const bool ok = FMapped ? Remap(newSize) : newSize >= kMapThreshold ? Map(oldSize, newSize) : GrowHeap(oldSize, newSize);
    if (!ok) return false;
  } else if (newSize < oldSize) {
    ReleasePages(newSize);
  }
  FHighWater = std::max(FHighWater, newSize);
  return true;
}

void TMemoryBlock::Free() {
  if (FMapped)
    ::munmap(FData, static_cast<size_t>(FCapacity));
  else
    std::free(FData);
  FData = nullptr;
  FCapacity = 0;
  FMapped = false;
  FHugePages = false;
  FHighWater = 0;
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
}

}  // namespace vexa
