#pragma once
// The hex digits: the two digit tables and the one decoder every reader of hex text uses.

#include <array>
#include <cstdint>

namespace vexa {

// Each table holds 16 digits followed by a terminating zero.
inline constexpr char HexDigitsUpper[] = "0123456789ABCDEF";
inline constexpr char HexDigitsLower[] = "0123456789abcdef";
// The table HexLowerCase selects.
constexpr const char* HexDigitTable(bool HexLowerCase) { return HexLowerCase ? HexDigitsLower : HexDigitsUpper; }

// The value of an ASCII hex digit (0-9, A-F, a-f), or -1 for any other character.
constexpr int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// HexDigitValue of each byte, for loops over raw text.
inline constexpr std::array<int8_t, 256> HexDigitValues = [] {
  std::array<int8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = int8_t(HexDigitValue(char16_t(i)));
  return t;
}();

}  // namespace vexa
