// The memory behind a growable stream: the data survives every growth and shrink, large blocks
// grow in place, and a block whose address space cannot be reserved still works.

#include <gtest/gtest.h>

#include <QByteArray>
#include <cstring>

#include "TestSupport.h"
#include "platform/Classes.h"
#include "platform/MemoryBlock.h"

using namespace vexa;

namespace {

constexpr int64_t MiB = int64_t(1) << 20;

uint8_t PatternByte(int64_t i, int seed) { return static_cast<uint8_t>((i * 131 + seed) ^ (i >> 12)); }

void Fill(TMemoryStream& s, int64_t from, int64_t to, int seed) {
  for (int64_t i = from; i < to; ++i) s.Memory()[i] = PatternByte(i, seed);
}

// The first index in [from, to) whose byte differs from the pattern, or -1.
int64_t FirstMismatch(const TMemoryStream& s, int64_t from, int64_t to, int seed) {
  for (int64_t i = from; i < to; ++i)
    if (s.Memory()[i] != PatternByte(i, seed)) return i;
  return -1;
}

}  // namespace

TEST(MemoryBlock, DataSurvivesGrowingAndShrinkingAcrossEverySize) {
  // Sizes on both sides of the step from the heap to a mapping, shrinks by less and by more
  // than a quarter (which gives pages back), and regrowth over the released pages.
  const int64_t steps[] = {1,        4095,     4097,    MiB - 1, MiB,   MiB + 1,  3 * MiB,
                           40 * MiB, 35 * MiB, 5 * MiB, MiB + 7, 12345, 40 * MiB, 17};
  TMemoryStream s;
  int64_t kept = 0;  // bytes at the front that hold the pattern
  for (const int64_t size : steps) {
    SCOPED_TRACE(size);
    s.SetSize(size);
    ASSERT_EQ(s.Size(), size);
    kept = std::min(kept, size);
    EXPECT_EQ(FirstMismatch(s, 0, kept, 1), -1);
    Fill(s, kept, size, 1);
    kept = size;
  }
  s.SetSize(0);
  EXPECT_EQ(s.Memory(), nullptr);
}

TEST(MemoryBlock, ALargeBlockGrowsWhereItIs) {
  TMemoryStream s;
  s.SetSize(2 * MiB);
  Fill(s, 0, 2 * MiB, 2);
  uint8_t* const at = s.Memory();
  for (const int64_t size : {2 * MiB + 1, 64 * MiB, 256 * MiB + 3}) {
    s.SetSize(size);
    EXPECT_EQ(s.Memory(), at) << "moved when growing to " << size;
  }
  EXPECT_EQ(FirstMismatch(s, 0, 2 * MiB, 2), -1);
  // Beyond the reservation the mapping is moved, not copied byte by byte; the data comes along.
  TMemoryBlock small(4 * MiB);
  ASSERT_TRUE(small.Resize(0, 3 * MiB));
  std::memset(small.Data(), 0x5A, 3 * MiB);
  ASSERT_TRUE(small.Resize(3 * MiB, 9 * MiB));
  EXPECT_GE(small.Capacity(), 9 * MiB);
  EXPECT_EQ(small.Data()[0], 0x5A);
  EXPECT_EQ(small.Data()[3 * MiB - 1], 0x5A);
}

TEST(MemoryBlock, WithoutRoomForTheReservationTheBlockStillGrowsAndKeepsItsData) {
  // The address space allows the data but not a reservation of 2 GiB beside it.
  const int result = test::RunWithMemoryLimit(test::AddressSpaceInUse() + 256 * MiB, [] {
    TMemoryStream s;
    s.SetSize(8 * MiB);
    Fill(s, 0, 8 * MiB, 3);
    if (s.Capacity() >= TMemoryBlock::kDefaultReserve) return 1;
    s.SetSize(40 * MiB);
    if (FirstMismatch(s, 0, 8 * MiB, 3) != -1) return 2;
    Fill(s, 8 * MiB, 40 * MiB, 3);
    try {
      s.SetSize(int64_t(1) << 30);
      return 4;
    } catch (const EOutOfMemory&) {
    }
    return s.Size() == 40 * MiB && FirstMismatch(s, 0, 40 * MiB, 3) == -1 ? 0 : 5;
  });
  EXPECT_EQ(result, 0);
}

TEST(MemoryBlock, CopyFromFillsTheStreamFrontToBackAndRefusesAShortSource) {
  // Sizes that the writer fills alone and that a second thread fills alongside, each with a
  // tail that ends inside a segment; and fills cut short by a shrink, a regrowth or a free while
  // the second thread is still at work.
  enum TCut { ctNone, ctShrink, ctGrow, ctFree };
  const struct {
    int64_t size;
    TCut cut;
  } cases[] = {{9 * MiB + 12345, ctNone},
               {40 * MiB + 12345, ctNone},
               {40 * MiB + 12345, ctShrink},
               {40 * MiB + 12345, ctGrow},
               {40 * MiB + 12345, ctFree}};
  TMemoryStream source;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " cut " << c.cut);
    const int64_t size = c.size;
    source.SetSize(size);
    Fill(source, 0, size, 4);
    source.SetPosition(0);

    TMemoryStream dest;
    dest.SetSize(size);
    dest.SetPosition(0);
    const int64_t cutAt = c.cut == ctNone ? size : 5 * MiB;
    for (int64_t done = 0; done < cutAt;) {
      const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(61440, cutAt - done));
      dest.CopyFrom(source, chunk);
      done += chunk;
      ASSERT_EQ(dest.Position(), done);
    }
    switch (c.cut) {
      case ctNone:
        EXPECT_EQ(dest.Size(), size);
        EXPECT_EQ(FirstMismatch(dest, 0, size, 4), -1);
        break;
      case ctShrink:
        dest.SetSize(cutAt - 1);
        EXPECT_EQ(FirstMismatch(dest, 0, cutAt - 1, 4), -1);
        break;
      case ctGrow:
        dest.SetSize(size + 3 * MiB);
        EXPECT_EQ(FirstMismatch(dest, 0, cutAt, 4), -1);
        Fill(dest, cutAt, size + 3 * MiB, 4);
        EXPECT_EQ(FirstMismatch(dest, 0, size + 3 * MiB, 4), -1);
        break;
      case ctFree:
        dest.SetSize(0);
        EXPECT_EQ(dest.Memory(), nullptr);
        break;
    }
  }
  const int64_t size = 9 * MiB + 12345;
  source.SetSize(size);
  TMemoryStream dest;
  dest.SetSize(size);

  // Past its end the stream grows; a source that runs dry raises and leaves the position.
  source.SetPosition(size - 10);
  dest.SetPosition(size - 4);
  EXPECT_THROW(dest.CopyFrom(source, 20), EReadError);
  EXPECT_EQ(dest.Position(), size - 4);
  source.SetPosition(0);
  dest.CopyFrom(source, 8);
  EXPECT_EQ(dest.Size(), size + 4);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dest.Memory() + size - 4), 8),
            QByteArray(reinterpret_cast<const char*>(source.Memory()), 8));
}
