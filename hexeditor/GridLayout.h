#pragma once
// TKorHGridLayout: the layout of the editor's grid as a value. It holds the layout settings
// and answers every formula that maps columns, rows, positions and fields, and the column
// widths for a character width. It knows no widget; the control owns one and applies what
// it answers to the grid.
//
// Columns: 0 offset gutter, 1 narrow gap, 2 .. HexColumnCount + 1 the hex field (two digits
// per byte, the high-order digit on even columns), HexColumnCount + 2 the gap between the
// fields, then one character column per byte (per 16-bit unit in Unicode mode).
// Rows: 0 ruler, 1 spacer, 2 .. the data rows, BytesPerRow bytes each.

#include <cstdint>

#include "hexeditor/OffsetFormat.h"

namespace vexa {

// A data cell's byte position and the field the cell belongs to.
struct TKorHCellPos {
  int32_t Pos = 0;
  bool InCharField = false;
  friend bool operator==(const TKorHCellPos&, const TKorHCellPos&) = default;
};

// A cell by column and row.
struct TKorHCell {
  int Col = 0;
  int Row = 0;
  friend bool operator==(const TKorHCell&, const TKorHCell&) = default;
};

class TKorHGridLayout {
public:
  static constexpr int GutterCol = 0;
  static constexpr int FirstHexCol = 2;
  static constexpr int RulerRow = 0;
  static constexpr int FirstDataRow = 2;
  static constexpr int FixedCols = 2;
  static constexpr int FixedRows = 2;
  static constexpr int GapColWidth = 6;

  // ---- settings: the validating setters raise EKorHexEditor and change nothing on a refused
  // value; all of them answer whether the value changed.
  int BytesPerRow() const { return FBytesPerRow; }
  // 1 .. 256, even in Unicode mode (checked before the equality test).
  bool SetBytesPerRow(int Value);
  int BytesPerColumn() const { return FBytesPerColumn; }
  // 1 .. 256, even in Unicode mode (checked before the equality test).
  bool SetBytesPerColumn(int Value);
  int BytesPerUnit() const { return FBytesPerUnit; }
  // 1, 2, 4 or 8; exactly 2 in Unicode mode (the equality test first).
  bool SetBytesPerUnit(int Value);
  // Values above 1 add a gap after each block of that many bytes.
  int BytesPerBlock() const { return FBytesPerBlock; }
  bool SetBytesPerBlock(int Value);
  bool SeparateBlocksInCharField() const { return FSeparateBlocksInCharField; }
  bool SetSeparateBlocksInCharField(bool Value);
  bool UnicodeChars() const { return FUnicodeChars; }
  // Switching on needs an even row length, an even column group and an even DataSize,
  // checked in that order. The caller sets BytesPerUnit to follow.
  bool SetUnicodeChars(bool Value, int64_t DataSize);
  bool ShowRuler() const { return FShowRuler; }
  bool SetShowRuler(bool Value);
  // Whether the grid keeps a row for the append point when the data fills its last row
  // (the effective insert mode).
  bool InsertModeRow() const { return FInsertModeRow; }
  bool SetInsertModeRow(bool Value);

  // The settings offsets and ruler labels read.
  TKorHLayoutValues Values() const { return {FBytesPerRow, FBytesPerColumn, FBytesPerUnit, FUnicodeChars}; }

  // ---- columns
  int HexColumnCount() const { return 2 * FBytesPerRow; }
  int LastHexCol() const { return HexColumnCount() + 1; }
  // The gap between the fields, which never holds the caret.
  int SeparatorCol() const { return HexColumnCount() + 2; }
  int FirstCharCol() const { return HexColumnCount() + 3; }
  int CharColumnCount() const { return FUnicodeChars ? FBytesPerRow / 2 : FBytesPerRow; }
  int ColCount() const { return FirstCharCol() + CharColumnCount(); }
  int LastCol() const { return ColCount() - 1; }
  // Hex digits per character cell: two per byte, four per 16-bit unit.
  int DigitsPerChar() const { return FUnicodeChars ? 4 : 2; }
  // Bytes per character cell.
  int BytesPerChar() const { return FUnicodeChars ? 2 : 1; }
  int NibbleGroupWidth() const { return 2 * FBytesPerColumn; }

  bool IsCharCol(int ACol) const { return ACol > SeparatorCol(); }
  bool IsHexCol(int ACol) const { return ACol >= FirstHexCol && ACol <= LastHexCol(); }
  // The digit slot of a hex column: the first (high-order, even column) or the second.
  bool IsHighDigitCol(int ACol) const { return (ACol - FirstHexCol) % 2 == 0; }
  // Hex columns alternate their colour by column group; true for the first, third … group.
  bool IsOddGroupCol(int ACol) const { return ((ACol - FirstHexCol) / NibbleGroupWidth()) % 2 == 0; }
  // The last column of each field, whose background ends with its text.
  bool IsFieldEndCol(int ACol) const { return ACol == LastHexCol() || ACol == LastCol(); }

  // ---- mapping
  // The position of a data cell and its field; a negative result and a result beyond 2^31 - 1
  // are clamped.
  TKorHCellPos PosAtCell(int ACol, int ARow) const;
  // The cell of a position in a field: (2, 2) for a negative one; the high-order digit in
  // the hex field.
  TKorHCell CellAtPos(int32_t Pos, bool InCharField) const;
  // The column of the same byte in the other field.
  int OtherFieldCol(int ACol) const;
  // The index in its row of the first byte a data column shows.
  int64_t ByteInRow(int ACol) const {
    return IsCharCol(ACol) ? int64_t(ACol - FirstCharCol()) * BytesPerChar() : (ACol - FirstHexCol) / 2;
  }
  int RowOfPos(int32_t Pos) const { return Pos / FBytesPerRow + FirstDataRow; }
  int64_t RowStart(int ARow) const { return int64_t(ARow - FirstDataRow) * FBytesPerRow; }
  // Rows for a document of DataSize bytes: 3 when empty, else the fixed rows plus one per
  // started row, plus the append point's row when the data fills its last row in insert mode.
  int64_t RowCount(int64_t DataSize) const;

  // ---- sizes
  // The width of a column other than the gutter for a character width and ruler unit.
  int ColWidth(int ACol, int CharWidth, int RulerUnit) const;
  int RulerHeight(int CharHeight) const { return FShowRuler ? CharHeight + 3 : 0; }

private:
  int FBytesPerRow = 16;
  int FBytesPerColumn = 2;
  int FBytesPerUnit = 1;
  int FBytesPerBlock = -1;
  bool FSeparateBlocksInCharField = true;
  bool FUnicodeChars = false;
  bool FShowRuler = false;
  bool FInsertModeRow = false;
};

}  // namespace vexa
