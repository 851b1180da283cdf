// Grid layout, position mapping, the cell check and the layout setters of the control.

#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "hexeditor/Messages.h"

using namespace vexa;
using namespace vexa::test;

class GeometryTest : public EditorTest {
protected:
  // Load writes Pattern(size) to d.bin in the temporary folder and loads that file. ClickCell
  // shows the editor so the click reaches its viewport, and it fails the test if the cell has no
  // rectangle, which is the case for a cell that is not visible.
  void Load(int size) {
    WriteFile(Path("d.bin"), Pattern(size));
    Editor->LoadFromFile(Path("d.bin"));
  }
  void ClickCell(int col, int row) {
    Editor->show();
    const QRect r = Editor->CellRect(col, row);
    ASSERT_FALSE(r.isEmpty()) << col << "," << row;
    QTest::mouseClick(Editor->viewport(), Qt::LeftButton, {}, r.center());
  }
};

TEST_F(GeometryTest, ColumnWidthsFollowTheGroupsAndBlocks) {
  // With 16 bytes per row the grid has 51 columns. Column 0 is the offset and column 1 is 6 pixels
  // wide. Columns 2..33 hold two hex digits per byte, column 34 is the gap, and columns 35..50
  // hold one character per byte.
  Load(100);
  const int w = Editor->CharWidth();
  ASSERT_GT(w, 0);
  EXPECT_EQ(Editor->ColCount(), 51);
  EXPECT_EQ(Editor->ColWidths(1), 6);
  // With 2 bytes per column, the low digit closing each column gets an extra character width.
  // Column 5, the low digit of byte 1, satisfies 5 % 4 == 1 and is 2w wide.
  for (int c = 2; c <= 32; ++c) EXPECT_EQ(Editor->ColWidths(c), c % 4 == 1 ? 2 * w : w) << "hex column " << c;
  EXPECT_EQ(Editor->ColWidths(33), 2 * w);
  EXPECT_EQ(Editor->ColWidths(34), w);
  for (int c = 35; c <= 49; ++c) EXPECT_EQ(Editor->ColWidths(c), w + 1) << "character column " << c;
  EXPECT_EQ(Editor->ColWidths(50), 2 * w + 1);

  Editor->SetBytesPerBlock(4);
  for (int c = 2; c <= 32; ++c) {
    // Blocks of 4 bytes add another w after each block. Column 9, the low digit of byte 3, matches
    // both c % 4 and c % 8 and is 3w wide.
    const int expected = w + (c % 4 == 1 ? w : 0) + (c % 8 == 1 ? w : 0);
    EXPECT_EQ(Editor->ColWidths(c), expected) << "hex column " << c;
  }
  // In the character field, every fourth character ends a block and gets an extra w. For i = 3
  // that is column 38.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(Editor->ColWidths(35 + i), w + 1 + (i % 4 == 3 ? w : 0)) << i;
  Editor->SetSeparateBlocksInCharField(false);
  Editor->UpdateColumnWidths();
  EXPECT_EQ(Editor->ColWidths(38), w + 1);
}

// An empty editor still has 3 rows. 32 bytes fill two data rows below the two leading rows, giving
// 4. In insert mode the append point at offset 32 opens a fifth row. 33 bytes need that row
// anyway, so the mode no longer changes the count.
TEST_F(GeometryTest, RowCountLeavesRoomForTheAppendPointInInsertMode) {
  EXPECT_EQ(Editor->RowCount(), 3);
  Load(32);
  EXPECT_EQ(Editor->RowCount(), 4);
  Editor->SetInsertMode(true);
  EXPECT_EQ(Editor->RowCount(), 5);
  Load(33);
  EXPECT_EQ(Editor->RowCount(), 5);
  Editor->SetInsertMode(false);
  EXPECT_EQ(Editor->RowCount(), 5);
}

TEST_F(GeometryTest, CellsAndPositionsMapBothWays) {
  Load(64);
  struct Case {
    bool unicode;
    int pos;
    bool inChar;
    int col, row;
  };
  // Data rows start at row 2. Byte 17 is the second byte of row 3, so its high digit is at column
  // 2 + 2 * 1 = 4 and its character at 35 + 1 = 36. In Unicode mode one character column covers a
  // 2-byte unit, so bytes 2 and 18 both land on column 36.
  const Case cases[] = {
      {false, 0, false, 2, 2},   {false, 0, true, 35, 2},  {false, 17, false, 4, 3}, {false, 17, true, 36, 3},
      {false, 31, false, 32, 3}, {false, 31, true, 50, 3}, {true, 0, true, 35, 2},   {true, 2, true, 36, 2},
      {true, 18, true, 36, 3},   {true, 30, false, 30, 3},
  };
  for (const Case& c : cases) {
    Editor->SetUnicodeChars(c.unicode);
    int col = 0, row = 0;
    Editor->GetCellAtPos(c.pos, c.inChar, col, row);
    EXPECT_EQ(col, c.col) << c.pos << (c.inChar ? " char" : " hex") << (c.unicode ? " unicode" : "");
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(Editor->GetPosAtCell(col, row), c.pos);
    // GetCellAtPos also records the field the position was asked for.
    EXPECT_EQ(Editor->CaretInCharFieldRaw(), c.inChar);
    // The low digit of a byte maps to the same byte.
    if (!c.inChar) {
      EXPECT_EQ(Editor->GetPosAtCell(col + 1, row), c.pos);
    }
  }
  Editor->SetUnicodeChars(false);
  EXPECT_EQ(Editor->GetOtherFieldCol(5), 36);  // low digit of byte 1 -> its character
  EXPECT_EQ(Editor->GetOtherFieldCol(36), 4);  // character of byte 1 -> its high digit
  Editor->SetUnicodeChars(true);
  EXPECT_EQ(Editor->GetOtherFieldCol(7), 36);  // digits of bytes 0..3 hold unit 1 from col 6
  EXPECT_EQ(Editor->GetOtherFieldCol(36), 6);
}

TEST_F(GeometryTest, CaretMovesBetweenTheFields) {
  Load(64);
  // Column 9 of row 3 is the low digit of byte 16 + 3 = 19. Its character is column 35 + 3 = 38,
  // and coming back to the hex field lands on the high digit, column 8.
  Editor->MoveColRow(9, 3, true, true);  // low digit of byte 19
  EXPECT_FALSE(Editor->CaretInCharField());
  Editor->SetCaretInCharField(true);
  EXPECT_EQ(Editor->Col(), 38);
  EXPECT_EQ(Editor->CaretPosition(), 19);
  Editor->SetCaretInCharField(false);
  EXPECT_EQ(Editor->Col(), 8);
}

TEST_F(GeometryTest, CellCheckKeepsTheCaretOnData) {
  Load(20);
  // Overwrite mode: past the end lands on the last byte, in the same field.
  Editor->MoveColRow(20, 3, true, true);
  EXPECT_EQ(Editor->CaretPosition(), 19);
  Editor->MoveColRow(45, 3, true, true);
  EXPECT_EQ(Editor->CaretPosition(), 19);
  EXPECT_TRUE(Editor->CaretInCharField());
  // Insert mode: the append point's high digit and character are allowed, its low digit not.
  Editor->SetInsertMode(true);
  // Column 10 of row 3 is the high digit of byte 20, which is the append point.
  Editor->MoveColRow(10, 3, true, true);
  EXPECT_EQ(Editor->CaretPosition(), 20);
  EXPECT_EQ(Editor->Col(), 10);
  Editor->MoveColRow(39, 3, true, true);
  EXPECT_EQ(Editor->CaretPosition(), 20);
  Editor->MoveColRow(2, 2, true, true);
  // The low digit of the append point, column 11, is refused and lands on its high digit, column
  // 10.
  Editor->MoveColRow(11, 3, true, true);
  EXPECT_EQ(Editor->Col(), 10);
  // The gap between the fields never holds the caret.
  Editor->MoveColRow(2, 2, true, true);
  // Moving to the gap column 34 is refused, and the caret stays at column 2, where it was.
  Editor->MoveColRow(34, 2, true, true);
  EXPECT_EQ(Editor->Col(), 2);
}

TEST_F(GeometryTest, ClickOnTheFieldGapLandsOnTheLastHexDigit) {
  Load(64);
  // A click on the gap, column 34, lands on the last hex digit of the row, column 33.
  ClickCell(34, 3);
  EXPECT_EQ(Editor->Col(), 33);
  EXPECT_EQ(Editor->Row(), 3);
}

TEST_F(GeometryTest, EmptyBufferOnlyTakesTheFirstCells) {
  ASSERT_EQ(Editor->DataSize(), 0);
  // With no data, the character column 35 is accepted and a later move to hex column 4 is refused.
  // Even so, CaretInCharField reports false.
  Editor->MoveColRow(35, 2, true, true);
  EXPECT_EQ(Editor->Col(), 35);
  Editor->MoveColRow(4, 2, true, true);
  EXPECT_EQ(Editor->Col(), 35);
  EXPECT_FALSE(Editor->CaretInCharField());  // an empty buffer has no field
}

TEST_F(GeometryTest, LayoutSettersRefuseInvalidValuesAndChangeNothing) {
  Load(64);
  struct Case {
    std::function<void()> set;
    QString message;
  };
  // MessageOf returns the message of the EKorHexEditor thrown, or "no exception". For 64 bytes the
  // selection ends must lie in 0..63, and -2 is refused for SelEnd while -1 clears the selection.
  const Case cases[] = {
      {[&] { Editor->SetBytesPerRow(0); }, msgInvalidBytesPerLine},
      {[&] { Editor->SetBytesPerRow(257); }, msgInvalidBytesPerLine},
      {[&] { Editor->SetBytesPerColumn(0); }, msgInvalidBytesPerColumn},
      {[&] { Editor->SetBytesPerColumn(300); }, msgInvalidBytesPerColumn},
      {[&] { Editor->SetBytesPerUnit(3); }, "Invalid bytes per unit value 3, allowed: 1,2,4,8"},
      {[&] { Editor->SetBytesPerUnit(16); }, "Invalid bytes per unit value 16, allowed: 1,2,4,8"},
      {[&] { Editor->SetSelStart(64); }, msgInvalidSelStart},
      {[&] { Editor->SetSelStart(-1); }, msgInvalidSelStart},
      {[&] { Editor->SetSelEnd(-2); }, msgInvalidSelEnd},
      {[&] { Editor->SetSelEnd(64); }, msgInvalidSelEnd},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf<EKorHexEditor>(c.set), c.message);
    // After each refusal the defaults are unchanged: 16 bytes per row, 2 per column, 1 per unit,
    // and 51 columns.
    EXPECT_EQ(Editor->BytesPerRow(), 16);
    EXPECT_EQ(Editor->BytesPerColumn(), 2);
    EXPECT_EQ(Editor->BytesPerUnit(), 1);
    EXPECT_EQ(Editor->ColCount(), 51);
  }
  Editor->SetBytesPerRow(256);
  // 256 bytes per row is the largest value accepted. It gives 2 digit columns and 1 character
  // column per byte, plus 3 columns: 771.
  EXPECT_EQ(Editor->ColCount(), 3 * 256 + 3);
}

TEST_F(GeometryTest, UnicodeModeChecksInOrderAndSetsTheUnit) {
  Load(7);
  Editor->SetBytesPerRow(15);
  Editor->SetBytesPerColumn(3);
  // Switching Unicode on checks in order: the odd row length 15 first, then the column size 3,
  // then the odd data size of 7 bytes. Each failure leaves Unicode off.
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->SetUnicodeChars(true); }), msgInvalidBytesPerLine);
  Editor->SetBytesPerRow(16);
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->SetUnicodeChars(true); }), msgInvalidBytesPerColumn);
  Editor->SetBytesPerColumn(2);
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->SetUnicodeChars(true); }), msgOddUnicode);
  EXPECT_FALSE(Editor->UnicodeChars());

  Load(8);
  Editor->SetTranslation(tkMac);
  // Switching Unicode on resets the translation to tkAsIs and the unit to 2 bytes. That gives 32
  // digit columns, 8 character columns (one per unit) and 3 more, 43 in all.
  Editor->SetUnicodeChars(true);
  EXPECT_EQ(Editor->Translation(), tkAsIs);
  EXPECT_EQ(Editor->BytesPerUnit(), 2);
  EXPECT_EQ(Editor->ColCount(), 2 * 16 + 8 + 3);
  // While Unicode is on, an odd row length, a unit other than 2 and any translation change are all
  // refused.
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->SetBytesPerRow(15); }), msgInvalidBytesPerLine);
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->SetBytesPerUnit(4); }), msgUnitInUnicode);
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->SetBytesPerUnit(2); }), "no exception");
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->SetTranslation(tkDos8); }), msgTranslationInUnicode);
  Editor->SetUnicodeChars(false);
  EXPECT_EQ(Editor->BytesPerUnit(), 1);
  EXPECT_EQ(Editor->ColCount(), 51);
}

TEST_F(GeometryTest, SeekClampsToTheData) {
  // Seeking in an empty editor returns -1.
  EXPECT_EQ(Editor->Seek(5, 0), -1);
  Load(10);
  // Origin 0 counts from the start and clamps to the last byte, 9, moving the caret there. Origin
  // 1 counts from the caret: 9 - 3 = 6. Origin 2 counts back from the last byte: 9 - 1 = 8, with
  // -100 clamped to 0. The unknown origin 7 returns 8, where the previous seek left the caret.
  EXPECT_EQ(Editor->Seek(1000, 0), 9);
  EXPECT_EQ(Editor->CaretPosition(), 9);
  EXPECT_EQ(Editor->Seek(-3, 1), 6);
  EXPECT_EQ(Editor->Seek(-100, 2), 0);
  EXPECT_EQ(Editor->Seek(-1, 2), 8);
  EXPECT_EQ(Editor->Seek(0, 7), 8);
}

TEST_F(GeometryTest, SelEndSelectsFromTheCaretAndMinusOneClears) {
  Load(10);
  // SetSelStart moves the caret to byte 2, and SetSelEnd selects from there to byte 5.
  Editor->SetSelStart(2);
  Editor->SetSelEnd(5);
  EXPECT_EQ(Editor->SelectionStart(), 2);
  EXPECT_EQ(Editor->SelectionEnd(), 5);
  EXPECT_EQ(Editor->SelStart(), 2);
  EXPECT_EQ(Editor->SelEnd(), 5);
  EXPECT_EQ(Editor->CaretPosition(), 2);
  Editor->SetSelEnd(-1);
  EXPECT_EQ(Editor->SelectionLength(), 0);
}

TEST_F(GeometryTest, BytesPerRowChangeKeepsTheCaretOnItsDigit) {
  Load(64);
  int col, row;
  // With 4 bytes per row, byte 5 is the second byte of its row. It sits in row 2 + 5 / 4 = 3, with
  // its low digit at column 2 + 2 + 1 = 5. The grid becomes 3 * 4 + 3 = 15 columns and 64 / 4 + 2
  // = 18 rows.
  Editor->GetCellAtPos(5, false, col, row);
  Editor->MoveColRow(col + 1, row, true, true);  // low digit of byte 5
  Editor->SetBytesPerRow(4);
  EXPECT_EQ(Editor->CaretPosition(), 5);
  EXPECT_EQ(Editor->Row(), 3);
  EXPECT_EQ(Editor->Col(), 2 + 2 * 1 + 1);
  EXPECT_EQ(Editor->ColCount(), 15);
  EXPECT_EQ(Editor->RowCount(), 18);
}

// The character field halves its columns in Unicode mode: the caret keeps its byte (the unit
// holding it) rather than a column that may lie past the data.
TEST_F(GeometryTest, UnicodeSwitchKeepsTheCaretOnItsByte) {
  Load(8);
  Editor->SetReadOnlyView(false);
  // With 14 bytes per row, all 8 bytes fit in one row. Byte 7 shares a unit with byte 6, so the
  // caret moves to byte 6 while keeping the character field and the 2..5 selection.
  Editor->SetBytesPerRow(14);
  Editor->MoveCaretToPos(7, true);
  Editor->SetSelection(2, 5);
  Editor->SetUnicodeChars(true);
  EXPECT_EQ(Editor->CaretPosition(), 6) << "the unit of byte 7";
  EXPECT_TRUE(Editor->CaretInCharField());
  EXPECT_EQ(Editor->SelectionStart(), 2);
  EXPECT_EQ(Editor->SelectionEnd(), 5);
  // A key typed in the character field writes the character to byte 6.
  QTest::keyClick(Editor.get(), Qt::Key_Z);  // typing there works
  EXPECT_EQ(Editor->ByteAt(6), 'z');
  Editor->SetUnicodeChars(false);
  EXPECT_EQ(Editor->CaretPosition(), 6);

  Editor->MoveCaretToPos(5, false);
  // The hex field keeps its columns in Unicode mode, so the low digit of byte 5 stays at column 2
  // + 10 + 1 = 13.
  QTest::keyClick(Editor.get(), Qt::Key_Right);  // the low digit of byte 5
  Editor->SetUnicodeChars(true);
  EXPECT_EQ(Editor->CaretPosition(), 5);
  EXPECT_EQ(Editor->Col(), 2 + 2 * 5 + 1);
}

TEST_F(GeometryTest, OffsetColumnWidthFollowsTheFormatAndTheHandler) {
  Load(1'000'000);
  const int w = Editor->CharWidth();
  EXPECT_EQ(Editor->OffsetFormat(), "-!10:0x|");
  // The last row of 1,000,000 bytes starts at 999,984, shown as the 7 characters "0xF4230". The
  // column is measured as OffsetCharCount, 8 here, times the character width plus 21.
  EXPECT_EQ(Editor->FormatOffset(999'984), "0xF4230");
  EXPECT_EQ(Editor->OffsetCharCount(), 8);
  EXPECT_EQ(Editor->ColWidths(0), 8 * w + 21);
  Editor->SetOffsetFormat("a:|");
  EXPECT_EQ(Editor->OffsetCharCount(), 7);
  EXPECT_EQ(Editor->ColWidths(0), 7 * w + 21);
  Editor->SetOffsetFormat("0!8:o|");
  EXPECT_EQ(Editor->FormatOffset(0), "o");
  EXPECT_EQ(Editor->FormatOffset(16), "o20");
  // A refused format leaves the previous one in place.
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->SetOffsetFormat("10|"); }), "Missing char in offset format: :");
  EXPECT_EQ(Editor->OffsetFormat(), "0!8:o|");
  // Once a handler supplies the text, its 3 characters give a count of 4, and a gutter width of 50
  // overrides the measured width.
  Editor->OnGetOffsetText = [](TCustomKorHexEditor*, int64_t, QString& text) { text = "ABC"; };
  Editor->UpdateColumnWidths();
  EXPECT_EQ(Editor->OffsetCharCount(), 4);
  EXPECT_EQ(Editor->ColWidths(0), 4 * w + 21);
  Editor->SetGutterWidth(50);
  EXPECT_EQ(Editor->ColWidths(0), 50);
}

// The append row of insert mode comes and goes with every setting that changes the effective
// insert mode, and the offset column is measured again for the new last row: 256 bytes end
// on row "0xF0", their append point on row "0x100".
TEST_F(GeometryTest, OffsetColumnAndAppendRowFollowEveryChangeOfTheInsertMode) {
  Load(256);
  Editor->SetReadOnlyView(false);
  const int w = Editor->CharWidth();
  // With the append row there are 19 rows, and the last data row starts at (19 - 3) * 16 = 256,
  // "0x100". Without it there are 18 rows, and the last starts at 240, "0xF0". The count is the
  // text length plus one: 5 or 6.
  auto expectLastRow = [&](const QString& offset, const char* step) {
    const int rows = offset == "0x100" ? 19 : 18;
    EXPECT_EQ(Editor->RowCount(), rows) << step;
    EXPECT_EQ(Editor->FormatOffset(uint32_t((rows - 3) * 16)), offset) << step;
    EXPECT_EQ(Editor->OffsetCharCount(), offset.size() + 1) << step;
    EXPECT_EQ(Editor->ColWidths(0), (offset.size() + 1) * w + 21) << step;
  };
  expectLastRow("0xF0", "overwrite mode");
  // The Insert key toggles insert mode. Ctrl+End then reaches the append point at 256, and
  // toggling back moves the caret off it, to 255.
  QTest::keyClick(Editor.get(), Qt::Key_Insert);
  expectLastRow("0x100", "Insert key");
  QTest::keyClick(Editor.get(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Editor->CaretPosition(), 256);
  QTest::keyClick(Editor.get(), Qt::Key_Insert);
  expectLastRow("0xF0", "Insert key again");
  EXPECT_EQ(Editor->CaretPosition(), 255) << "off the append point";

  // ReadOnlyView and AllowInsertMode off hide the append row without clearing insert mode, which
  // returns once both are lifted. NoSizeChange on also ends insert mode, and turning it off does
  // not bring it back, so insert mode has to be switched on again.
  struct Step {
    const char* name;
    std::function<void()> apply;
    const char* lastRow;
  } steps[] = {
      {"InsertMode on", [&] { Editor->SetInsertMode(true); }, "0x100"},
      {"ReadOnlyView on", [&] { Editor->SetReadOnlyView(true); }, "0xF0"},
      {"AllowInsertMode off, masked", [&] { Editor->SetAllowInsertMode(false); }, "0xF0"},
      {"ReadOnlyView off", [&] { Editor->SetReadOnlyView(false); }, "0xF0"},
      {"AllowInsertMode on", [&] { Editor->SetAllowInsertMode(true); }, "0x100"},
      {"NoSizeChange on", [&] { Editor->SetNoSizeChange(true); }, "0xF0"},
      {"NoSizeChange off", [&] { Editor->SetNoSizeChange(false); }, "0xF0"},
      {"InsertMode on again", [&] { Editor->SetInsertMode(true); }, "0x100"},
      {"AllowInsertMode off", [&] { Editor->SetAllowInsertMode(false); }, "0xF0"},
  };
  for (const Step& step : steps) {
    step.apply();
    expectLastRow(step.lastRow, step.name);
  }

  // An insertion that adds a row, and a digit, measures the column too.
  Editor->SetAllowInsertMode(true);
  // With insert mode back on, 258 bytes put both the last byte and the append point in the row at
  // 0x100: 17 data rows plus 2, and a count of 5 + 1.
  Editor->AppendBuffer("ab", 2, {}, false);
  EXPECT_EQ(Editor->RowCount(), 19);
  EXPECT_EQ(Editor->OffsetCharCount(), 6);
}

TEST_F(GeometryTest, RulerRowShowsOnlyWhenAsked) {
  Load(16);
  // Row 0 holds the ruler and has no height until it is shown. It then takes the character height
  // plus 3, and row 1 stays at 0.
  EXPECT_EQ(Editor->RowHeights(0), 0);
  Editor->SetShowRuler(true);
  EXPECT_EQ(Editor->RowHeights(0), Editor->CharHeight() + 3);
  EXPECT_EQ(Editor->DefaultRowHeight(), Editor->CharHeight());
  EXPECT_EQ(Editor->RowHeights(1), 0);
}

TEST_F(GeometryTest, MaskCharIsStoredOnlyWhenItIsNotTheDot) {
  // The default dot is not written. '*' is written as its integer code.
  QJsonObject stored = WriteStoredLayout(Editor.get());
  EXPECT_FALSE(stored.contains("MaskChar_AsInteger"));
  Editor->SetMaskChar('*');
  stored = WriteStoredLayout(Editor.get());
  EXPECT_EQ(stored.value("MaskChar_AsInteger").toInt(), '*');

  TKorHexEditorEx other;
  // The same editor is read again and again, and each read without a usable value gives the dot
  // back, not the '*' set before. That covers a non-number integer field and a MaskChar string
  // longer than one character.
  ReadStoredLayout(&other, QJsonObject{{"MaskChar_AsInteger", 42}});
  EXPECT_EQ(other.MaskChar(), '*');
  ReadStoredLayout(&other, QJsonObject{{"MaskChar_AsInteger", "junk"}});
  EXPECT_EQ(other.MaskChar(), '.');
  ReadStoredLayout(&other, QJsonObject{{"MaskChar", "#"}});
  EXPECT_EQ(other.MaskChar(), '#');
  ReadStoredLayout(&other, QJsonObject{{"MaskChar", "ab"}});
  EXPECT_EQ(other.MaskChar(), '.');
}
