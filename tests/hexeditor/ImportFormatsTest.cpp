// What the control takes from other programs: the accepted formats in priority order, the
// look at what a data object offers, the bytes each kind of medium brings (also when it is
// malformed), and the hex decoding of pasted text.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "OleTestSupport.h"
#include "hexeditor/ImportFormats.h"

using namespace vexa;
using vexa::test::BlockObject;

namespace {

// Builds the array one byte at a time, so zero bytes and bytes above 0x7F stay in it instead of
// ending or changing a string literal.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
  QByteArray result;
  for (uint8_t b : bytes) result.append(char(b));
  return result;
}

// Sizes a zero-filled buffer with PrivateBlockSize for the payload length, then lets
// WritePrivateBlock fill in header and payload. The result is a well-formed block that some cases
// damage on purpose.
QByteArray PrivateBlock(const QByteArray& bytes) {
  QByteArray block(int(PrivateBlockSize(int32_t(bytes.size()))), '\0');
  WritePrivateBlock(reinterpret_cast<const uint8_t*>(bytes.constData()), int32_t(bytes.size()),
                    reinterpret_cast<uint8_t*>(block.data()));
  return block;
}

// MediumToBytes over a copy of block (null when block is null), as a deep copy.
QByteArray FromBlock(uint16_t format, const QByteArray& block, bool bigEndian = false) {
  // A null array and an empty one differ here: "" still passes a real pointer (with size 0), while
  // only a null array passes nullptr, which the "no block" cases need.
  const bool none = block.isNull();
  return QByteArray(
      MediumToBytes(none ? nullptr : block.constData(), nullptr, format, bigEndian, none ? 0 : size_t(block.size())));
}

// MediumToBytes of a medium that carries its data in the handle (bitmaps, palettes, EMF).
QByteArray FromHandle(uint16_t format, const QByteArray& data) {
  // The data is copied into a global handle, and the block pointer and size are null and 0, so
  // MediumToBytes can only read from the handle. The result is built before GlobalFree, while the
  // handle is still valid.
  HGLOBAL handle = GlobalAllocCopy(data.constData(), size_t(data.size()));
  QByteArray result(MediumToBytes(nullptr, handle, format, false, 0));
  GlobalFree(handle);
  return result;
}

}  // namespace

// The comparison is of whole sequences, so order counts. With true every format comes back in
// priority order; with false only the private format and file drops remain.
TEST(ImportFormats, AcceptedFormatsInPriorityOrder) {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  EXPECT_EQ(AcceptedClipFormats(true),
            (TClipFormats{ids.Private, CF_HDROP, CF_TEXT, ids.RichTextFormat, CF_UNICODETEXT, CF_BITMAP, CF_PALETTE,
                          CF_METAFILEPICT, CF_TIFF, CF_OEMTEXT, CF_DIB, CF_RIFF, CF_WAVE, CF_ENHMETAFILE, CF_LOCALE,
                          ids.RegEditHexData, ids.HtmlFormat}));
  EXPECT_EQ(AcceptedClipFormats(false), (TClipFormats{ids.Private, CF_HDROP}));
}

TEST(ImportFormats, FormatEnumListsWhatTheObjectOffers) {
  // CF_BITMAP is offered twice with different media, so GetFormatEtc must pick one; the
  // expectation shows it returns the first listed.
  auto object = BlockObject({{CF_TEXT, "a"}, {CF_BITMAP, "b", TYMED_GDI}, {CF_BITMAP, "c", TYMED_HGLOBAL}});
  const TFormatEnum formats(object.Get());
  EXPECT_EQ(formats.Formats().size(), 3u);
  EXPECT_TRUE(formats.HasFormat(CF_TEXT));
  EXPECT_FALSE(formats.HasFormat(CF_DIB));
  EXPECT_EQ(formats.GetFormatEtc(CF_BITMAP).tymed, TYMED_GDI) << "the first entry the object listed";
  // A null object gives an empty list rather than failing.
  EXPECT_TRUE(TFormatEnum(nullptr).Formats().empty());
}

TEST(ImportFormats, BlocksBecomeBytes) {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  QByteArray tooLong = PrivateBlock("abc");
  tooLong[8] = 4;  // claims one byte more than the block holds
  // Overwriting the first header byte makes the block read as one written by another program.
  QByteArray badMagic = PrivateBlock("abc");
  badMagic[0] = 'X';
  struct Case {
    const char* name;
    uint16_t format;
    QByteArray block;
    QByteArray bytes;
    bool bigEndian = false;
  };
  // Worked cases: RegEdit data starts with a little-endian 32-bit count, so 3,0,0,0 keeps 3 of the
  // 4 bytes that follow. Unicode text stops at the first zero 16-bit unit at an even offset, so 01
  // 00 00 02 has no such unit and all four bytes stay. Big-endian swaps each unit, an odd trailing
  // byte is dropped, a DIB gets a 14-byte header starting "BM" in front, and a metafile picture
  // loses its 12-byte header.
  const Case cases[] = {
      {"private block with zero bytes", ids.Private, PrivateBlock(Bytes({0, 1, 0})), Bytes({0, 1, 0})},
      {"private block longer than it needs", ids.Private, PrivateBlock("ab") + "junk", "ab"},
      {"private count beyond the block", ids.Private, tooLong, {}},
      {"private block of another program", ids.Private, badMagic, {}},
      {"private block shorter than its header", ids.Private, "KORB", {}},
      {"RegEdit data", ids.RegEditHexData, Bytes({3, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF}), Bytes({0xDE, 0xAD, 0xBE})},
      {"RegEdit count beyond the block", ids.RegEditHexData, Bytes({5, 0, 0, 0, 1, 2}), {}},
      {"RegEdit count of 4 GiB", ids.RegEditHexData, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 1}), {}},
      {"RegEdit block without a count", ids.RegEditHexData, Bytes({1, 0}), {}},
      {"text up to its zero", CF_TEXT, QByteArray("AB\0CD", 5), "AB"},
      {"text without terminator", CF_TEXT, "ABCD", "ABCD"},
      {"OEM text", CF_OEMTEXT, QByteArray("\x84\0", 2), "\x84"},
      {"rich text is text", ids.RichTextFormat, QByteArray("{\\rtf1}\0x", 9), "{\\rtf1}"},
      {"html is text", ids.HtmlFormat, QByteArray("<b>0A</b>\0", 10), "<b>0A</b>"},
      {"Unicode text", CF_UNICODETEXT, QByteArray("A\0B\0\0\0C\0", 8), QByteArray("A\0B\0", 4)},
      {"Unicode text, big-endian", CF_UNICODETEXT, QByteArray("A\0B\0\0\0", 6), QByteArray("\0A\0B", 4), true},
      {"Unicode text of odd length", CF_UNICODETEXT, QByteArray("A\0B", 3), QByteArray("A\0", 2)},
      {"Unicode zero unit only at an even offset", CF_UNICODETEXT, QByteArray("\x01\0\0\x02", 4),
       QByteArray("\x01\0\0\x02", 4)},
      {"device-independent bitmap", CF_DIB, QByteArray("\x28\0\0\0rest", 8),
       QByteArray("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0rest", 22)},
      {"empty device-independent bitmap", CF_DIB, "", {}},
      {"metafile picture", CF_METAFILEPICT, QByteArray(12, '\x08') + "bits", "bits"},
      {"metafile picture without bits", CF_METAFILEPICT, QByteArray(12, '\x08'), {}},
      {"locale", CF_LOCALE, Bytes({0x09, 0x04, 0, 0}), Bytes({0x09, 0x04})},
      {"locale block too short", CF_LOCALE, Bytes({0x09}), {}},
      {"TIFF as it is", CF_TIFF, QByteArray("II*\0", 4), QByteArray("II*\0", 4)},
      {"wave as it is", CF_WAVE, "RIFF", "RIFF"},
      {"no block", CF_TEXT, QByteArray(), {}},
      {"no block for RegEdit", ids.RegEditHexData, QByteArray(), {}},
  };
  // Each case names itself on failure, so one bad case does not hide the others.
  for (const Case& c : cases) EXPECT_EQ(FromBlock(c.format, c.block, c.bigEndian), c.bytes) << c.name;
}

// A 2x2 PNG with one distinct pixel goes in as a bitmap handle; the output must be a BMP file that
// decodes back to the same pixel at (1, 0).
TEST(ImportFormats, HandlesOfPicturesBecomeFiles) {
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(qRgb(10, 20, 30));
  image.setPixel(1, 0, qRgb(200, 100, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));

  const QByteArray bmp = FromHandle(CF_BITMAP, png);
  ASSERT_TRUE(bmp.startsWith("BM"));
  const QImage back = QImage::fromData(bmp, "BMP");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.pixel(1, 0), qRgb(200, 100, 0));
  // Undecodable data, empty data and a null handle all give no bytes.
  EXPECT_TRUE(FromHandle(CF_BITMAP, "not a picture").isEmpty());
  EXPECT_TRUE(FromHandle(CF_BITMAP, "").isEmpty());
  EXPECT_TRUE(QByteArray(MediumToBytes(nullptr, nullptr, CF_BITMAP, false, 0)).isEmpty());

  // The input is read in 4-byte entries: 9 bytes give two entries and a dropped remainder. The
  // output starts with a little-endian 16-bit version (00 03 = 0x300) and a 16-bit count (2).
  EXPECT_EQ(FromHandle(CF_PALETTE, Bytes({1, 2, 3, 0, 4, 5, 6, 0, 9})),
            Bytes({0x00, 0x03, 2, 0, 1, 2, 3, 0, 4, 5, 6, 0}))
      << "version 0x300, two entries, a partial entry left out";
  // Two bytes are less than one entry, so nothing comes back.
  EXPECT_TRUE(FromHandle(CF_PALETTE, Bytes({1, 2})).isEmpty());
  // 70000 entries do not fit a 16-bit count, so only 0xFFFF are written: 4 + 4 * 65535 = 262144
  // bytes, with FF FF at offsets 2 and 3.
  const QByteArray big = FromHandle(CF_PALETTE, QByteArray(4 * 70000, '\x07'));
  EXPECT_EQ(big.size(), 4 + 4 * 0xFFFF) << "a count fits 16 bits";
  EXPECT_EQ(big.mid(2, 2), Bytes({0xFF, 0xFF}));

  // An enhanced metafile comes back byte for byte as it was in the handle.
  EXPECT_EQ(FromHandle(CF_ENHMETAFILE, Bytes({1, 0, 0, 0, ' ', 'E', 'M', 'F'})),
            Bytes({1, 0, 0, 0, ' ', 'E', 'M', 'F'}));
}

TEST(ImportFormats, HexTextDecoding) {
  struct Case {
    QByteArray text;
    bool swap;
    QByteArray bytes;
  };
  // Characters that are not hex digits are skipped and case does not matter. A lone trailing digit
  // is dropped ("ABC" gives only AB), "g1h2" gives 0x12, and swap exchanges the nibbles of each
  // byte ("1F" gives 0xF1).
  const Case cases[] = {
      {"0A 0b,0C", false, Bytes({0x0A, 0x0B, 0x0C})}, {"ABC", false, Bytes({0xAB})},  {"xyz", false, {}},
      {"1F\r\n2e", true, Bytes({0xF1, 0xE2})},        {"g1h2", false, Bytes({0x12})},
  };
  for (const Case& c : cases) EXPECT_EQ(PastedHexTextToBytes(c.text, c.swap), c.bytes) << c.text.constData();
}
