/*
 * Checks how each of the six translation kinds turns a byte into a shown character and a typed
 * character into a stored byte, with characters in the masked set replaced on display and refused
 * on typing. Further tests cover swapping UTF-16 bytes, showing and typing UTF-16 characters,
 * converting bytes to hex text and back, and the stored form of the mask character. The custom
 * kind reads two process-wide tables, and the tests that change them use a fixture that puts them
 * back. One decoding test compares against a reference decoder on seeded random text.
 */
#include <gtest/gtest.h>

#include <QJsonValue>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hexeditor/Translation.h"
#include "HexTextReference.h"
#include "platform/CodePages.h"

using namespace vexa;

namespace {

// Built once for all tests. The masked-characters test pins it to exactly 00h through 1Fh, so 7Fh
// and everything from 20h up counts as printable.
const TKorHCharSet Masked = DefaultMaskedChars();

// One display expectation. In this byte path a maskChar of 00h switches masking off, so a masked
// byte is then shown raw.
struct DisplayCase {
  TKorHTranslationKind kind;
  uint8_t byte;
  uint8_t maskChar;
  uint8_t shown;
};

struct TypingCase {
  TKorHTranslationKind kind;
  uint8_t typed;
  uint8_t stored;  // 0: refused
};

// Restores the process-wide custom tables after a test fills them.
class CustomTables : public testing::Test {
protected:
  void TearDown() override {
    CustomByteToChar = FSavedByteToChar;
    CustomCharToByte = FSavedCharToByte;
  }

private:
  // Member initialisers run when the fixture is constructed, before the test body runs. These
  // copies therefore hold the tables as they were before the test wrote to them.
  TKorHByteTable FSavedByteToChar = CustomByteToChar;
  TKorHByteTable FSavedCharToByte = CustomCharToByte;
};

}  // namespace

TEST(Translation, NamesInKindOrder) {
  EXPECT_STREQ(TranslationDisplayNames[tkAsIs], "Windows");
  EXPECT_STREQ(TranslationDisplayNames[tkDos8], "Dos 8 bits");
  EXPECT_STREQ(TranslationDisplayNames[tkASCII], "ASCII 7 bits");
  EXPECT_STREQ(TranslationDisplayNames[tkMac], "Macintosh");
  EXPECT_STREQ(TranslationDisplayNames[tkBCD], "EBCDIC codepage 38");
  EXPECT_STREQ(TranslationDisplayNames[tkCustom], "Custom translation");
  const char* shortNames[] = {"WIN", "DOS", "ASC", "MAC", "BCD", "Cust"};
  for (int k = 0; k < TranslationKindCount; ++k) EXPECT_STREQ(TranslationShortNames[k], shortNames[k]);
}

TEST(Translation, MaskedCharsAreTheControlCharacters) {
  // Exactly 32 masked values, with 00h and 1Fh in and 20h and 7Fh out, means the set is the run
  // 00h–1Fh.
  EXPECT_EQ(Masked.count(), 32u);
  EXPECT_TRUE(Masked.test(0x00));
  EXPECT_TRUE(Masked.test(0x1F));
  EXPECT_FALSE(Masked.test(0x20));
  EXPECT_FALSE(Masked.test(0x7F));
}

TEST(Translation, DisplayTablesArePermutationsAndTypingTablesTheirInverses) {
  const struct {
    const char* name;
    const TKorHByteTable& display;
    const TKorHByteTable& typing;
  } tables[] = {{"Macintosh", MacintoshByteToChar, MacintoshCharToByte},
                {"EBCDIC", EbcdicByteToChar, EbcdicCharToByte}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    std::vector<bool> seen(256, false);
    for (int b = 0; b < 256; ++b) {
      // A character met twice would mean two bytes are shown alike. 256 bytes without a repeat
      // make the display table a permutation.
      EXPECT_FALSE(seen[t.display[b]]) << "character " << int(t.display[b]) << " shown twice";
      seen[t.display[b]] = true;
      // Typing the character a byte shows must give that byte back, which makes the typing table
      // the inverse.
      EXPECT_EQ(t.typing[t.display[b]], b);
    }
  }
  // Bytes below 80h show themselves on the Macintosh.
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(MacintoshByteToChar[b], b);
}

TEST(Translation, ByteToDisplayCharPerKind) {
  // Masking applies to the translated character, not the raw byte. EBCDIC 25h translates to 0Ah
  // and is masked, while byte 0Ah translates to an unmasked character and is shown. Kind 6, past
  // the six kinds, shows the mask character.
  const DisplayCase cases[] = {
      {tkAsIs, 0x41, '.', 'A'},    {tkAsIs, 0x09, '.', '.'},
      {tkAsIs, 0x09, 0x00, 0x09},  // masking off: the raw control character
      {tkAsIs, 0x1F, '*', '*'},    {tkAsIs, 0x20, '.', 0x20},
      {tkAsIs, 0xC4, '.', 0xC4},   {tkDos8, 0x84, '.', 0xE4},  // OEM ä
      {tkDos8, 0x41, '.', 'A'},    {tkDos8, 0x09, '.', '.'},
      {tkDos8, 0xC4, '.', '?'},  // ─ has no ANSI form
      {tkASCII, 0x41, '.', 'A'},   {tkASCII, 0x7F, '.', 0x7F},
      {tkASCII, 0x84, '.', '.'},   {tkASCII, 0xC4, '.', '.'},
      {tkASCII, 0xC4, '#', '#'},   {tkASCII, 0x0A, '.', '.'},
      {tkMac, 0x80, '.', 0xC4},    {tkMac, 0xA5, '.', 0xB4},
      {tkMac, 0xFF, '.', 0xAF},    {tkMac, 0x41, '.', 'A'},
      {tkMac, 0x0D, '.', '.'},     {tkBCD, 0xC1, '.', 'A'},
      {tkBCD, 0xF0, '.', '0'},     {tkBCD, 0x40, '.', ' '},
      {tkBCD, 0x25, '.', '.'},                                // translated to 0Ah, which is masked
      {tkBCD, 0x25, 0x00, 0x0A},   {tkBCD, 0x0A, '.', 0x93},  // the byte is a control character, its translation is not
      {tkCustom, 0x41, '.', 'A'},  {tkCustom, 0x09, '.', '.'},
      {tkCustom, 0xC4, '.', 0xC4}, {TKorHTranslationKind(6), 0x41, '.', '.'},
  };
  for (const DisplayCase& c : cases)
    EXPECT_EQ(ByteToDisplayChar(c.byte, c.kind, c.maskChar, Masked), c.shown)
        << "kind " << c.kind << " byte " << std::hex << int(c.byte) << " mask " << int(c.maskChar);
}

TEST(Translation, TypedCharToBytePerKind) {
  // A result of 0 means refused. A character is refused when the byte it would store is masked, so
  // an EBCDIC control character whose byte is unmasked can still be typed. Kind 6 refuses
  // everything.
  const TypingCase cases[] = {
      {tkAsIs, 'A', 'A'},   {tkAsIs, 0xC4, 0xC4},  {tkAsIs, 0x09, 0},
      {tkDos8, 0xE4, 0x84},                                            // ANSI ä
      {tkDos8, 'A', 'A'},   {tkDos8, 0x1F, 0},     {tkDos8, 0x80, 0},  // € has no OEM form: refused, not stored as '?'
      {tkDos8, 0xC0, 0},                                               // À likewise
      {tkASCII, 'A', 'A'},  {tkASCII, 0x7F, 0x7F}, {tkASCII, 0xC4, 0},
      {tkASCII, 0xE4, 0},  // has an OEM form, but is not 7-bit
      {tkASCII, 0x0D, 0},   {tkMac, 0xC4, 0x80},   {tkMac, 0xB4, 0xA5},
      {tkMac, 'A', 'A'},    {tkMac, 0x0D, 0},      {tkBCD, 'A', 0xC1},
      {tkBCD, '0', 0xF0},   {tkBCD, ' ', 0x40},    {tkBCD, 0xF7, 0},  // its EBCDIC byte 04h is a control character
      {tkBCD, 0x0A, 0x25},  // a control character is translated; only the byte is masked
      {tkBCD, 0x01, 0},     // its EBCDIC byte 01h is masked
      {tkCustom, 'A', 'A'}, {tkCustom, 0x05, 0},   {TKorHTranslationKind(6), 'A', 0},
  };
  for (const TypingCase& c : cases)
    EXPECT_EQ(TypedCharToByte(c.typed, c.kind, Masked), c.stored)
        << "kind " << c.kind << " char " << std::hex << int(c.typed);
}

TEST(Translation, NoKindLetsAControlByteBeTyped) {
  for (int kind = tkAsIs; kind <= tkCustom; ++kind)
    for (int ch = 0; ch < 256; ++ch) {
      const uint8_t b = TypedCharToByte(uint8_t(ch), TKorHTranslationKind(kind), Masked);
      // For every kind and every character, a nonzero result is never a masked byte.
      EXPECT_TRUE(b == 0 || !Masked.test(b)) << "kind " << kind << " char " << ch;
    }
}

TEST(Translation, EbcdicTypingIsTheInverseOfTheDisplayForEveryUnmaskedByte) {
  // The eleven bytes whose EBCDIC character is a control character included.
  int controlCharacters = 0;
  for (int b = 0; b < 256; ++b) {
    if (Masked.test(b)) continue;
    const uint8_t ch = EbcdicByteToChar[b];
    if (EbcdicCharToByte[ch] != b) continue;  // a character several bytes show types one of them
    EXPECT_EQ(TypedCharToByte(ch, tkBCD, Masked), b) << std::hex << "byte " << b;
    // Counts the unmasked bytes whose EBCDIC character lies below 20h. The list below names the
    // same eleven bytes, so a changed table fails with a byte number.
    if (ch < 0x20) ++controlCharacters;
  }
  EXPECT_EQ(controlCharacters, 11);
  for (uint8_t b : {0x25, 0x26, 0x27, 0x2D, 0x2E, 0x2F, 0x32, 0x37, 0x3C, 0x3D, 0x3F})
    EXPECT_EQ(TypedCharToByte(EbcdicByteToChar[b], tkBCD, Masked), b) << std::hex << "byte " << int(b);
}

// Starts at 20h because a typed control character can be accepted yet shown masked: tkBCD stores
// 0Ah as 25h, which displays as the mask character.
TEST(Translation, TypingRoundTripsThroughTheDisplay) {
  // Every accepted character shows as itself again, for every kind.
  for (int kind = tkAsIs; kind <= tkCustom; ++kind)
    for (int ch = 0x20; ch < 256; ++ch) {
      const uint8_t b = TypedCharToByte(uint8_t(ch), TKorHTranslationKind(kind), Masked);
      if (b == 0) continue;
      EXPECT_EQ(ByteToDisplayChar(b, TKorHTranslationKind(kind), '.', Masked), ch) << "kind " << kind;
    }
}

TEST_F(CustomTables, IdentityTablesBehaveLikeAsIs) {
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(CustomByteToChar[i], i);
    ASSERT_EQ(CustomCharToByte[i], i);
    EXPECT_EQ(ByteToDisplayChar(uint8_t(i), tkCustom, '.', Masked), ByteToDisplayChar(uint8_t(i), tkAsIs, '.', Masked));
    EXPECT_EQ(TypedCharToByte(uint8_t(i), tkCustom, Masked), TypedCharToByte(uint8_t(i), tkAsIs, Masked));
  }
}

TEST_F(CustomTables, HostFilledTablesAreUsed) {
  CustomByteToChar[0x80] = 'Z';
  CustomByteToChar[0x81] = 0x07;  // translates to a control character: masked
  CustomCharToByte['Z'] = 0x80;
  CustomCharToByte['Y'] = 0x03;  // would store a control byte: refused
  EXPECT_EQ(ByteToDisplayChar(0x80, tkCustom, '.', Masked), 'Z');
  EXPECT_EQ(ByteToDisplayChar(0x81, tkCustom, '.', Masked), '.');
  EXPECT_EQ(TypedCharToByte('Z', tkCustom, Masked), 0x80);
  EXPECT_EQ(TypedCharToByte('Y', tkCustom, Masked), 0);
}

TEST(Translation, SwapCharBytes) {
  // SwappedCharBytes returns a swapped copy, while SwapCharBytes swaps in place, either one
  // character or a counted array.
  EXPECT_EQ(int(SwappedCharBytes(0x4100)), 0x0041);
  char16_t c = 0x12AB;
  SwapCharBytes(c);
  EXPECT_EQ(int(c), 0xAB12);
  char16_t text[] = {0x0041, 0x20AC, 0xFFFE};
  SwapCharBytes(text, 3);
  EXPECT_EQ(int(text[0]), 0x4100);
  EXPECT_EQ(int(text[1]), 0xAC20);
  EXPECT_EQ(int(text[2]), 0xFEFF);
  SwapCharBytes(text, 0);
  EXPECT_EQ(int(text[0]), 0x4100);
}

// UnicodeDisplayChar gets a pointer to position p and the count of bytes left. Only characters
// below 100h are checked against the mask, and unlike the byte path a mask character of 00h still
// replaces them. A lone last byte is the low byte for little endian and the high byte for big
// endian.
TEST(Translation, UnicodeDisplayChar) {
  const struct {
    std::vector<uint8_t> bytes;  // from position p to the end of the data
    bool bigEndian;
    uint8_t maskChar;
    char16_t shown;
  } cases[] = {
      {{0x41, 0x00}, false, '.', u'A'},
      {{0x41, 0x00}, true, '.', 0x4100},
      {{0x0A, 0x00}, false, '.', u'.'},
      {{0x00, 0x0A}, true, '.', u'.'},
      {{0x00, 0x0A}, false, '.', 0x0A00},   // not below 100h: shown as it is
      {{0x0A, 0x00}, false, 0x00, 0x0000},  // masked even with MaskChar 00h
      {{0x0A, 0x00}, false, '*', u'*'},
      {{0xAC, 0x20}, false, '.', 0x20AC},
      {{0x41, 0x00, 0x42}, false, '.', u'A'},  // only the first two bytes count
      {{0x42}, false, '.', u'B'},              // last byte alone: high byte 0
      {{0x42}, true, '.', 0x4200},
      {{0x09}, false, '.', u'.'},
      {{}, false, '.', u'.'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(int(UnicodeDisplayChar(c.bytes.data(), int(c.bytes.size()), c.bigEndian, c.maskChar, Masked)),
              int(c.shown))
        << "bytes " << c.bytes.size() << " big endian " << c.bigEndian;
}

// The pair comes back in storage order for the chosen endianness. A typed character in the masked
// set, 00h included, gives no bytes.
TEST(Translation, TypedCharToUnicodeBytes) {
  using Bytes = std::array<uint8_t, 2>;
  EXPECT_EQ(TypedCharToUnicodeBytes('A', false, Masked), (Bytes{0x41, 0x00}));
  EXPECT_EQ(TypedCharToUnicodeBytes('A', true, Masked), (Bytes{0x00, 0x41}));
  // The typed character is read as an ANSI code, so 80h yields the UTF-16 unit 20ACh.
  EXPECT_EQ(TypedCharToUnicodeBytes(0x80, false, Masked), (Bytes{0xAC, 0x20}));  // €
  EXPECT_EQ(TypedCharToUnicodeBytes(0x80, true, Masked), (Bytes{0x20, 0xAC}));
  EXPECT_EQ(TypedCharToUnicodeBytes(0xE4, false, Masked), (Bytes{0xE4, 0x00}));
  EXPECT_EQ(TypedCharToUnicodeBytes(0x09, false, Masked), std::nullopt);
  EXPECT_EQ(TypedCharToUnicodeBytes(0x00, true, Masked), std::nullopt);
}

// BytesToHexText writes two digits per byte plus a terminating zero and returns the destination.
// Swap exchanges the digits within each byte, so 1Fh A0h gives F10A. The optional table supplies
// the digit characters.
TEST(HexText, BytesToHexText) {
  const uint8_t bytes[] = {0x1F, 0xA0};
  char text[8];
  memset(text, 'x', sizeof text);
  EXPECT_EQ(BytesToHexText(bytes, text, 2, false), text);
  EXPECT_STREQ(text, "1FA0");
  BytesToHexText(bytes, text, 2, true);
  EXPECT_STREQ(text, "F10A");
  BytesToHexText(bytes, text, 2, false, "0123456789abcdef");
  EXPECT_STREQ(text, "1fa0");
  memset(text, 'x', sizeof text);
  BytesToHexText(bytes, text, 0, false);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(text[1], 'x');
}

TEST(HexText, LongRunsMatchTheDigitRule) {
  // Long inputs take the pair-table path; every byte value, both orders, both cases.
  std::vector<uint8_t> bytes(1000);
  // Since 7 is odd, i * 7 + 3 takes every value modulo 256 in each run of 256 indices, so all byte
  // values occur.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
  for (bool swap : {false, true})
    for (const char* digits : {"0123456789ABCDEF", "0123456789abcdef", "0123456789XYZUVW"}) {
      std::string text(bytes.size() * 2 + 1, 'x');
      BytesToHexText(bytes.data(), text.data(), int(bytes.size()), swap, digits);
      ASSERT_EQ(text.back(), '\0');
      for (size_t i = 0; i < bytes.size(); ++i) {
        const char hi = digits[bytes[i] >> 4], lo = digits[bytes[i] & 15];
        ASSERT_EQ(text[2 * i], swap ? lo : hi) << i;
        ASSERT_EQ(text[2 * i + 1], swap ? hi : lo) << i;
      }
      if (digits[10] == 'X') continue;  // not hex text
      // One extra 0xEE byte catches a write past the decoded bytes, and it is dropped before
      // comparing.
      std::vector<uint8_t> back(bytes.size() + 1, 0xEE);
      int written = -1;
      HexTextToBytes(text.data(), back.data(), int(text.size() - 1), swap, written);
      ASSERT_EQ(written, int(bytes.size()));
      back.pop_back();
      EXPECT_EQ(back, bytes);
    }
}

// Decoding pairs hex digits of either case and skips every other character without breaking a
// pair; a final digit without a partner is dropped. Swap exchanges the digits of each pair, so
// "1F" gives F1h. For example, "0g1h2" gives 01h.
TEST(HexText, HexTextToBytes) {
  const struct {
    std::string text;
    bool swap;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"1F a0", false, {0x1F, 0xA0}},
      {"1F A", false, {0x1F}},  // a last digit alone is dropped
      {"xyz", false, {}},
      {"", false, {}},
      {"1F", true, {0xF1}},
      {"1F A0", true, {0xF1, 0x0A}},
      {"1 F", false, {0x1F}},                 // a separator does not break a pair
      {"1\r\nF-g:A,0", false, {0x1F, 0xA0}},  // line breaks, punctuation, letters beyond f
      {"  de AD Be eF  ", false, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"0g1h2", false, {0x01}},
      {"abc", false, {0xAB}},
      {std::string("1\0"
                   "2",
                   3),
       false,
       {0x12}},  // NUL is just another non-digit
      {"\xC1\xE4"
       "12",
       false,
       {0x12}},  // bytes above 7Fh are not digits
  };
  for (const auto& c : cases) {
    // At most half the characters can become bytes. The extra slot is a 0xEE guard checked after
    // decoding.
    std::vector<uint8_t> out(c.text.size() / 2 + 1, 0xEE);
    int written = -1;
    EXPECT_EQ(HexTextToBytes(c.text.data(), out.data(), int(c.text.size()), c.swap, written), out.data());
    ASSERT_EQ(written, int(c.bytes.size())) << c.text;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + written), c.bytes) << c.text;
    EXPECT_EQ(out[written], 0xEE) << "wrote past the decoded bytes: " << c.text;
  }
}

TEST(HexText, HexTextToBytesAgreesWithThePairingRuleOnMixedText) {
  // Long runs of digits are decoded in blocks; separators may fall anywhere in them, and the
  // characters just outside the digit ranges must never count as digits.
  const std::string digits = "0123456789abcdefABCDEF";
  // Holds each neighbour of a digit range ('/' and ':' around 0–9, '@' and 'G' around A–F, '`' and
  // 'g' around a–f), plus white space and bytes from 7Fh up. The NUL is appended separately, since
  // a C string literal ends at it.
  const std::string others = std::string("/:@G`g \r\n,x\x7F\x80\xB0\xC1\xE6\xFF") + '\0';
  std::mt19937 rng(7);
  for (int round = 0; round < 600; ++round) {
    // Rounds cycle through no separators, 1% and 30%, so long unbroken digit runs and heavily
    // mixed text both occur.
    const double separatorShare = (round % 3 == 0) ? 0.0 : (round % 3 == 1) ? 0.01 : 0.3;
    std::bernoulli_distribution separator(separatorShare);
    std::string text(rng() % 300, ' ');
    for (char& c : text) c = separator(rng) ? others[rng() % others.size()] : digits[rng() % digits.size()];
    // Swap alternates with the round. Combined with the three-round cycle of densities, all six
    // pairings recur every six rounds.
    const bool swap = round % 2 == 1;
    const std::vector<uint8_t> expected = test::ReferenceHexTextToBytes(text, swap);
    std::vector<uint8_t> out(text.size() / 2 + 1, 0xEE);
    int written = -1;
    HexTextToBytes(text.data(), out.data(), int(text.size()), swap, written);
    ASSERT_EQ(written, int(expected.size())) << "round " << round;
    ASSERT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + written), expected) << "round " << round;
    ASSERT_EQ(out[written], 0xEE) << "round " << round;
  }
}

TEST(HexText, ReadsOnlyCountCharacters) {
  const char text[] = "1F2A3B";
  uint8_t out[4] = {};
  int written = -1;
  // Only the first 3 characters are read: "1F" gives 1Fh and the lone "2" is dropped, so out[1]
  // stays 0.
  HexTextToBytes(text, out, 3, false, written);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(out[0], 0x1F);
  EXPECT_EQ(out[1], 0);
  HexTextToBytes(text, out, -5, false, written);
  EXPECT_EQ(written, 0);
}

TEST(MaskCharStoredForm, WrittenOnlyWhenNotTheDefault) {
  // Only the default '.' is left out of the stored layout; 00h is stored too.
  EXPECT_FALSE(MaskCharIsStored('.'));
  EXPECT_TRUE(MaskCharIsStored('*'));
  EXPECT_TRUE(MaskCharIsStored(0x00));
  EXPECT_EQ(MaskCharToInteger('*'), QJsonValue(42));
  EXPECT_EQ(MaskCharFromInteger(MaskCharToInteger(0xB7)), 0xB7);
}

// Anything but an integer in 0..255 falls back to '.', including 256, -1, 42.5, text, a boolean
// and null.
TEST(MaskCharStoredForm, ReadFromInteger) {
  const struct {
    QJsonValue stored;
    uint8_t maskChar;
  } cases[] = {
      {QJsonValue(42), '*'},
      {QJsonValue(0), 0x00},
      {QJsonValue(255), 0xFF},
      {QJsonValue(256), '.'},
      {QJsonValue(-1), '.'},
      {QJsonValue(42.5), '.'},
      {QJsonValue(QStringLiteral("42")), '.'},
      {QJsonValue(true), '.'},
      {QJsonValue(), '.'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MaskCharFromInteger(c.stored), c.maskChar) << c.stored.toVariant().toString().toStdString();
}

// The older text form must hold exactly one character. ä (E4h) gives E4h and € gives its ANSI code
// 80h. A character with no ANSI form, a longer or empty string, or a non-string falls back to '.'.
TEST(MaskCharStoredForm, ReadFromOlderText) {
  const struct {
    QJsonValue stored;
    uint8_t maskChar;
  } cases[] = {
      {QJsonValue(QStringLiteral("*")), '*'},
      {QJsonValue(QStringLiteral("ab")), '.'},
      {QJsonValue(QStringLiteral("")), '.'},
      {QJsonValue(QString(QChar(0x00E4))), 0xE4},  // ä
      {QJsonValue(QString(QChar(0x20AC))), 0x80},  // € is ANSI 80h
      {QJsonValue(QString(QChar(0x2500))), '.'},   // no ANSI form
      {QJsonValue(42), '.'},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskCharFromText(c.stored), c.maskChar) << c.stored.toString().toStdString();
}
