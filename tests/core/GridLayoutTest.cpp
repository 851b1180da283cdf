// The grid layout as a value: every formula checked through tables, without a widget.

#include <gtest/gtest.h>

#include "hexeditor/GridLayout.h"
#include "hexeditor/KorHexEditorError.h"
#include "hexeditor/Messages.h"

namespace vexa {
namespace {

// Unicode is switched on with a data size of 0, which is even, and only then is the unit set to 2
// bytes, the one unit accepted in Unicode mode.
TKorHGridLayout Layout(int bytesPerRow, bool unicode = false, int bytesPerColumn = 2) {
  TKorHGridLayout l;
  l.SetBytesPerRow(bytesPerRow);
  l.SetBytesPerColumn(bytesPerColumn);
  l.SetUnicodeChars(unicode, 0);
  if (unicode) l.SetBytesPerUnit(2);
  return l;
}

// Returns the message of an EKorHexEditor thrown by f, or "(nothing raised)"; exceptions of other
// types pass through.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EKorHexEditor& e) {
    return e.Message().toStdString();
  }
  return "(nothing raised)";
}

// Hex digits start at column 2, two per byte: with 16 bytes they fill 2..33, 34 is the separator
// and characters start at 35, giving 35 + 16 = 51 columns, or 35 + 8 = 43 in Unicode, where a
// character covers two bytes.
TEST(GridLayout, NamedColumnsFollowTheRowLength) {
  struct Case {
    int bytesPerRow;
    bool unicode;
    int hexCount, lastHex, separator, firstChar, colCount;
  };
  const Case cases[] = {
      {16, false, 32, 33, 34, 35, 51},       {16, true, 32, 33, 34, 35, 43}, {1, false, 2, 3, 4, 5, 6},
      {256, false, 512, 513, 514, 515, 771}, {2, true, 4, 5, 6, 7, 8},
  };
  for (const Case& c : cases) {
    const TKorHGridLayout l = Layout(c.bytesPerRow, c.unicode);
    const std::string at = std::to_string(c.bytesPerRow) + (c.unicode ? " unicode" : "");
    EXPECT_EQ(l.HexColumnCount(), c.hexCount) << at;
    EXPECT_EQ(l.LastHexCol(), c.lastHex) << at;
    EXPECT_EQ(l.SeparatorCol(), c.separator) << at;
    EXPECT_EQ(l.FirstCharCol(), c.firstChar) << at;
    EXPECT_EQ(l.ColCount(), c.colCount) << at;
    EXPECT_EQ(l.LastCol(), c.colCount - 1) << at;
    EXPECT_FALSE(l.IsCharCol(c.separator)) << at;
    EXPECT_TRUE(l.IsCharCol(c.firstChar)) << at;
    EXPECT_TRUE(l.IsHexCol(c.lastHex)) << at;
    EXPECT_FALSE(l.IsHexCol(c.separator)) << at;
    // Both the last hex column and the very last column close a field.
    EXPECT_TRUE(l.IsFieldEndCol(c.lastHex) && l.IsFieldEndCol(c.colCount - 1)) << at;
  }
}

// With 4-byte column groups, columns 2..9 form the first group and 10 starts the second.
TEST(GridLayout, DigitSlotsAndColumnGroups) {
  const TKorHGridLayout l = Layout(16);
  // Byte 0 on columns 2 (high) and 3 (low), byte 1 on 4 and 5; groups of two bytes alternate.
  const struct {
    int col;
    bool high, oddGroup;
  } cases[] = {{2, true, true},   {3, false, true}, {5, false, true},  {6, true, false},
               {9, false, false}, {10, true, true}, {33, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(l.IsHighDigitCol(c.col), c.high) << c.col;
    EXPECT_EQ(l.IsOddGroupCol(c.col), c.oddGroup) << c.col;
  }
  const TKorHGridLayout wide = Layout(16, false, 4);
  EXPECT_TRUE(wide.IsOddGroupCol(9));
  EXPECT_FALSE(wide.IsOddGroupCol(10));
}

// Data rows start at row 2: byte 17 of a 16-byte row is in row 3, at hex column 2 + 2 * 1 = 4 and
// character column 35 + 1 = 36; in Unicode, byte 18 is in the second two-byte cell of row 3,
// column 36.
TEST(GridLayout, CellsAndPositionsMapBothWays) {
  struct Case {
    int bytesPerRow;
    bool unicode;
    int32_t pos;
    bool inChar;
    int col, row;
  };
  const Case cases[] = {
      {16, false, 0, false, 2, 2},     {16, false, 0, true, 35, 2},   {16, false, 17, false, 4, 3},
      {16, false, 17, true, 36, 3},    {16, false, 31, false, 32, 3}, {16, false, 31, true, 50, 3},
      {16, true, 0, true, 35, 2},      {16, true, 2, true, 36, 2},    {16, true, 18, true, 36, 3},
      {16, true, 30, false, 30, 3},    {1, false, 5, false, 2, 7},    {1, false, 5, true, 5, 7},
      {256, false, 511, true, 770, 3},
  };
  for (const Case& c : cases) {
    const TKorHGridLayout l = Layout(c.bytesPerRow, c.unicode);
    const std::string at = std::to_string(c.pos) + (c.inChar ? " char" : " hex") + (c.unicode ? " unicode" : "");
    EXPECT_EQ(l.CellAtPos(c.pos, c.inChar), (TKorHCell{c.col, c.row})) << at;
    EXPECT_EQ(l.PosAtCell(c.col, c.row), (TKorHCellPos{c.pos, c.inChar})) << at;
    EXPECT_EQ(l.RowOfPos(c.pos), c.row) << at;
    if (!c.inChar) {
      // The low digit column maps back to the same byte as the high digit.
      EXPECT_EQ(l.PosAtCell(c.col + 1, c.row), (TKorHCellPos{c.pos, false})) << at << " low digit";
    }
  }
  const TKorHGridLayout l = Layout(16);
  // A negative position maps to the first data cell.
  EXPECT_EQ(l.CellAtPos(-1, true), (TKorHCell{2, 2})) << "a negative position";
  EXPECT_EQ(l.PosAtCell(2, 0).Pos, 0) << "above the data rows: clamped to 0";
  // Row INT32_MAX would pass 2^31 - 1 bytes, so the position is clamped instead of overflowing.
  EXPECT_EQ(l.PosAtCell(2, INT32_MAX).Pos, INT32_MAX) << "beyond 2^31 - 1: clamped";
  // Row 5 is the fourth data row, so it starts at 3 * 16 = 48.
  EXPECT_EQ(l.RowStart(5), 48);
}

// A column maps to the matching column of the other field: hex column 5 (byte 1) goes to character
// column 36, and character column 36 goes back to 4, the high digit of byte 1; in Unicode,
// character column 42 goes to 30, the first digit of byte 14.
TEST(GridLayout, OtherFieldColumn) {
  const struct {
    bool unicode;
    int col, other;
  } cases[] = {
      {false, 2, 35}, {false, 5, 36}, {false, 36, 4}, {false, 33, 50}, {false, 50, 32},
      {true, 7, 36},  {true, 36, 6},  {true, 2, 35},  {true, 33, 42},  {true, 42, 30},
  };
  for (const auto& c : cases) {
    const TKorHGridLayout l = Layout(16, c.unicode);
    EXPECT_EQ(l.OtherFieldCol(c.col), c.other) << c.col << (c.unicode ? " unicode" : "");
  }
}

// Rows are 2 plus the data rows, at least one even for an empty file; in insert mode a size that
// is a whole multiple of 16, e.g. 16, gets one more row (4 instead of 3) for the point after the
// last byte.
TEST(GridLayout, RowCountLeavesRoomForTheAppendPointInInsertMode) {
  const struct {
    int64_t size;
    bool insertRow;
    int64_t rows;
  } cases[] = {{0, false, 3}, {0, true, 3},
               {1, false, 3}, {16, false, 3},
               {16, true, 4}, {32, false, 4},
               {32, true, 5}, {33, false, 5},
               {33, true, 5}, {int64_t(INT32_MAX), false, 2 + (int64_t(INT32_MAX) + 15) / 16}};
  TKorHGridLayout l = Layout(16);
  for (const auto& c : cases) {
    // The setter returns whether the value changed, so either it changed or it already had the
    // wanted value.
    EXPECT_TRUE(l.SetInsertModeRow(c.insertRow) || l.InsertModeRow() == c.insertRow);
    EXPECT_EQ(l.RowCount(c.size), c.rows) << c.size << (c.insertRow ? " insert" : "");
  }
  TKorHGridLayout single = Layout(1);
  // With one byte per row, INT32_MAX bytes need INT32_MAX + 2 rows, more than an int32_t holds.
  EXPECT_EQ(single.RowCount(INT32_MAX), int64_t(INT32_MAX) + 2) << "nearly 2^31 rows, counted in 64 bits";
}

// With 16 bytes and groups of two, columns 5, 9, ..., 33 end a group and are doubled; character
// columns are w + 1 and the last column is 2 * w + 1.
TEST(GridLayout, ColumnWidthsFollowTheGroupsAndBlocks) {
  const int w = 7;
  TKorHGridLayout l = Layout(16);
  EXPECT_EQ(l.ColWidth(1, w, 1), 6);
  for (int c = 2; c <= 32; ++c) EXPECT_EQ(l.ColWidth(c, w, 1), c % 4 == 1 ? 2 * w : w) << "hex column " << c;
  EXPECT_EQ(l.ColWidth(33, w, 1), 2 * w) << "the last hex column";
  EXPECT_EQ(l.ColWidth(34, w, 1), w) << "the gap between the fields";
  for (int c = 35; c <= 49; ++c) EXPECT_EQ(l.ColWidth(c, w, 1), w + 1) << "character column " << c;
  EXPECT_EQ(l.ColWidth(50, w, 1), 2 * w + 1) << "the last column";
  // Ruler units widen the last character of each unit.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(l.ColWidth(35 + i, w, 4), i % 4 == 3 ? w * 3 / 2 + 1 : w + 1) << i;

  EXPECT_TRUE(l.SetBytesPerBlock(4));
  // Blocks of 4 bytes end at columns 9, 17, 25 and 33, which gain another w on top of the group
  // gap; column 33 is therefore 3 * w.
  for (int c = 2; c <= 32; ++c) EXPECT_EQ(l.ColWidth(c, w, 1), w + (c % 4 == 1 ? w : 0) + (c % 8 == 1 ? w : 0)) << c;
  for (int i = 0; i < 15; ++i) EXPECT_EQ(l.ColWidth(35 + i, w, 1), w + 1 + (i % 4 == 3 ? w : 0)) << i;
  EXPECT_TRUE(l.SetSeparateBlocksInCharField(false));
  // Column 38 ends the first block of characters; without block separation in the character field
  // it is a plain w + 1.
  EXPECT_EQ(l.ColWidth(38, w, 1), w + 1);
  // A stored block size of any magnitude: twice it does not overflow into a gap.
  EXPECT_TRUE(l.SetBytesPerBlock(INT32_MAX));
  for (int c = 2; c <= 32; ++c) EXPECT_EQ(l.ColWidth(c, w, 1), c % 4 == 1 ? 2 * w : w) << "hex column " << c;

  // Unicode: one character cell per two bytes, blocks of four bytes are two cells; ruler units
  // never widen a cell.
  TKorHGridLayout u = Layout(16, true);
  u.SetBytesPerBlock(4);
  // Each odd cell ends a 4-byte block and gets an extra w; the ruler unit of 2 adds nothing.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(u.ColWidth(35 + i, w, 2), w + 1 + (i % 2 == 1 ? w : 0)) << i;
  EXPECT_EQ(u.ColWidth(42, w, 2), 2 * w + 1);

  // The ruler has no height while hidden; once shown it is 18 for an argument of 15.
  EXPECT_EQ(l.RulerHeight(15), 0);
  l.SetShowRuler(true);
  EXPECT_EQ(l.RulerHeight(15), 18);
}

// A setter returns true only when the stored value changes: the defaults are 16 bytes per row,
// units of 1 byte and no ruler.
TEST(GridLayout, SettersValidateAndSayWhetherTheValueChanged) {
  TKorHGridLayout l;
  EXPECT_FALSE(l.SetBytesPerRow(16));
  EXPECT_TRUE(l.SetBytesPerRow(256));
  EXPECT_TRUE(l.SetBytesPerRow(15));
  EXPECT_FALSE(l.SetBytesPerUnit(1));
  EXPECT_TRUE(l.SetBytesPerUnit(8));
  EXPECT_FALSE(l.SetShowRuler(false));
  EXPECT_TRUE(l.SetShowRuler(true));

  struct Refused {
    const char* what;
    std::function<void(TKorHGridLayout&)> set;
    const QString& message;
  };
  const Refused refused[] = {
      {"0 bytes per row", [](TKorHGridLayout& x) { x.SetBytesPerRow(0); }, msgInvalidBytesPerLine},
      {"257 bytes per row", [](TKorHGridLayout& x) { x.SetBytesPerRow(257); }, msgInvalidBytesPerLine},
      {"0 bytes per column", [](TKorHGridLayout& x) { x.SetBytesPerColumn(0); }, msgInvalidBytesPerColumn},
      {"unit 3", [](TKorHGridLayout& x) { x.SetBytesPerUnit(3); }, Format(msgInvalidUnit, {3})},
      {"unicode, odd row", [](TKorHGridLayout& x) { x.SetUnicodeChars(true, 10); }, msgInvalidBytesPerLine},
  };
  for (const Refused& r : refused) {
    // A copy taken before each refused call, so the values afterwards can be compared with it.
    const TKorHGridLayout before = l;
    EXPECT_EQ(MessageOf([&] { r.set(l); }), r.message.toStdString()) << r.what;
    EXPECT_EQ(l.Values().BytesPerRow, before.Values().BytesPerRow) << r.what;
    EXPECT_EQ(l.BytesPerUnit(), before.BytesPerUnit()) << r.what;
    EXPECT_FALSE(l.UnicodeChars()) << r.what;
  }

  // Unicode mode: the checks run in order (row, column group, data size) and then bind the
  // row length, the column group and the unit to even values.
  TKorHGridLayout u;
  u.SetBytesPerColumn(3);
  // The column group of 3 is reported before the odd data size of 7.
  EXPECT_EQ(MessageOf([&] { u.SetUnicodeChars(true, 7); }), msgInvalidBytesPerColumn.toStdString());
  u.SetBytesPerColumn(2);
  EXPECT_EQ(MessageOf([&] { u.SetUnicodeChars(true, 7); }), msgOddUnicode.toStdString());
  EXPECT_FALSE(u.UnicodeChars());
  EXPECT_TRUE(u.SetUnicodeChars(true, 8));
  // Once in Unicode mode, an odd row length, an odd column group and a unit other than 2 are each
  // refused.
  EXPECT_EQ(MessageOf([&] { u.SetBytesPerRow(15); }), msgInvalidBytesPerLine.toStdString());
  EXPECT_EQ(MessageOf([&] { u.SetBytesPerColumn(3); }), msgInvalidBytesPerColumn.toStdString());
  EXPECT_EQ(MessageOf([&] { u.SetBytesPerUnit(4); }), msgUnitInUnicode.toStdString());
  EXPECT_TRUE(u.SetBytesPerUnit(2));
  EXPECT_FALSE(u.SetBytesPerUnit(2)) << "the current value never raises";
  EXPECT_TRUE(u.SetUnicodeChars(false, 7)) << "switching off needs nothing";
}

}  // namespace
}  // namespace vexa
