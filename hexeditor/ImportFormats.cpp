/*
 * Turns what another program offers into document bytes. AcceptedClipFormats lists the formats to
 * ask for, TFormatEnum keeps the entries a data object enumerates so callers can test for a format
 * and fetch its FORMATETC, and MediumToBytes converts a rendered medium's block or handle into
 * bytes, format by format. Its helpers either return a view of the source block or build a new
 * array through Allocate. PastedHexTextToBytes decodes hex text through HexTextToBytes in
 * int-sized pieces.
 */
#include "hexeditor/ImportFormats.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>
#include <cstring>
#include <new>

#include "hexeditor/Messages.h"
#include "hexeditor/Translation.h"
#include "platform/SysUtils.h"
#include "platform/ScopeExit.h"

namespace vexa {

TClipFormats AcceptedClipFormats(bool SupportsOtherClipFormats) {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  // Without the other formats, only the private format and dropped files are accepted, in that
  // order.
  if (!SupportsOtherClipFormats) return {ids.Private, CF_HDROP};
  return {ids.Private, CF_HDROP,        CF_TEXT,   ids.RichTextFormat, CF_UNICODETEXT, CF_BITMAP,
          CF_PALETTE,  CF_METAFILEPICT, CF_TIFF,   CF_OEMTEXT,         CF_DIB,         CF_RIFF,
          CF_WAVE,     CF_ENHMETAFILE,  CF_LOCALE, ids.RegEditHexData, ids.HtmlFormat};
}

// ---- the formats a data object offers ---------------------------------------------------------

TFormatEnum::TFormatEnum(IDataObject* DataObject) {
  ComPtr<IEnumFORMATETC> e;
  // A null object, a failed call or a null enumerator leaves the list empty, so HasFormat is then
  // false for every format.
  if (!DataObject || DataObject->EnumFormatEtc(DATADIR_GET, e) != S_OK || !e) return;
  FORMATETC entry;
  while (e->Next(1, &entry, nullptr) == S_OK) FFormats.push_back(entry);
}

bool TFormatEnum::HasFormat(uint16_t Format) const {
  return std::any_of(FFormats.begin(), FFormats.end(), [Format](const FORMATETC& f) { return f.cfFormat == Format; });
}

FORMATETC TFormatEnum::GetFormatEtc(uint16_t Format) const {
  for (const FORMATETC& f : FFormats)
    if (f.cfFormat == Format) return f;
  // The format is not listed: the other members of the aggregate are zero-initialized, so the
  // result carries only the format.
  return FORMATETC{Format};
}

// ---- medium to bytes --------------------------------------------------------------------------

namespace {

// A view of size bytes at data, or nothing.
QByteArray View(const uint8_t* data, size_t size) {
  if (!data || size == 0) return {};
  // fromRawData does not copy, so the view is good only while data stays alive; the media whose
  // handle is unlocked afterwards are copied instead.
  return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A new byte array of size bytes; EOutOfMemory when it cannot be had.
QByteArray Allocate(size_t size) {
  try {
    return QByteArray(qsizetype(size), Qt::Uninitialized);
  } catch (const std::bad_alloc&) {
    // Turns Qt's std::bad_alloc into the control's EOutOfMemory, so every conversion raises the
    // same error.
    throw EOutOfMemory(msgOutOfMemory);
  }
}

// Runs fn with the locked data of a handle (nothing when it is no live block).
template <class F>
QByteArray WithHandle(HGLOBAL handle, F&& fn) {
  const size_t size = GlobalSize(handle);
  const auto* data = static_cast<const uint8_t*>(GlobalLock(handle));
  // A handle that does not lock gives an empty result without calling fn.
  if (!data) return {};
  // The guard unlocks the handle when fn returns or raises, so fn must copy what it keeps.
  const TScopeExit unlock([handle] { GlobalUnlock(handle); });
  return fn(data, size);
}

// The UTF-16 units of a block up to the first zero unit (or its end; an odd last byte is
// dropped), two bytes each, exchanged within each unit for big-endian.
QByteArray UnicodeText(const uint8_t* block, size_t size, bool bigEndian) {
  // Rounds down to whole units, then stops at the first zero unit. Example: size 7 gives length 6,
  // and a zero unit at offset 4 cuts it to 4 bytes.
  size_t length = size & ~size_t(1);
  for (size_t i = 0; i < length; i += 2) {
    if (block[i] == 0 && block[i + 1] == 0) {
      length = i;
      break;
    }
  }
  if (!bigEndian) return View(block, length);
  QByteArray swapped = Allocate(length);
  auto* out = reinterpret_cast<uint8_t*>(swapped.data());
  for (size_t i = 0; i < length; i += 2) {
    out[i] = block[i + 1];
    out[i + 1] = block[i];
  }
  return swapped;
}

// A device-independent bitmap as a file: "BM" and twelve zero bytes, then the block.
QByteArray DibFile(const uint8_t* block, size_t size) {
  if (size == 0) return {};
  // Only the signature is filled in; the rest of the 14-byte header stays zero. Example: a 40-byte
  // block gives a 54-byte file.
  constexpr size_t FileHeaderSize = 14;
  QByteArray file = Allocate(FileHeaderSize + size);
  std::memset(file.data(), 0, FileHeaderSize);
  file[0] = 'B';
  file[1] = 'M';
  std::memcpy(file.data() + FileHeaderSize, block, size);
  return file;
}

QByteArray BitmapFile(const uint8_t* data, size_t size) {
  // loadFromData takes an int length, so larger blocks are refused before the cast.
  if (size == 0 || size > size_t(INT_MAX)) return {};
  QImage image;
  if (!image.loadFromData(data, int(size)) || image.isNull()) return {};
  QByteArray file;
  QBuffer buffer(&file);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "BMP")) return {};
  return file;
}

QByteArray LogPalette(const uint8_t* entries, size_t size) {
  // Four bytes per entry, capped at what the 16-bit count can hold. Example: 1030 bytes give 257
  // entries, count bytes 0x01 and 0x01, and a 1032-byte result.
  const size_t count = std::min<size_t>(size / 4, 0xFFFF);
  if (count == 0) return {};
  QByteArray palette = Allocate(4 + 4 * count);
  auto* out = reinterpret_cast<uint8_t*>(palette.data());
  out[0] = 0x00;
  out[1] = 0x03;  // version 0x300
  out[2] = uint8_t(count);
  out[3] = uint8_t(count >> 8);
  std::memcpy(out + 4, entries, 4 * count);
  return palette;
}

}  // namespace

QByteArray MediumToBytes(const void* Block, HGLOBAL Handle, uint16_t Format, bool BigEndian, size_t Size) {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  const auto* block = static_cast<const uint8_t*>(Block);
  if (Format == ids.RichTextFormat || Format == ids.HtmlFormat) Format = CF_TEXT;

  // The registered ids are runtime values, so they are tested before the switch, whose case labels
  // must be constants.
  if (Format == ids.Private) {
    const auto bytes = PrivateBlockBytes(block, Size);
    return bytes ? View(bytes->data(), bytes->size()) : QByteArray();
  }
  if (Format == ids.RegEditHexData) {
    if (!block || Size < 4) return {};
    // After the check above, Size - 4 cannot underflow. Example: with Size 10, a count of 6 gives
    // bytes 4 to 9, and a count of 7 gives nothing.
    const auto count = qFromLittleEndian<uint32_t>(block);
    return count <= Size - 4 ? View(block + 4, count) : QByteArray();
  }
  switch (Format) {
    case CF_TEXT:
    case CF_OEMTEXT: {
      if (!block) return {};
      const void* zero = std::memchr(block, 0, Size);
      return View(block, zero ? size_t(static_cast<const uint8_t*>(zero) - block) : Size);
    }
    case CF_UNICODETEXT: return block ? UnicodeText(block, Size, BigEndian) : QByteArray();
    case CF_BITMAP: return WithHandle(Handle, BitmapFile);
    case CF_METAFILEPICT:
      if (!block || Size <= MetaFilePictHeaderSize) return {};
      return View(block + MetaFilePictHeaderSize, Size - MetaFilePictHeaderSize);
    case CF_DIB: return block ? DibFile(block, Size) : QByteArray();
    case CF_PALETTE: return WithHandle(Handle, LogPalette);
    case CF_ENHMETAFILE:
      // The bits are copied rather than viewed, because WithHandle unlocks the handle before the
      // result is used.
      return WithHandle(Handle, [](const uint8_t* data, size_t size) {
        QByteArray bits = Allocate(size);
        if (size > 0) std::memcpy(bits.data(), data, size);
        return bits;
      });
    case CF_LOCALE: return block && Size >= 2 ? View(block, 2) : QByteArray();
    default: return View(block, Size);
  }
}

// ---- hex text ---------------------------------------------------------------------------------

QByteArray PastedHexTextToBytes(const QByteArray& Text, bool Swap) {
  // Each byte takes two digits, so half the text's length is the most it can need; the surplus is
  // cut off at the end.
  QByteArray bytes = Allocate(size_t(Text.size() / 2));
  auto* out = reinterpret_cast<uint8_t*>(bytes.data());
  qsizetype written = 0;
  auto isDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  auto decode = [&](const char* source, qsizetype count) {
    int n = 0;
    HexTextToBytes(source, out + written, int(count), Swap, n);
    written += n;
  };
  // HexTextToBytes takes an int count: a longer text goes in pieces, and a digit left without
  // partner at the end of a piece pairs with the first digit of the next.
  const char* text = Text.constData();
  qsizetype left = Text.size();
  char pending = 0;
  while (left > 0) {
    const qsizetype piece = std::min<qsizetype>(left, INT_MAX);
    qsizetype start = 0;
    if (pending) {
      while (start < piece && !isDigit(text[start])) ++start;
      // A piece without any digit leaves the pending digit waiting for the next piece.
      if (start < piece) {
        const char pair[2] = {pending, text[start++]};
        decode(pair, 2);
        pending = 0;
      }
    }
    decode(text + start, piece - start);
    // An odd digit count means the piece's last digit had no partner inside it, so that digit is
    // carried into the next piece (never past the last one). Example: a piece ending in 1 2 3
    // carries the 3, and a next piece starting with " 4" yields the pair 34.
    if (piece < left && std::count_if(text + start, text + piece, isDigit) % 2 != 0)
      pending =
          *std::find_if(std::make_reverse_iterator(text + piece), std::make_reverse_iterator(text + start), isDigit);
    text += piece;
    left -= piece;
  }
  bytes.truncate(written);
  return bytes;
}

}  // namespace vexa
