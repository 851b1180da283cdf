// The selection: its fields, setting and ending it, and SelStart / SelEnd.
//
// A selection is an anchor and an inclusive range start <= end, all -1 when there is none.
// It always covers whole units (BytesPerUnit) and never reaches past the data: the stored
// values are clamped to -1 .. DataSize - 1. The gesture that builds a selection by mouse or
// Shift (Selecting, SelectionOrigin) is extended by ExtendSelection, which the cell check
// (Geometry.cpp) runs for each accepted cell, and ended by ResetSelection.

#include <algorithm>

#include "hexeditor/KorHexEditor.h"
#include "hexeditor/Messages.h"

namespace vexa {

void TCustomKorHexEditor::SetSelectionFields(int32_t Anchor, int32_t Start, int32_t End) {
  const int32_t last = DataSize() - 1;
  auto clamp = [last](int32_t v) { return std::clamp(v, -1, std::max(-1, last)); };
  FSelectionAnchor = clamp(Anchor);
  FSelectionStart = clamp(Start);
  FSelectionEnd = clamp(End);
}

void TCustomKorHexEditor::InvalidateRows(int32_t FromPos, int32_t ToPos) {
  if (FromPos > ToPos) std::swap(FromPos, ToPos);
  const int first = FromPos / BytesPerRow() + 2;
  const int last = ToPos / BytesPerRow() + 2;
  const int top = TopRow();
  const int bottom = top + VisibleRowCount() + 1;
  for (int r = std::max(first, top); r <= std::min(last, bottom); ++r) InvalidateRow(r);
}

void TCustomKorHexEditor::SetSelection(int32_t Anchor, int32_t Other) {
  // Both ends cover whole units: the lower rounded down, the upper up to the unit's end.
  int32_t& lo = Anchor <= Other ? Anchor : Other;
  int32_t& hi = Anchor <= Other ? Other : Anchor;
  lo = lo / BytesPerUnit() * BytesPerUnit();
  hi = hi / BytesPerUnit() * BytesPerUnit() + BytesPerUnit() - 1;
  if (hi > DataSize() - 1) hi = DataSize() - 1;

  const int32_t oldStart = FSelectionStart;
  const int32_t oldEnd = FSelectionEnd;
  const bool hadSelection = FSelectionAnchor >= 0;
  SetSelectionFields(Anchor, std::min(Anchor, Other), std::max(Anchor, Other));
  if (!hadSelection) {
    InvalidateRows(FSelectionStart, FSelectionEnd);
  } else {
    InvalidateRows(oldStart, FSelectionStart);
    InvalidateRows(oldEnd, FSelectionEnd);
  }
  SelectionChanged();
}

void TCustomKorHexEditor::ResetSelection(bool Repaint) {
  FSelecting = false;
  const int32_t oldStart = FSelectionStart;
  const int32_t oldEnd = FSelectionEnd;
  const bool hadSelection = FSelectionAnchor >= 0;
  SetSelectionFields(-1, -1, -1);
  FSelectionOrigin = -1;
  if (Repaint && hadSelection) InvalidateRows(oldStart, oldEnd);
}

int32_t TCustomKorHexEditor::SelStart() const {
  if (FSelectionAnchor >= 0) return FSelectionAnchor;
  return FLayout.PosAtCell(Col(), Row()).Pos;
}

int32_t TCustomKorHexEditor::SelEnd() const {
  if (FSelectionAnchor < 0) return FLayout.PosAtCell(Col(), Row()).Pos;
  return FSelectionAnchor == FSelectionEnd ? FSelectionStart : FSelectionEnd;
}

void TCustomKorHexEditor::SetSelStart(int32_t Pos) {
  if (Pos < 0 || Pos >= DataSize()) throw EKorHexEditor(msgInvalidSelStart);
  ResetSelection(true);
  MoveCaretToPos(Pos, CaretInCharField());
}

void TCustomKorHexEditor::SetSelEnd(int32_t Pos) {
  if (Pos < -1 || Pos >= DataSize()) throw EKorHexEditor(msgInvalidSelEnd);
  ResetSelection(true);
  if (Pos >= 0) SetSelection(CaretPosition(), Pos);
}

// Selection extension for an accepted cell change: extends the selection while a gesture is
// running and ends it otherwise.
void TCustomKorHexEditor::ExtendSelection(int ACol, int ARow) {
  if (!FSelecting) {
    ResetSelection(true);
    return;
  }
  const int32_t current = FLayout.PosAtCell(Col(), Row()).Pos;
  int32_t target = FLayout.PosAtCell(ACol, ARow).Pos;
  if (FSelectionOrigin == -1) FSelectionOrigin = current;
  const int32_t unit = FLayout.BytesPerUnit();
  if (!InsertMode()) {
    int32_t& lo = FSelectionOrigin <= target ? FSelectionOrigin : target;
    int32_t& hi = FSelectionOrigin <= target ? target : FSelectionOrigin;
    lo = lo / unit * unit;
    hi = std::min(hi / unit * unit + unit - 1, DataSize() - 1);
    SetSelection(FSelectionOrigin, target);
    return;
  }
  FSelectionOrigin = FSelectionOrigin / unit * unit;
  target = target / unit * unit;
  if (FSelectionOrigin == target) {
    ResetSelection(true);
    FSelectionOrigin = target;
    FSelecting = true;
  } else if (FSelectionOrigin > target) {
    SetSelection(FSelectionOrigin - unit, target);
  } else {
    SetSelection(FSelectionOrigin, target - unit);
  }
}

}  // namespace vexa
