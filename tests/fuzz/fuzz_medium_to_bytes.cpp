// The bytes pasted data brings: MediumToBytes for every accepted format over a block taken
// from the input, and the hex decoding of pasted text. A block sits in a heap buffer of exactly
// its size, so a read past it stops the run; what comes out is checked against what each
// format's layout allows.

#include <QImageReader>

#include <algorithm>
#include <vector>

#include "FuzzSupport.h"
#include "hexeditor/ImportFormats.h"
#include "hexeditor/Translation.h"

using namespace vexa;

namespace {

// Holds when the bytes' storage starts and ends inside the block's buffer, so a private block's
// output is checked to point into the input block itself.
bool Within(const QByteArray& bytes, const std::vector<uint8_t>& block) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
  return p >= block.data() && p + bytes.size() <= block.data() + block.size();
}

// Copies count bytes starting at from into a new array; callers keep from + count within the
// block, as the RegEdit case does by checking fits first.
QByteArray Of(const std::vector<uint8_t>& block, size_t from, size_t count) {
  return QByteArray(reinterpret_cast<const char*>(block.data() + from), qsizetype(count));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The offscreen application and the 16 MiB image limit are set up once per process by this
  // static initializer, not on every input.
  static const bool started = [] {
    fuzz::StartOffscreenApplication();
    QImageReader::setAllocationLimit(16);  // MiB: pictures stay small and quick
    return true;
  }();
  (void)started;
  fuzz::Input in(data, size);
  const TClipFormats formats = AcceptedClipFormats(true);
  // The first input byte picks the format modulo the list's size; with 12 accepted formats, byte
  // 30 picks index 6.
  const uint16_t format = formats[in.Byte() % formats.size()];
  const bool bigEndian = in.Bool();
  const bool withBlock = in.Bool();
  const QByteArray rest = in.Rest();
  const std::vector<uint8_t> block(rest.begin(), rest.end());
  const size_t n = block.size();
  const TKorHClipFormatIds& ids = KorHClipFormats();

  // The hex decoding of the same bytes as text agrees with the decoder it is built on.
  {
    // The pasted-text decoder must equal HexTextToBytes run over the same bytes into room for n /
    // 2 + 1 bytes, trimmed to what it wrote.
    const QByteArray decoded = PastedHexTextToBytes(rest, bigEndian);
    std::vector<uint8_t> reference(n / 2 + 1);
    int written = 0;
    HexTextToBytes(rest.constData(), reference.data(), int(n), bigEndian, written);
    FUZZ_CHECK(decoded == Of(reference, 0, size_t(written)), "hex decoding differs");
  }

  // These three formats are read from a global handle rather than a byte pointer, so the block is
  // copied into one first.
  const bool handleMedium = format == CF_BITMAP || format == CF_PALETTE || format == CF_ENHMETAFILE;
  if (handleMedium) {
    if (format == CF_BITMAP && n > 4096) return 0;  // the picture decoders are Qt's, not ours
    HGLOBAL handle = withBlock ? GlobalAllocCopy(block.data(), n) : nullptr;
    const QByteArray out(MediumToBytes(nullptr, handle, format, bigEndian, 0));
    GlobalFree(handle);
    if (!withBlock) {
      FUZZ_CHECK(out.isEmpty(), "bytes without a handle");
    } else if (format == CF_BITMAP) {
      FUZZ_CHECK(out.isEmpty() || out.startsWith("BM"), "a bitmap that is no BMP file");
    } else if (format == CF_PALETTE) {
      // Each palette entry is 4 bytes, capped at 0xFFFF entries, and the output is a 4-byte header
      // plus the entries; n = 10 gives 2 entries and 12 bytes, n < 4 gives nothing.
      const size_t entries = std::min<size_t>(n / 4, 0xFFFF);
      FUZZ_CHECK(size_t(out.size()) == (entries ? 4 + 4 * entries : 0), "palette of %lld bytes", (long long)out.size());
      if (entries) FUZZ_CHECK(out.mid(4) == Of(block, 0, 4 * entries), "palette entries differ");
    } else {
      FUZZ_CHECK(out == Of(block, 0, n), "enhanced metafile differs");
    }
    return 0;
  }

  const QByteArray out =
      MediumToBytes(withBlock ? block.data() : nullptr, nullptr, format, bigEndian, withBlock ? n : 0);
  if (!withBlock) {
    FUZZ_CHECK(out.isEmpty(), "bytes without a block");
    return 0;
  }
  if (format == ids.Private) {
    const auto expected = PrivateBlockBytes(block.data(), n);
    FUZZ_CHECK(expected ? out == Of(block, PrivateBlockHeaderSize, expected->size()) : out.isEmpty(),
               "private block read wrong");
    FUZZ_CHECK(out.isEmpty() || Within(out, block), "private bytes outside the block");
  } else if (format == ids.RegEditHexData) {
    uint32_t count = 0;
    if (n >= 4)
      count = uint32_t(block[0]) | uint32_t(block[1]) << 8 | uint32_t(block[2]) << 16 | uint32_t(block[3]) << 24;
    // Comparing count with n - 4 rather than count + 4 with n keeps a count near 2^32 from
    // wrapping; with n = 10, count 6 yields bytes 4..9 and count 7 yields nothing.
    const bool fits = n >= 4 && count <= n - 4;
    FUZZ_CHECK(fits ? out == Of(block, 4, count) : out.isEmpty(), "RegEdit block read wrong");
  } else if (format == CF_TEXT || format == CF_OEMTEXT || format == ids.RichTextFormat || format == ids.HtmlFormat) {
    // Text ends at its first zero byte, or runs to the end of the block when it has none.
    const size_t end = size_t(std::find(block.begin(), block.end(), 0) - block.begin());
    FUZZ_CHECK(out == Of(block, 0, end), "text not cut at its first zero");
  } else if (format == CF_UNICODETEXT) {
    // The walk steps over 2-byte units until a zero unit and drops an odd trailing byte; for
    // "a\0b\0c", n = 5 and end stops at 4.
    size_t end = 0;
    while (end + 1 < n && (block[end] || block[end + 1])) end += 2;
    QByteArray expected = Of(block, 0, end);
    if (bigEndian)
      for (qsizetype i = 0; i + 1 < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
    FUZZ_CHECK(out == expected, "Unicode text read wrong");
  } else if (format == CF_DIB) {
    // A DIB gains "BM" and 12 zero bytes in front, making 14 bytes of file header; an empty block
    // gives nothing.
    FUZZ_CHECK(n == 0 ? out.isEmpty() : out == QByteArray("BM", 2) + QByteArray(12, '\0') + Of(block, 0, n),
               "bitmap file header wrong");
  } else if (format == CF_METAFILEPICT) {
    FUZZ_CHECK(n <= MetaFilePictHeaderSize ? out.isEmpty()
                                           : out == Of(block, MetaFilePictHeaderSize, n - MetaFilePictHeaderSize),
               "metafile bits wrong");
  } else if (format == CF_LOCALE) {
    // Only the first two bytes are taken as the locale, so a block shorter than that gives
    // nothing.
    FUZZ_CHECK(n < 2 ? out.isEmpty() : out == Of(block, 0, 2), "locale wrong");
  } else {
    // Every other accepted format passes the whole block through unchanged.
    FUZZ_CHECK(out == Of(block, 0, n), "format %u not passed through", unsigned(format));
  }
  return 0;
}
