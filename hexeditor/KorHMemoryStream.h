#pragma once
// The document buffer: one contiguous, growable block with checked access.

#include <cstdint>

#include "platform/Classes.h"

namespace vexa {

// The largest document the control holds: 2 GiB less 64 KiB. Positions are signed 32-bit, and
// the layout adds up to two row lengths (at most 256 bytes each) to a position, for the
// append row and the cells behind the last byte, and the undo records add their header to a
// count. The headroom keeps every such sum below 2^31, so no row, column or offset formula
// overflows. Loading refuses a larger file and no edit grows a document past it.
constexpr int32_t MaxDataSize = 0x7FFF0000;

class TKorHMemoryStream : public TMemoryStream {
public:
  // Address space for the largest document is reserved once the block is large, so that no
  // edit ever moves or copies the document to grow it.
  TKorHMemoryStream() : TMemoryStream(MaxDataSize) {}

  // Raises EKorHexEditor "Data position/length out of data bounds" unless 0 <= pos <= size.
  void CheckPosition(int32_t pos);
  // Address of byte pos after checking that pos .. pos + count lies inside the data.
  uint8_t* AddressOf(int32_t pos, int32_t count);
  uint8_t* RawPointer(int32_t pos) { return Memory() + pos; }
  // Copies count bytes from `from` to `to` inside the buffer; the ranges may overlap.
  void MoveBytes(int32_t from, int32_t to, int32_t count);
  // Writes count bytes at pos (growing the buffer when needed) and keeps the stream position.
  void WriteAt(const void* buffer, int32_t pos, int32_t count);
};

}  // namespace vexa
