// The colour choice of a data cell, as a table of states.

#include <gtest/gtest.h>

#include "hexeditor/CellColors.h"

namespace vexa {
namespace {

// Each colour is distinct, so every expected field shows which input it was taken from.
constexpr TColor kBack = RGB(250, 250, 250);
constexpr TColor kActive = RGB(220, 255, 220);
constexpr TColor kChangedBack = RGB(255, 255, 168);
constexpr TColor kChangedText = RGB(128, 0, 0);
constexpr TColor kOdd = RGB(0, 0, 255);
constexpr TColor kEven = RGB(0, 0, 128);
constexpr TColor kFont = RGB(128, 0, 128);

TEST(CellColors, InvertAndGray) {
  // Inverting subtracts each channel from 255: for example, 10, 20, 30 becomes 245, 235, 225.
  EXPECT_EQ(InvertColor(RGB(0, 0, 0)), RGB(255, 255, 255));
  EXPECT_EQ(InvertColor(RGB(10, 20, 30)), RGB(245, 235, 225));
  // Grey puts a weighted sum of the channels into all three. White must stay white, and 74 * 100 /
  // 256 = 28.9 coming out as 28 shows that the division truncates.
  EXPECT_EQ(GrayColor(RGB(255, 255, 255)), RGB(255, 255, 255));
  EXPECT_EQ(GrayColor(RGB(100, 0, 0)), RGB(28, 28, 28));  // 74 * 100 / 256
  EXPECT_EQ(GrayColor(RGB(0, 100, 0)), RGB(57, 57, 57));
  EXPECT_EQ(GrayColor(RGB(0, 0, 100)), RGB(14, 14, 14));
}

TEST(CellColors, ChosenFromTheCellState) {
  TKorHColors colors;
  colors.SetBackground(kBack);
  colors.SetActiveFieldBackground(kActive);
  colors.SetChangedBackground(kChangedBack);
  colors.SetChangedText(kChangedText);
  colors.SetOddColumn(kOdd);
  colors.SetEvenColumn(kEven);
  // Selected cases expect these inverted backgrounds.
  const TColor iBack = InvertColor(kBack), iActive = InvertColor(kActive);

  struct Case {
    const char* what;
    TKorHCellState state;
    TKorHCellColors expected;
  };
  // The arguments follow the field order of TKorHCellState, so each row of the table reads as
  // eight flags.
  auto S = [](bool hex, bool active, bool fieldEnd, bool changed, bool oddGroup, bool selected, bool selEnd,
              bool gray) { return TKorHCellState{hex, active, fieldEnd, changed, oddGroup, selected, selEnd, gray}; };
  // In each row, hex digits take the odd or even column colour while characters take kFont. A
  // field's last column and a selection's last byte keep the plain brush. A selection inverts its
  // colours, a changed byte uses the changed colours, and grey turns only the selected text and
  // background grey.
  const Case cases[] = {
      {"hex digit, odd group, inactive field",
       S(true, false, false, false, true, false, false, false),
       {kBack, kOdd, kBack}},
      {"hex digit, even group, active field",
       S(true, true, false, false, false, false, false, false),
       {kActive, kEven, kActive}},
      {"character in the active field",
       S(false, true, false, false, true, false, false, false),
       {kActive, kFont, kActive}},
      {"last column of the active field keeps the plain brush",
       S(false, true, true, false, true, false, false, false),
       {kBack, kFont, kActive}},
      {"changed byte", S(true, true, false, true, true, false, false, false), {kActive, kChangedText, kChangedBack}},
      {"selected", S(true, true, false, false, true, true, false, false), {iActive, InvertColor(kOdd), iActive}},
      {"selected, the selection's last byte keeps its brush",
       S(true, true, false, false, true, true, true, false),
       {kActive, InvertColor(kOdd), iActive}},
      {"selected in the field's last column",
       S(false, false, true, false, true, true, false, false),
       {kBack, InvertColor(kFont), iBack}},
      {"selected and grey: text and background, not the brush",
       S(false, false, false, false, true, true, false, true),
       {iBack, GrayColor(InvertColor(kFont)), GrayColor(iBack)}},
      {"selected changed byte",
       S(true, false, false, true, true, true, false, false),
       {iBack, InvertColor(kChangedText), InvertColor(kChangedBack)}},
  };
  for (const Case& c : cases) {
    // kFont is the colour for character cells; hex digits ignore it and use the column colours.
    const TKorHCellColors got = ChooseCellColors(colors, kFont, c.state);
    EXPECT_EQ(got.Brush, c.expected.Brush) << c.what;
    EXPECT_EQ(got.Text, c.expected.Text) << c.what;
    EXPECT_EQ(got.Background, c.expected.Background) << c.what;
  }
}

}  // namespace
}  // namespace vexa
