/*
 * Implements the layout value's validating setters, the mapping between cells and byte positions,
 * the row count and the column widths. The setters that check their value do so, and throw
 * EKorHexEditor, before storing, so a refused value leaves the layout unchanged. Every setter
 * answers whether the value changed, which lets the control skip relayout. Mapping and widths
 * depend only on the stored settings.
 */
#include "hexeditor/GridLayout.h"

#include <algorithm>

#include "hexeditor/KorHexEditorError.h"
#include "hexeditor/Messages.h"

namespace vexa {

namespace {

// Assigns Value to Field and answers whether it changed.
template <typename T>
bool Store(T& Field, T Value) {
  if (Field == Value) return false;
  Field = Value;
  return true;
}

}  // namespace

// ---- settings -----------------------------------------------------------------------------------

bool TKorHGridLayout::SetBytesPerRow(int Value) {
  // The even-length rule applies only while Unicode mode is on; 15 is accepted in byte mode.
  if (Value < 1 || Value > 256 || (FUnicodeChars && Value % 2 != 0)) throw EKorHexEditor(msgInvalidBytesPerLine);
  return Store(FBytesPerRow, Value);
}

bool TKorHGridLayout::SetBytesPerColumn(int Value) {
  if (Value < 1 || Value > 256 || (FUnicodeChars && Value % 2 != 0)) throw EKorHexEditor(msgInvalidBytesPerColumn);
  return Store(FBytesPerColumn, Value);
}

bool TKorHGridLayout::SetBytesPerUnit(int Value) {
  // Equality is tested first, so restating the current unit never throws.
  if (Value == FBytesPerUnit) return false;
  if (FUnicodeChars && Value != 2) throw EKorHexEditor(msgUnitInUnicode);
  if (Value != 1 && Value != 2 && Value != 4 && Value != 8) throw EKorHexEditor(Format(msgInvalidUnit, {Value}));
  FBytesPerUnit = Value;
  return true;
}

// Any value is stored; the width code treats 1 or less as no blocks.
bool TKorHGridLayout::SetBytesPerBlock(int Value) { return Store(FBytesPerBlock, Value); }

bool TKorHGridLayout::SetSeparateBlocksInCharField(bool Value) { return Store(FSeparateBlocksInCharField, Value); }

bool TKorHGridLayout::SetUnicodeChars(bool Value, int64_t DataSize) {
  if (Value == FUnicodeChars) return false;
  if (Value) {
    if (FBytesPerRow % 2 != 0) throw EKorHexEditor(msgInvalidBytesPerLine);
    if (FBytesPerColumn % 2 != 0) throw EKorHexEditor(msgInvalidBytesPerColumn);
    if (DataSize % 2 != 0) throw EKorHexEditor(msgOddUnicode);
  }
  FUnicodeChars = Value;
  return true;
}

bool TKorHGridLayout::SetShowRuler(bool Value) { return Store(FShowRuler, Value); }

bool TKorHGridLayout::SetInsertModeRow(bool Value) { return Store(FInsertModeRow, Value); }

// ---- mapping --------------------------------------------------------------------------------------

TKorHCellPos TKorHGridLayout::PosAtCell(int ACol, int ARow) const {
  const int64_t pos = RowStart(ARow) + ByteInRow(ACol);
  // Spacer rows yield negative positions, which are clamped: row 1, column 2 at 16 per row gives
  // -16, then 0.
  return {static_cast<int32_t>(std::clamp<int64_t>(pos, 0, INT32_MAX)), IsCharCol(ACol)};
}

TKorHCell TKorHGridLayout::CellAtPos(int32_t Pos, bool InCharField) const {
  if (Pos < 0) return {FirstHexCol, FirstDataRow};
  const int inRow = Pos % FBytesPerRow;
  // At 16 bytes per row, position 21 has inRow 5, so hex column 12 or character column 40, and row
  // 3.
  const int col = InCharField ? FirstCharCol() + inRow / BytesPerChar() : FirstHexCol + 2 * inRow;
  return {col, RowOfPos(Pos)};
}

int TKorHGridLayout::OtherFieldCol(int ACol) const {
  if (IsCharCol(ACol)) return FirstHexCol + DigitsPerChar() * (ACol - FirstCharCol());
  return FirstCharCol() + (ACol - FirstHexCol) / DigitsPerChar();
}

int64_t TKorHGridLayout::RowCount(int64_t DataSize) const {
  // An empty document keeps one data row for the caret.
  if (DataSize <= 0) return FixedRows + 1;
  int64_t rows = FixedRows + (DataSize + FBytesPerRow - 1) / FBytesPerRow;
  // For 32 bytes at 16 per row: 2 fixed plus 2 data rows, and a fifth row for the append point
  // when the insert-mode row is on.
  if (DataSize % FBytesPerRow == 0 && FInsertModeRow) ++rows;
  return rows;
}

// ---- sizes ----------------------------------------------------------------------------------------

int TKorHGridLayout::ColWidth(int ACol, int CharWidth, int RulerUnit) const {
  const int w = CharWidth;
  if (ACol < FirstHexCol) return GapColWidth;
  if (ACol == LastCol()) return 2 * w + 1;
  if (ACol == LastHexCol()) return 2 * w;
  if (ACol <= SeparatorCol()) {
    // A low-order digit that ends a column group or a block is followed by a gap.
    int width = w;
    // With 2 bytes per column group the width is 4, so columns 5, 9 and 13 end a group and get the
    // gap.
    if (ACol % NibbleGroupWidth() == 1) width += w;
    if (FBytesPerBlock > 1 && ACol % (int64_t(2) * FBytesPerBlock) == 1) width += w;  // any stored block size
    return width;
  }
  const int i = ACol - FirstCharCol();
  // When a ruler unit above 1 is in use outside Unicode mode, each unit's last character cell is
  // half a character wider.
  int width = (!FUnicodeChars && RulerUnit > 1 && i % RulerUnit == RulerUnit - 1) ? w * 3 / 2 + 1 : w + 1;
  if (FBytesPerBlock > 1 && FSeparateBlocksInCharField) {
    const int cellsPerBlock = FBytesPerBlock / BytesPerChar();
    if (cellsPerBlock > 0 && i % cellsPerBlock == cellsPerBlock - 1) width += w;
  }
  return width;
}

}  // namespace vexa
