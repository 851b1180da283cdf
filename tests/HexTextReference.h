#pragma once
// The plain rule of hex text, written the slow and obvious way for tests and fuzz targets to
// compare the real decoder with: every hex digit, in either case, is one nibble, everything
// else is skipped, two digits in a row make a byte (the first the high nibble, or the low one
// with swap), and a digit without a partner at the end is dropped.

#include <cstdint>
#include <string_view>
#include <vector>

namespace vexa::test {

inline std::vector<uint8_t> ReferenceHexTextToBytes(std::string_view text, bool swap) {
  std::vector<uint8_t> bytes;
  int first = -1;
  for (const unsigned char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (first < 0) {
      first = v;
      continue;
    }
    bytes.push_back(uint8_t(swap ? (v << 4 | first) : (first << 4 | v)));
    first = -1;
  }
  return bytes;
}

}  // namespace vexa::test
