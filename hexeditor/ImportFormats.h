#pragma once
// What the control takes from other programs: the formats it accepts, in priority order, a
// look at the formats a data object offers, and the conversion of a rendered medium into the
// bytes that go into the document. No widget code: each piece works on blocks and data
// objects alone.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hexeditor/DataObject.h"
#include "platform/Ole.h"

namespace vexa {

// The accepted formats in priority order: the private format, CF_HDROP, CF_TEXT, "Rich Text
// Format", CF_UNICODETEXT, CF_BITMAP, CF_PALETTE, CF_METAFILEPICT, CF_TIFF, CF_OEMTEXT,
// CF_DIB, CF_RIFF, CF_WAVE, CF_ENHMETAFILE, CF_LOCALE, "RegEdit_HexData", "HTML Format".
// Without SupportsOtherClipFormats only the first two.
TClipFormats AcceptedClipFormats(bool SupportsOtherClipFormats);

// The formats a data object offers, read once through its enumerator.
class TFormatEnum {
public:
  // Walks the object's DATADIR_GET enumerator one entry at a time until it answers anything
  // but S_OK; an object that cannot enumerate offers nothing.
  explicit TFormatEnum(IDataObject* DataObject);
  bool HasFormat(uint16_t Format) const;
  // The first entry the object listed for Format (ask HasFormat first).
  FORMATETC GetFormatEtc(uint16_t Format) const;
  const std::vector<FORMATETC>& Formats() const { return FFormats; }

private:
  std::vector<FORMATETC> FFormats;
};

// The bytes a medium of Format brings. Block is the locked block of a TYMED_HGLOBAL or
// TYMED_MFPICT medium (Size bytes), or null; Handle is the medium's handle, which carries the
// data of the bitmap, palette and enhanced metafile media. BigEndian exchanges the bytes of
// each UTF-16 unit of Unicode text. Per format:
// - private format: the bytes the block carries; nothing when its magic or version differ or
//   its count exceeds the block;
// - "RegEdit_HexData": a 32-bit count N, then N bytes; nothing when N exceeds the block;
// - CF_TEXT, CF_OEMTEXT, "Rich Text Format", "HTML Format": the block up to its first zero
//   byte, or its end;
// - CF_UNICODETEXT: the UTF-16 units up to the first zero unit (or the block's end; an odd
//   last byte is dropped), two bytes each;
// - CF_BITMAP: the picture as a BMP file; nothing when it cannot be read;
// - CF_METAFILEPICT: the metafile's bits behind the METAFILEPICT header;
// - CF_DIB: "BM" and twelve zero bytes, then the block;
// - CF_PALETTE: a LOGPALETTE (version 0x300, the 16-bit count n, n four-byte entries) of the
//   palette's entries, at most 65535; nothing for an empty palette;
// - CF_ENHMETAFILE: the metafile's bits;
// - CF_LOCALE: the block's first two bytes;
// - any other format: the whole block.
// A format that needs a block gives nothing without one. Where no conversion is needed the
// result refers to Block itself (keep the block locked while using it). Raises EOutOfMemory
// when a conversion cannot get its memory.
QByteArray MediumToBytes(const void* Block, HGLOBAL Handle, uint16_t Format, bool BigEndian, size_t Size);

// The bytes the hex digits of pasted text spell (either case; every other character is
// skipped; a last digit without partner is dropped). Swap exchanges the two nibbles of each
// byte.
QByteArray PastedHexTextToBytes(const QByteArray& Text, bool Swap);

}  // namespace vexa
