// Applying the grid layout (GridLayout.h) to the grid, position mapping with the caret's
// field, the cell check and the layout setters.

#include <QFontMetrics>
#include <algorithm>

#include "hexeditor/KorHexEditor.h"
#include "platform/ScopeExit.h"

namespace vexa {

// ---- position mapping -----------------------------------------------------------------------

int32_t TCustomKorHexEditor::GetPosAtCell(int ACol, int ARow) {
  // Also stores the cell's field in FCaretInCharField, even for a cell that is not the caret's;
  // SelectCell reads the flag straight after this call.
  const TKorHCellPos at = FLayout.PosAtCell(ACol, ARow);
  FCaretInCharField = at.InCharField;
  return at.Pos;
}

void TCustomKorHexEditor::GetCellAtPos(int32_t Pos, bool InCharField, int& ACol, int& ARow) const {
  const TKorHCell cell = FLayout.CellAtPos(Pos, InCharField);
  ACol = cell.Col;
  ARow = cell.Row;
}

// An empty document counts as the hex field whatever the column is; otherwise the cached flag is
// refreshed from the caret's column.
bool TCustomKorHexEditor::CaretInCharField() {
  if (DataSize() == 0) return false;
  FCaretInCharField = FLayout.IsCharCol(Col());
  return FCaretInCharField;
}

void TCustomKorHexEditor::SetCaretInCharField(bool value) {
  // The row is kept and the caret moves to the same byte's column in the other field.
  if (DataSize() == 0 || value == CaretInCharField()) return;
  MoveColRow(GetOtherFieldCol(Col()), Row(), true, true);
}

int32_t TCustomKorHexEditor::CaretPosition() { return GetPosAtCell(Col(), Row()); }

int32_t TCustomKorHexEditor::ClampedCaretPosition() {
  // The append point maps to the last byte; on empty data max(0, -1) makes the range 0..0.
  return std::clamp(CaretPosition(), 0, std::max(0, DataSize() - 1));
}

void TCustomKorHexEditor::MoveCaretToPos(int32_t Pos, bool InCharField) {
  int c, r;
  GetCellAtPos(Pos, InCharField, c, r);
  MoveColRow(c, r, true, true);
}

// Origin 0 counts from the start, 1 from the caret, 2 from the last byte, and any other value
// stays at the caret. With 100 bytes, Seek(-5, 2) gives 94 and Seek(200, 0) gives 99; an empty
// document answers -1 and moves nothing.
int32_t TCustomKorHexEditor::Seek(int32_t Offset, int Origin) {
  if (DataSize() == 0) return -1;
  int64_t target;
  switch (Origin) {
    case 0: target = Offset; break;
    case 1: target = int64_t(ClampedCaretPosition()) + Offset; break;
    case 2: target = int64_t(DataSize()) - 1 + Offset; break;
    default: target = ClampedCaretPosition(); break;
  }
  const int32_t pos = static_cast<int32_t>(std::clamp<int64_t>(target, 0, DataSize() - 1));
  SetSelStart(pos);
  return pos;
}

// ---- layout ---------------------------------------------------------------------------------

void TCustomKorHexEditor::UpdateGridSize() {
  // Change marks are cut back so that none lies past shrunken data.
  if (DataSize() < FChangedBytes.Size()) FChangedBytes.SetSize(DataSize());
  // The append row must be known before RowCount, which counts it.
  FLayout.SetInsertModeRow(InsertMode());
  // In 64 bits: a document of MaxDataSize bytes at one byte per row has nearly 2^31 rows.
  SetRowCount(static_cast<int>(FLayout.RowCount(DataSize())));
  SetColCount(FLayout.ColCount());
  SetFixedCols(TKorHGridLayout::FixedCols);
  SetFixedRows(TKorHGridLayout::FixedRows);
  UpdateColumnWidths();
}

void TCustomKorHexEditor::UpdateColumnWidths() {
  const QFontMetrics metrics(FFont->ToQFont());
  // The advance of "w" serves as the width of every character slot.
  FCharWidth = metrics.horizontalAdvance(QStringLiteral("w"));
  UpdateOffsetColumn();
  const int unit = RulerUnit();
  for (int c = 1; c < ColCount(); ++c) SetColWidths(c, FLayout.ColWidth(c, FCharWidth, unit));

  FCharHeight = metrics.height() + 2;
  SetDefaultRowHeight(FCharHeight);
  // The spacer row is given no height, and the ruler row gets none while the ruler is hidden.
  SetRowHeights(1, 0);
  SetRowHeights(0, FLayout.RulerHeight(FCharHeight));
  // New widths move the cells, so the caret is placed again.
  UpdateCaretPos();
}

// ---- the cell check -------------------------------------------------------------------------

bool TCustomKorHexEditor::SelectCell(int ACol, int ARow) {
  if (DataSize() == 0) {
    // An empty document has nothing to select: a selection left from before ends here.
    ResetSelection(false);
    // With no data, only column 2 (any row) or the first character column on row 2 can take the
    // caret.
    const bool accepted = ACol == 2 || (ARow == 2 && ACol == FLayout.FirstCharCol());
    if (accepted) PlaceCaretAt(ACol, ARow);
    return accepted;
  }
  const bool result = TCustomGrid::SelectCell(ACol, ARow);
  // The base grid's check runs first. The guard stops nested calls, since the caret moves below
  // lead back here, and the scope exit clears it on every return, an exception included.
  if (!result || FInSelectCell) return result;
  FInSelectCell = true;
  const TScopeExit reset([this] { FInSelectCell = false; });

  // Moving without Shift or a held left button drops the selection.
  if (!IsKeyDown(VK_SHIFT) && !IsMouseButtonDown(mbLeft)) ResetSelection(true);

  const int32_t pos = GetPosAtCell(ACol, ARow);
  // The field is copied now because later calls to GetPosAtCell overwrite it.
  const bool inCharField = FCaretInCharField;
  if (!AcceptsCaretAt(pos, ACol, inCharField)) {
    // A refused cell sends the caret to the append point in insert mode, else to the last byte, in
    // the same field.
    MoveCaretToPos(InsertMode() ? DataSize() : DataSize() - 1, inCharField);
    return false;
  }
  if (ACol == FLayout.SeparatorCol()) {
    // The separator never takes the caret. A click on it moves to the column left of it, never
    // below 2: at 16 bytes per row, from 34 to 33.
    if (IsMouseButtonDown(mbLeft)) MoveColRow(std::max(2, ACol - 1), ARow, true, true);
    return false;
  }

  const int oldCol = Col();
  const int oldRow = Row();
  // Repaints the old and new cells in both fields, the ruler cells when the column changes, and
  // the gutter cells when the row changes.
  if (ACol != oldCol || ARow != oldRow) {
    InvalidatePartnerCells(oldCol, oldRow);
    InvalidatePartnerCells(ACol, ARow);
    if (FLayout.ShowRuler() && ACol != oldCol) {
      InvalidateCell(oldCol, 0);
      InvalidateCell(ACol, 0);
    }
    if (ARow != oldRow) {
      InvalidateCell(0, oldRow);
      InvalidateCell(0, ARow);
    }
  }
  ExtendSelection(ACol, ARow);
  PlaceCaretAt(ACol, ARow);
  SelectionChanged();
  return true;
}

void TCustomKorHexEditor::InvalidatePartnerCells(int ACol, int ARow) {
  InvalidateCell(ACol, ARow);
  const int other = FLayout.OtherFieldCol(ACol);
  if (FLayout.IsCharCol(ACol)) {
    // A character cell covers DigitsPerChar hex columns: two, or four in Unicode mode.
    for (int i = 0; i < FLayout.DigitsPerChar(); ++i) InvalidateCell(other + i, ARow);
  } else {
    InvalidateCell(other, ARow);
  }
}

// ---- layout setters -------------------------------------------------------------------------

void TCustomKorHexEditor::SetBytesPerRow(int value) {
  // A copy of the old layout is kept, since the caret's byte and field must be read from the old
  // column numbers.
  const TKorHGridLayout before = FLayout;
  if (!FLayout.SetBytesPerRow(value)) return;
  FOffsetRuler.FollowBytesPerRow(value);
  const int32_t anchor = FSelectionAnchor, start = FSelectionStart, end = FSelectionEnd;
  const TKorHCaretPlace place = CaretPlace(before);
  FCaretInCharField = before.IsCharCol(Col());
  UpdateRulerTexts();
  UpdateGridSize();
  MoveCaretToPlace(place);
  // The selection is saved before the caret moves and put back afterwards, because the move passes
  // through the cell check, which can drop it.
  if (anchor >= 0) SetSelectionFields(anchor, start, end);
  viewport()->update();
}

TCustomKorHexEditor::TKorHCaretPlace TCustomKorHexEditor::CaretPlace(const TKorHGridLayout& Layout) const {
  const bool inChar = DataSize() > 0 && Layout.IsCharCol(Col());
  // Records whether the caret sits on a byte's second hex digit, so that it returns to the same
  // digit.
  const bool lowDigit = !inChar && DataSize() > 0 && !Layout.IsHighDigitCol(Col());
  return {Layout.PosAtCell(Col(), Row()).Pos, inChar, lowDigit};
}

void TCustomKorHexEditor::MoveCaretToPlace(const TKorHCaretPlace& Place) {
  // A place past the data goes to the last byte; on empty data that is -1, which CellAtPos maps to
  // (2, 2).
  const int32_t pos = Place.Pos >= DataSize() ? DataSize() - 1 : Place.Pos;
  int c, r;
  GetCellAtPos(pos, Place.InChar, c, r);
  // Steps from the high-order digit that CellAtPos gives to the low-order one.
  if (Place.LowDigit) ++c;
  MoveColRow(c, r, true, true);
}

void TCustomKorHexEditor::SetBytesPerColumn(int value) {
  if (!FLayout.SetBytesPerColumn(value)) return;
  FOffsetRuler.FollowBytesPerColumn(value);
  UpdateColumnWidths();
  UpdateRulerTexts();
  viewport()->update();
}

void TCustomKorHexEditor::SetBytesPerUnit(int value) {
  if (!FLayout.SetBytesPerUnit(value)) return;
  FOffsetRuler.FollowBytesPerUnit(value);
  UpdateColumnWidths();
  UpdateRulerTexts();
  // A selection that is not a whole number of units is dropped, e.g. 3 bytes with a unit of 2.
  if (SelectionLength() % value != 0) ResetSelection(false);
  viewport()->update();
}

void TCustomKorHexEditor::SetBytesPerBlock(int value) {
  if (!FLayout.SetBytesPerBlock(value)) return;
  UpdateColumnWidths();
  viewport()->update();
}

void TCustomKorHexEditor::SetSeparateBlocksInCharField(bool value) {
  if (!FLayout.SetSeparateBlocksInCharField(value)) return;
  // Widths change only when there are blocks to separate.
  if (value && FLayout.BytesPerBlock() > 1) UpdateColumnWidths();
  viewport()->update();
}

void TCustomKorHexEditor::SetShowRuler(bool value) {
  // While IsLoading() is true, the widths are recomputed even for an unchanged value.
  if (!FLayout.SetShowRuler(value) && !IsLoading()) return;
  UpdateColumnWidths();
  viewport()->update();
}

void TCustomKorHexEditor::SetUnicodeChars(bool value) {
  const TKorHGridLayout before = FLayout;
  // The layout checks, and may throw, before anything in the control changes. It switches first,
  // so the SetBytesPerUnit call below passes its Unicode rule of exactly 2.
  if (!FLayout.SetUnicodeChars(value, DataSize())) return;
  if (value) UnicodeModeSwitchingOn();
  // The character field changes its column count: the caret keeps its byte (the unit that
  // holds it), as a row length change does, instead of a column that may lie past the data.
  const TKorHCaretPlace place = CaretPlace(before);
  SetColCount(FLayout.ColCount());
  // The unit follows the mode: 2 in Unicode mode, 1 otherwise.
  SetBytesPerUnit(value ? 2 : 1);
  UpdateGridSize();
  UpdateRulerTexts();
  const int32_t anchor = FSelectionAnchor, start = FSelectionStart, end = FSelectionEnd;
  MoveCaretToPlace(place);
  if (anchor >= 0) SetSelectionFields(anchor, start, end);
  viewport()->update();
}

void TCustomKorHexEditor::SetUnicodeBigEndian(bool value) {
  if (value == FUnicodeBigEndian) return;
  FUnicodeBigEndian = value;
  // Byte order matters only while characters are shown as 16-bit units.
  if (FLayout.UnicodeChars()) viewport()->update();
}

void TCustomKorHexEditor::SetGutterWidth(int value) {
  if (!FOffsetRuler.SetGutterWidth(value)) return;
  UpdateOffsetColumn();
  viewport()->update();
}

void TCustomKorHexEditor::SetFont(TFont* value) {
  // The given font is assigned into the control's own font object; the pointer is not kept, and
  // null or the control's own font is ignored.
  if (value && value != FFont) FFont->Assign(*value);
}

}  // namespace vexa
