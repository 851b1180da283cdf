// HexTextToBytes and BytesToHexText against a plain reference: every hex digit of the text,
// in either case, is one nibble, everything else is skipped, and a digit without a partner is
// dropped; a block written as hex text reads back unchanged.

#include <vector>

#include "FuzzSupport.h"
#include "hexeditor/Translation.h"
#include "tests/HexTextReference.h"

using namespace vexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const bool swap = in.Bool();
  const QByteArray text = in.Rest();

  // The exact block: nothing may be read past it, nor written past the room for the result.
  std::vector<char> source(text.begin(), text.end());
  std::vector<uint8_t> dest(text.size() / 2 + 1);
  int written = -1;
  HexTextToBytes(source.data(), dest.data(), int(source.size()), swap, written);
  const std::vector<uint8_t> expected = test::ReferenceHexTextToBytes({text.constData(), size_t(text.size())}, swap);
  FUZZ_CHECK(written == int(expected.size()), "wrote %d bytes, expected %zu", written, expected.size());
  FUZZ_CHECK(std::equal(expected.begin(), expected.end(), dest.begin()), "bytes differ from the reference");

  // Bytes to hex text and back.
  std::vector<char> hex(2 * text.size() + 1, 'x');
  BytesToHexText(reinterpret_cast<const uint8_t*>(text.constData()), hex.data(), int(text.size()), swap);
  FUZZ_CHECK(hex[2 * text.size()] == 0, "no terminating zero");
  std::vector<uint8_t> back(text.size() + 1);
  HexTextToBytes(hex.data(), back.data(), int(2 * text.size()), swap, written);
  FUZZ_CHECK(written == int(text.size()), "hex text of %lld bytes reads back as %d", (long long)text.size(), written);
  FUZZ_CHECK(std::equal(text.begin(), text.end(), reinterpret_cast<const char*>(back.data())),
             "hex text does not read back");
  return 0;
}
