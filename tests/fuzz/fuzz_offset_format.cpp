// The offset format parser, FormatOffset and the radix conversions on arbitrary input: a
// malformed format raises the control's error and nothing else; a parsed one formats every
// position as prefix + digits + suffix, and the digits read back as the position.

#include "FuzzSupport.h"
#include "hexeditor/KorHexEditorError.h"
#include "hexeditor/OffsetFormat.h"

using namespace vexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  TKorHLayoutValues layout;
  layout.BytesPerRow = in.Range(1, 256);
  layout.BytesPerColumn = in.Range(1, 256);
  layout.BytesPerUnit = 1 << in.Range(0, 3);
  layout.UnicodeChars = in.Bool();
  const int rulerUnit = 1 << in.Range(0, 3);
  const uint32_t position = in.U32();
  const bool lower = in.Bool();
  const int radix = in.Range(0, 18);
  const uint8_t minLength = in.Byte();
  const QString text = QString::fromLatin1(in.Rest());

  // Radix conversions: the text of a value reads back as the value.
  try {
    const QString digits = ToRadixText(position, radix, minLength);
    FUZZ_CHECK(radix >= 2 && radix <= 16, "radix %d accepted", radix);
    FUZZ_CHECK(digits.size() >= minLength, "shorter than its minimum");
    FUZZ_CHECK(FromRadixText(digits, radix) == position, "radix %d does not read back", radix);
    FUZZ_CHECK(FromRadixText(digits.toLower(), radix) == position, "lower case does not read back");
  } catch (const EKorHexEditor&) {
    FUZZ_CHECK(radix < 2 || radix > 16, "radix %d refused", radix);
  }
  try {
    FromRadixText(text, radix);
  } catch (const EKorHexEditor&) {
  }

  TKorHOffsetFormat fmt;
  try {
    fmt = ParseOffsetFormat(text, layout, rulerUnit);
  } catch (const EKorHexEditor&) {
    return 0;
  }
  const QString shown = FormatOffset(fmt, position, lower);
  if (fmt.Format.isEmpty()) {
    FUZZ_CHECK(shown.isEmpty(), "an empty format shows text");
    return 0;
  }
  FUZZ_CHECK(fmt.Radix >= 2 && fmt.Radix <= 16, "parsed radix %d", fmt.Radix);
  FUZZ_CHECK(fmt.UnitSize >= 1, "unit size 0");
  FUZZ_CHECK(shown.startsWith(fmt.Prefix) && shown.endsWith(fmt.Suffix), "prefix or suffix missing");
  const QString digits = shown.mid(fmt.Prefix.size(), shown.size() - fmt.Prefix.size() - fmt.Suffix.size());
  // The width is taken modulo 256.
  FUZZ_CHECK(digits.size() >= uint8_t(fmt.MinWidth), "narrower than MinWidth");
  if (!digits.isEmpty()) {
    const uint32_t expected = position / fmt.UnitSize;
    FUZZ_CHECK(FromRadixText(digits, fmt.Radix) == expected, "digits do not read back as the position");
  }
  // The auto width of the last row's offset and the column width stay defined.
  (void)AutoOffsetMinWidth(fmt, position);
  (void)OffsetColumnWidth(int(shown.size()) + 1, in.Range(1, 64), -1);
  return 0;
}
