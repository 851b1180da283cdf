/*
 * Reads offset format strings made of unit, width, radix and prefix|suffix into TKorHOffsetFormat
 * records and renders positions with them, converts numbers to and from text in bases 2 to 16, and
 * builds the hex and character ruler lines. All numbers in a format string are read as hex digits.
 * TKorHOffsetRuler keeps the parsed record with the ruler unit, number base, letter case and
 * gutter width; LayoutChanged and the Follow calls adjust the record's unit and rebuild the ruler
 * texts. Offset text comes from a caller's request when one is given and none is running, else
 * from the record.
 */
#include "hexeditor/OffsetFormat.h"

#include <algorithm>

#include "hexeditor/KorHexEditorError.h"
#include "platform/SysUtils.h"
#include "platform/ScopeExit.h"

namespace vexa {

namespace {

bool IsValidUnit(uint32_t unit) { return unit == 1 || unit == 2 || unit == 4 || unit == 8; }

void CheckRadix(int radix) {
  if (radix < 2 || radix > 16) throw EKorHexEditor(Format(msgInvalidRadix, {static_cast<long long>(radix)}));
}

// Reads format elements from the front of a string. Numbers are runs of hex digits; a run
// longer than eight digits wraps at 32 bits, which keeps every value modulo 256 exact.
class FormatReader {
public:
  // Keeps a reference, so the text must outlive the reader; ParseOffsetFormat reads its own
  // argument.
  explicit FormatReader(const QString& text) : FText(text) {}

  bool AtEnd() const { return FPos >= FText.size(); }
  // The character `ahead` places past the front, or a zero character beyond the end.
  QChar Peek(qsizetype ahead = 0) const {
    const qsizetype i = FPos + ahead;
    return i < FText.size() ? FText[i] : QChar();
  }
  void Skip(qsizetype n) { FPos = std::min(FText.size(), FPos + n); }
  // Length of the hex digit run at the front.
  qsizetype DigitRun() const {
    qsizetype n = 0;
    while (FPos + n < FText.size() && HexDigitValue(FText[FPos + n].unicode()) >= 0) ++n;
    return n;
  }
  // Consumes n digits and returns their value modulo 2^32.
  uint32_t TakeNumber(qsizetype n) {
    uint32_t value = 0;
    for (qsizetype i = 0; i < n; ++i)
      value = value * 16u + static_cast<uint32_t>(HexDigitValue(FText[FPos + i].unicode()));
    FPos += n;
    return value;
  }
  QString Rest() const { return FText.mid(FPos); }

private:
  const QString& FText;
  qsizetype FPos = 0;
};

bool StartsWithUnitLetter(const FormatReader& r, char16_t upper) {
  const char16_t c = r.Peek().unicode();
  // Either case of the letter counts, e.g. r% and R%, but only when a percent sign follows it.
  return (c == upper || c == upper + (u'a' - u'A')) && r.Peek(1) == QLatin1Char('%');
}

}  // namespace

// --- Radix conversions -------------------------------------------------------------------

QString ToRadixText(uint32_t Value, int Radix, uint8_t MinLength) {
  CheckRadix(Radix);
  const uint32_t radix = static_cast<uint32_t>(Radix);
  char digits[32];
  int n = 0;
  do {
    digits[n++] = HexDigitsUpper[Value % radix];
    Value /= radix;
  } while (Value != 0);
  QString text;
  text.reserve(std::max<int>(n, MinLength));
  // Leading zeros up to MinLength, e.g. 255 in base 16 with MinLength 4 gives 00FF; a shorter
  // MinLength adds none.
  for (int i = n; i < MinLength; ++i) text += QLatin1Char('0');
  while (n > 0) text += QLatin1Char(digits[--n]);
  return text;
}

uint32_t FromRadixText(const QString& Text, int Radix) {
  CheckRadix(Radix);
  uint32_t result = 0;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    // Letters are read, and shown in the message, in upper case.
    char16_t c = Text[i].unicode();
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
    const int digit = HexDigitValue(c);
    if (digit < 0 || digit >= Radix) {
      // Report the whole character, also when it takes two UTF-16 units.
      const qsizetype len = (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) ? 2 : 1;
      const QString shown = len == 2 ? Text.mid(i, 2) : QString(QChar(c));
      throw EKorHexEditor(Format(msgRadixInvalidChar, {shown, static_cast<long long>(Radix)}));
    }
    // Long texts wrap modulo 2^32; e.g. 1F in base 16 gives 1 * 16 + 15 = 31.
    result = result * static_cast<uint32_t>(Radix) + static_cast<uint32_t>(digit);
  }
  return result;
}

// --- Offset format -----------------------------------------------------------------------

namespace {

// Unit: "R%", "C%", digits "%", "%" alone, or nothing (the ruler unit).
void ReadUnit(FormatReader& r, const TKorHLayoutValues& Layout, int RulerUnit, TKorHOffsetFormat& f) {
  if (StartsWithUnitLetter(r, u'R')) {
    f.Flags.Include(ofRowUnit);
    f.UnitSize = static_cast<uint32_t>(Layout.BytesPerRow);
    r.Skip(2);
  } else if (StartsWithUnitLetter(r, u'C')) {
    f.Flags.Include(ofColumnUnit);
    f.UnitSize = static_cast<uint32_t>(Layout.BytesPerColumn);
    r.Skip(2);
  } else {
    // Digits count as a unit only when a percent sign follows them; otherwise nothing is consumed,
    // e.g. 8!10:| takes the ruler unit and leaves 8! for the width.
    const qsizetype run = r.DigitRun();
    if (r.Peek(run) != QLatin1Char('%')) {
      f.Flags.Include(ofRulerUnit);
      f.UnitSize = static_cast<uint32_t>(RulerUnit);
    } else if (run == 0) {
      f.Flags.Include(ofRulerUnit);
      f.UnitSize = static_cast<uint32_t>(RulerUnit);
      r.Skip(1);
    } else {
      // Hex digits: 8% gives 8, and 108% gives 264 % 256 = 8 as well.
      f.UnitSize = r.TakeNumber(run) % 256u;
      r.Skip(1);
    }
  }
  // Row and column units come from the layout and are checked here too, so a row length other than
  // 1, 2, 4 or 8 makes R% fail.
  if (!IsValidUnit(f.UnitSize))
    throw EKorHexEditor(Format(msgInvalidUnit, {static_cast<long long>(f.UnitSize % 256u)}));
}

// Width: "-!" automatic, digits "!", "!" alone or nothing (MinWidth 1).
void ReadWidth(FormatReader& r, TKorHOffsetFormat& f) {
  if (r.Peek() == QLatin1Char('-') && r.Peek(1) == QLatin1Char('!')) {
    f.Flags.Include(ofAutoWidth);
    f.MinWidth = 1;
    r.Skip(2);
  } else {
    const qsizetype run = r.DigitRun();
    f.MinWidth = 1;
    // Without an exclamation mark nothing is consumed and MinWidth stays 1; 20! gives a width of
    // 32, as the digits are hex.
    if (r.Peek(run) == QLatin1Char('!')) {
      if (run > 0) f.MinWidth = static_cast<int32_t>(r.TakeNumber(run));
      r.Skip(1);
    }
  }
}

// Radix: digits ":".
void ReadRadix(FormatReader& r, TKorHOffsetFormat& f) {
  const qsizetype run = r.DigitRun();
  if (run == 0) throw EKorHexEditor(Format(msgOffsetMissingChar, {QStringLiteral("number radix")}));
  if (r.Peek(run) != QLatin1Char(':')) throw EKorHexEditor(Format(msgOffsetMissingChar, {QStringLiteral(":")}));
  // Read as hex, so 10: gives base 16 and 0A: gives base 10; values outside 2..16 after the modulo
  // are refused.
  const uint32_t radix = r.TakeNumber(run) % 256u;
  if (radix < 2 || radix > 16) throw EKorHexEditor(Format(msgOffsetInvalidRadix, {static_cast<long long>(radix)}));
  f.Radix = static_cast<uint8_t>(radix);
  r.Skip(1);
}

}  // namespace

TKorHOffsetFormat ParseOffsetFormat(const QString& Text, const TKorHLayoutValues& Layout, int RulerUnit) {
  TKorHOffsetFormat f;
  f.Format = Text;
  if (Text.isEmpty()) return f;
  FormatReader r(Text);

  ReadUnit(r, Layout, RulerUnit, f);
  ReadWidth(r, f);
  ReadRadix(r, f);

  // Prefix "|" suffix.
  const QString rest = r.Rest();
  // Only the first bar splits, so further bars belong to the suffix.
  const qsizetype bar = rest.indexOf(QLatin1Char('|'));
  if (bar < 0) throw EKorHexEditor(Format(msgOffsetMissingChar, {QStringLiteral("|")}));
  f.Prefix = rest.left(bar);
  f.Suffix = rest.mid(bar + 1);
  return f;
}

QString FormatOffset(const TKorHOffsetFormat& Fmt, uint32_t Position, bool HexLowerCase) {
  if (Fmt.Format.isEmpty()) return QString();
  QString digits;
  // With a MinWidth of 0 and position 0 no digits are written, leaving prefix and suffix only.
  if (Fmt.MinWidth != 0 || Position != 0) {
    // A unit of 0 cannot come from the parser or the follow rules; count it as 1 rather than
    // divide by it.
    const uint32_t unit = Fmt.UnitSize == 0 ? 1u : Fmt.UnitSize;
    // The position is counted in units, e.g. position 28 with unit 4, radix 16 and MinWidth 4
    // gives 0007.
    digits = ToRadixText(Position / unit, Fmt.Radix, static_cast<uint8_t>(Fmt.MinWidth));
    digits = HexLowerCase ? digits.toLower() : digits.toUpper();
  }
  return Fmt.Prefix + digits + Fmt.Suffix;
}

uint32_t LastRowOffset(int RowCount, int BytesPerRow) {
  // Data rows start at grid row 2, so the last row is RowCount - 3 rows past the first; e.g. 12
  // rows of 16 bytes give 9 * 16 = 144.
  const int64_t rows = std::max(0, RowCount - 3);
  return static_cast<uint32_t>(rows * std::max(0, BytesPerRow));
}

int32_t AutoOffsetMinWidth(const TKorHOffsetFormat& Fmt, uint32_t LastRowOffset) {
  const uint32_t unit = Fmt.UnitSize == 0 ? 1u : Fmt.UnitSize;
  // The digit count of the last row's offset in units, e.g. 144 in base 16 is 90, giving width 2.
  return static_cast<int32_t>(ToRadixText(LastRowOffset / unit, Fmt.Radix, 0).size());
}

int OffsetColumnWidth(int OffsetCharCount, int CharWidth, int GutterWidth) {
  // A gutter width of -1 means a width computed from the text, e.g. 9 characters of width 8 give 9
  // * 8 + 21 = 93; other values are taken as they are, negatives as 0.
  if (GutterWidth == -1) return OffsetCharCount * CharWidth + 21;
  return std::max(0, GutterWidth);
}

// --- Ruler -------------------------------------------------------------------------------

TKorHRulerTexts BuildRulerTexts(int BytesPerRow, int RulerUnit, int RulerNumberBase, bool UnicodeChars,
                                bool HexLowerCase) {
  TKorHRulerTexts t;
  if (RulerUnit < 1 || BytesPerRow < 1) return t;
  const int base = (RulerNumberBase < 2 || RulerNumberBase > 16) ? 16 : RulerNumberBase;
  const int units = BytesPerRow / RulerUnit;
  // Each unit takes two hex characters per byte in the hex ruler and, in the character ruler, one
  // per byte, or one per two bytes in Unicode mode.
  const int hexWidth = 2 * RulerUnit;
  const int charWidth = UnicodeChars ? RulerUnit / 2 : RulerUnit;
  t.HexRulerText.reserve(units * hexWidth);
  t.CharRulerText.reserve(units * charWidth);
  for (int k = 0; k < units; ++k) {
    const uint32_t n = static_cast<uint32_t>(k);
    // Labels are zero-padded to the unit's width and cut to their rightmost characters, e.g. 16
    // bytes per row, unit 1 and base 16 give 000102 up to 0F without gaps.
    t.HexRulerText += ToRadixText(n, base, static_cast<uint8_t>(hexWidth)).right(hexWidth);
    const QString label = ToRadixText(n, base, 0);
    t.CharRulerText += label.size() > charWidth ? label.right(charWidth) : label.rightJustified(charWidth, u' ');
  }
  if (HexLowerCase) {
    t.HexRulerText = t.HexRulerText.toLower();
    t.CharRulerText = t.CharRulerText.toLower();
  } else {
    t.HexRulerText = t.HexRulerText.toUpper();
    t.CharRulerText = t.CharRulerText.toUpper();
  }
  return t;
}

// --- TKorHOffsetRuler --------------------------------------------------------------------

TKorHOffsetRuler::TKorHOffsetRuler() {
  const TKorHLayoutValues defaults;
  // The default -!10:0x| traces as: no unit, so the ruler unit; -! for an automatic width; 10: for
  // radix 16; prefix 0x and an empty suffix.
  FFormat = vexa::ParseOffsetFormat(QStringLiteral("-!10:0x|"), defaults, FRulerUnit);
  UpdateRulerTexts(defaults);
}

void TKorHOffsetRuler::ParseOffsetFormat(const QString& Text, const TKorHLayoutValues& Layout) {
  FFormat = vexa::ParseOffsetFormat(Text, Layout, FRulerUnit);
}

bool TKorHOffsetRuler::SetOffsetFormat(const QString& Value, const TKorHLayoutValues& Layout,
                                       const std::function<void()>& Apply) {
  // An unchanged text returns false without parsing or calling Apply.
  if (Value == FFormat.Format) return false;
  // Parsing into a fresh record leaves the current one untouched on a failure; when applying
  // fails, the saved record (with its automatic width and followed unit) comes back as it was.
  TKorHOffsetFormat parsed = vexa::ParseOffsetFormat(Value, Layout, FRulerUnit);
  const TKorHOffsetFormat previous = FFormat;
  const int previousCharCount = FOffsetCharCount;
  FFormat = std::move(parsed);
  try {
    if (Apply) Apply();
  } catch (...) {
    FFormat = previous;
    FOffsetCharCount = previousCharCount;
    throw;
  }
  return true;
}

bool TKorHOffsetRuler::SetHexLowerCase(bool Value, const TKorHLayoutValues& Layout) {
  if (Value == FHexLowerCase) return false;
  FHexLowerCase = Value;
  FHexDigits = HexDigitTable(Value);
  UpdateRulerTexts(Layout);
  return true;
}

bool TKorHOffsetRuler::SetGutterWidth(int Value) {
  if (Value == FGutterWidth) return false;
  FGutterWidth = Value;
  return true;
}

bool TKorHOffsetRuler::SetRulerBytesPerUnit(int Value, const TKorHLayoutValues& Layout) {
  if (Value != -1 && !IsValidUnit(static_cast<uint32_t>(Value)))
    throw EKorHexEditor(Format(msgInvalidRulerUnit, {static_cast<long long>(Value)}));
  if (Value == FRulerBytesPerUnit) return false;
  FRulerBytesPerUnit = Value;
  // Recomputes the ruler unit from the new setting and the layout's unit before the texts, which
  // are built from it.
  FollowBytesPerUnit(Layout.BytesPerUnit);
  UpdateRulerTexts(Layout);
  return true;
}

bool TKorHOffsetRuler::SetRulerNumberBase(uint8_t Value, const TKorHLayoutValues& Layout) {
  if (Value == FRulerNumberBase) return false;
  FRulerNumberBase = (Value < 2 || Value > 16) ? 16 : Value;
  UpdateRulerTexts(Layout);
  return true;
}

void TKorHOffsetRuler::FollowBytesPerRow(int BytesPerRow) {
  // Only a format parsed from R% follows the row length; an explicit unit stays.
  if (FFormat.Flags.Contains(ofRowUnit)) FFormat.UnitSize = static_cast<uint32_t>(BytesPerRow);
}

void TKorHOffsetRuler::FollowBytesPerColumn(int BytesPerColumn) {
  if (FFormat.Flags.Contains(ofColumnUnit)) FFormat.UnitSize = static_cast<uint32_t>(BytesPerColumn);
}

void TKorHOffsetRuler::FollowBytesPerUnit(int BytesPerUnit) {
  FRulerUnit = RulerUnitOf(FRulerBytesPerUnit, BytesPerUnit);
  // A format with a digit unit keeps it; one without a unit or with % alone tracks the ruler unit.
  if (FFormat.Flags.Contains(ofRulerUnit)) FFormat.UnitSize = static_cast<uint32_t>(FRulerUnit);
}

void TKorHOffsetRuler::LayoutChanged(const TKorHLayoutValues& Layout) {
  FollowBytesPerRow(Layout.BytesPerRow);
  FollowBytesPerColumn(Layout.BytesPerColumn);
  FollowBytesPerUnit(Layout.BytesPerUnit);
  // Runs after FollowBytesPerUnit, since the ruler texts use the unit it just computed.
  UpdateRulerTexts(Layout);
}

void TKorHOffsetRuler::UpdateRulerTexts(const TKorHLayoutValues& Layout) {
  FRuler = BuildRulerTexts(Layout.BytesPerRow, FRulerUnit, FRulerNumberBase, Layout.UnicodeChars, FHexLowerCase);
}

QString TKorHOffsetRuler::RequestText(int64_t Number, const TKorHOffsetTextRequest& Request) const {
  // The guard stays set only while the handler runs, also when it raises, so a nested
  // request for offset text is answered from the format.
  FInOffsetTextRequest = true;
  const TScopeExit reset([this] { FInOffsetTextRequest = false; });
  QString text;
  Request(Number, text);
  return text;
}

QString TKorHOffsetRuler::FormatOffset(uint32_t Position, const TKorHOffsetTextRequest& Request) const {
  // While a request runs, FInOffsetTextRequest sends nested calls to the record instead of back
  // into the handler.
  if (Request && !FInOffsetTextRequest) return RequestText(static_cast<int64_t>(Position), Request);
  return vexa::FormatOffset(FFormat, Position, FHexLowerCase);
}

int TKorHOffsetRuler::UpdateOffsetColumn(int RowCount, int BytesPerRow, int CharWidth,
                                         const TKorHOffsetTextRequest& Request) {
  const uint32_t last = LastRowOffset(RowCount, BytesPerRow);
  if (Request && !FInOffsetTextRequest) {
    // The count is one more than the length of the last row's offset text, from the handler or the
    // record.
    FOffsetCharCount = static_cast<int>(RequestText(static_cast<int64_t>(last), Request).size()) + 1;
  } else {
    // An automatic width is recomputed on every update, so it grows with the row count and row
    // length.
    if (FFormat.Flags.Contains(ofAutoWidth)) FFormat.MinWidth = AutoOffsetMinWidth(FFormat, last);
    FOffsetCharCount = static_cast<int>(vexa::FormatOffset(FFormat, last, FHexLowerCase).size()) + 1;
  }
  return OffsetColumnWidth(FOffsetCharCount, CharWidth, FGutterWidth);
}

}  // namespace vexa
