// The readers of blocks that other programs hand us: the private block and the
// "Performed DropEffect" block. Each input is one block in a heap buffer of exactly its size,
// so a read past it stops the run; an accepted block's bytes lie inside it and match its
// header, and a block we write ourselves reads back unchanged.

#include <vector>

#include "FuzzSupport.h"
#include "hexeditor/DataObject.h"

using namespace vexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> block(data, data + size);
  const uint8_t* begin = block.data();

  if (const auto bytes = PrivateBlockBytes(begin, block.size())) {
    FUZZ_CHECK(size >= PrivateBlockHeaderSize, "a block shorter than its header was accepted");
    FUZZ_CHECK(std::equal(PrivateBlockMagic.begin(), PrivateBlockMagic.end(), begin), "wrong magic accepted");
    int32_t count;
    std::memcpy(&count, begin + 8, 4);
    FUZZ_CHECK(count >= 0 && size_t(count) == bytes->size(), "count %d, view of %zu", count, bytes->size());
    FUZZ_CHECK(bytes->data() == begin + PrivateBlockHeaderSize, "view does not start behind the header");
    FUZZ_CHECK(PrivateBlockHeaderSize + bytes->size() <= size, "view reaches past the block");
  }
  if (const auto effect = DropEffectFromBlock(begin, block.size())) {
    FUZZ_CHECK(size >= 4, "a drop effect from %zu bytes", size);
    uint32_t first;
    std::memcpy(&first, begin, 4);
    FUZZ_CHECK(uint32_t(*effect) == first, "drop effect is not the first 32-bit value");
  } else {
    FUZZ_CHECK(size < 4, "a block of %zu bytes was refused", size);
  }

  // Our own block of the input's bytes reads back.
  std::vector<uint8_t> own(PrivateBlockSize(int32_t(size)));
  WritePrivateBlock(begin, int32_t(size), own.data());
  const auto back = PrivateBlockBytes(own.data(), own.size());
  FUZZ_CHECK(back && back->size() == size && std::equal(back->begin(), back->end(), begin), "own block lost");
  return 0;
}
