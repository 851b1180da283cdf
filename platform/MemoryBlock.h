#pragma once
// The memory behind a growable stream.
//
// Small blocks live on the heap. A block that reaches kMapThreshold moves into an anonymous
// mapping of its own that reserves address space well beyond its size without touching it:
// growing inside the reservation only moves the end, so a gigabyte document grows by one byte
// without a copy and without a system call. Past the reservation the mapping grows with mremap,
// which moves page tables, not bytes. When the data shrinks by more than a quarter of what it
// once held, the pages past its end go back to the system.

#include <cstdint>
#include <memory>
#include <mutex>

namespace vexa {

class TMemoryBlock {
public:
  // Blocks of at least this size take a mapping of their own.
  static constexpr int64_t kMapThreshold = int64_t(1) << 20;
  // Address space a mapping reserves unless the owner asks for another amount: 2 GiB, the
  // largest size a 32-bit position reaches.
  static constexpr int64_t kDefaultReserve = int64_t(1) << 31;

  explicit TMemoryBlock(int64_t reserve = kDefaultReserve);
  ~TMemoryBlock();
  TMemoryBlock(const TMemoryBlock&) = delete;
  TMemoryBlock& operator=(const TMemoryBlock&) = delete;

  uint8_t* Data() const { return FData; }
  // Bytes usable without asking the system for more.
  int64_t Capacity() const { return FCapacity; }
  bool Mapped() const { return FMapped; }

  // The data grows or shrinks from oldSize to newSize bytes; the first min(oldSize, newSize)
  // bytes are kept. Growing makes room (bytes past oldSize are undefined); shrinking by more
  // than a quarter gives the pages past the end back; size 0 frees the block. Returns false,
  // changing nothing, when the memory cannot be had.
  bool Resize(int64_t oldSize, int64_t newSize);
  void Free();

  // The data up to end is about to be written for the first time, front to back, as a load
  // does: faults the pages in ahead of the writer, 2 MiB at a time, in whichever page size the
  // system delivers faster at the moment. For a large block a second thread faults in the rest
  // of the data alongside (see MemoryBlock.cpp); it stops at the next Resize or Free.
  void Prepare(int64_t end);

private:
  enum TFillState { fsProbe, fsHuge, fsSmall };
  struct TFillAhead;
  void SetHugePages(bool on);
  void NoteFillCost(int64_t bytes, double seconds);
  void FillSegment(int64_t from, int64_t to);
  void FillNextAlone();
  bool StartFillAhead(int64_t end);
  void StopFillAhead();

  bool GrowHeap(int64_t oldSize, int64_t newSize);
  bool Map(int64_t oldSize, int64_t newSize);
  bool Remap(int64_t newSize);
  void ReleasePages(int64_t newSize);

  int64_t FReserve;
  uint8_t* FData = nullptr;
  int64_t FCapacity = 0;
  bool FMapped = false;
  bool FHugePages = false;
  // The largest size the data reached since pages were last given back: what may be resident.
  int64_t FHighWater = 0;
  // The size the data was last given.
  int64_t FSize = 0;
  // Bytes from the start that Prepare has faulted in, and what it learnt while doing so (guarded
  // by FFillLock while a second thread fills).
  int64_t FFilled = 0;
  std::unique_ptr<TFillAhead> FFillAhead;
  std::mutex FFillLock;
  TFillState FFillState = fsProbe;
  double FSmallCost = 0;      // seconds per byte of the 4 KiB probe
  double FHugeCosts[2] = {};  // seconds per byte of the last two huge page segments
  int FHugeSegments = 0;
};

}  // namespace vexa
