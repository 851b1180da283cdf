// TCustomGrid's scrolling: the top-left cell, the visible counts, keeping a cell in view, the
// scroll bars (which move by whole rows and columns) and the wheel's step.

#include "platform/Grids.h"

#include <QApplication>
#include <QScrollBar>
#include <algorithm>

namespace vexa {

// When the fixed rows fill the whole viewport (room <= 0), any row up to the last may be the top
// row. Otherwise the axis supplies the start from which the rows through the last one fit in room.
// The result is never below FFixedRows, so the top row never falls among the fixed rows.
int TCustomGrid::MaxTopRow() const {
  const int room = ScrolledRoomY();
  if (room <= 0) return std::max(FFixedRows, RowCount() - 1);
  return std::max(FFixedRows, FVert.FirstFittingStart(FFixedRows, RowCount(), room));
}

int TCustomGrid::MaxLeftCol() const {
  const int room = ScrolledRoomX();
  if (room <= 0) return std::max(FFixedCols, ColCount() - 1);
  return std::max(FFixedCols, FHorz.FirstFittingStart(FFixedCols, ColCount(), room));
}

// Counts the rows from TopRow through the last fully visible one. CalcAxis sets that last row to
// TopRow - 1 when none fits, which gives 0. Example: TopRow 5 with row 12 last fully shown gives
// 8.
int TCustomGrid::VisibleRowCount() const {
  TGridAxisDrawInfo v;
  CalcAxis(FVert, FFixedRows, FTopLeft.Y, viewport()->height(), v);
  return std::max(0, v.LastFullVisibleCell - FTopLeft.Y + 1);
}

int TCustomGrid::VisibleColCount() const {
  TGridAxisDrawInfo h;
  CalcAxis(FHorz, FFixedCols, FTopLeft.X, viewport()->width(), h);
  return std::max(0, h.LastFullVisibleCell - FTopLeft.X + 1);
}

// Both coordinates are clamped first. An unchanged position returns early, so there is no repaint
// and no TopLeftChanged. The scroll bars are resynced before the repaint and the notification, so
// a handler sees bars that match.
void TCustomGrid::MoveTopLeft(int ALeft, int ATop) {
  ALeft = std::clamp(ALeft, FFixedCols, MaxLeftCol());
  ATop = std::clamp(ATop, FFixedRows, MaxTopRow());
  if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
  FTopLeft = {ALeft, ATop};
  UpdateScrollBars();
  InvalidateGrid();
  TopLeftChanged();
}

void TCustomGrid::SetTopRow(int value) { MoveTopLeft(FTopLeft.X, value); }
void TCustomGrid::SetLeftCol(int value) { MoveTopLeft(value, FTopLeft.Y); }

// Each axis moves only for an index among its scrolled cells. A cell before the first shown
// becomes the first. A cell past the last fully fitting one gets the start from which cells up to
// it fit. MoveTopLeft then clamps the result.
void TCustomGrid::ClampInView(int ACol, int ARow) {
  int left = FTopLeft.X, top = FTopLeft.Y;
  if (ACol >= FFixedCols && ACol < ColCount()) {
    if (ACol < left) {
      left = ACol;
    } else if (ACol > FHorz.LastFitting(left, ColCount(), ScrolledRoomX())) {
      left = FHorz.FirstFittingStart(FFixedCols, ACol + 1, std::max(0, ScrolledRoomX()));
    }
  }
  if (ARow >= FFixedRows && ARow < RowCount()) {
    if (ARow < top) {
      top = ARow;
    } else if (ARow > FVert.LastFitting(top, RowCount(), ScrolledRoomY())) {
      top = FVert.FirstFittingStart(FFixedRows, ARow + 1, std::max(0, ScrolledRoomY()));
    }
  }
  MoveTopLeft(left, top);
}

// Bar values are offsets from the first scrolled cell. Example: FFixedRows 1 and MaxTopRow 41 give
// a range of 0..40, and TopRow 6 gives value 5. The flag is saved and restored rather than
// cleared, so a nested call does not end the suppression early.
void TCustomGrid::UpdateScrollBars() {
  const bool saved = FUpdatingScrollBars;
  FUpdatingScrollBars = true;
  const bool vert = FScrollBars == ssVertical || FScrollBars == ssBoth;
  const bool horz = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
  setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  const bool tracking = FOptions.testFlag(goThumbTracking);
  QScrollBar* vb = verticalScrollBar();
  vb->setTracking(tracking);
  vb->setSingleStep(1);
  vb->setRange(0, std::max(0, MaxTopRow() - FFixedRows));
  // The page step stays at least 1 even when no row fits.
  vb->setPageStep(std::max(1, VisibleRowCount()));
  vb->setValue(FTopLeft.Y - FFixedRows);
  QScrollBar* hb = horizontalScrollBar();
  hb->setTracking(tracking);
  hb->setSingleStep(1);
  hb->setRange(0, std::max(0, MaxLeftCol() - FFixedCols));
  hb->setPageStep(std::max(1, VisibleColCount()));
  hb->setValue(FTopLeft.X - FFixedCols);
  FUpdatingScrollBars = saved;
}

void TCustomGrid::OnScrollBarValue(Qt::Orientation o, int value) {
  // Ignores the valueChanged signals raised by UpdateScrollBars's own setValue and setRange calls,
  // which would otherwise feed back into MoveTopLeft.
  if (FUpdatingScrollBars) return;
  if (o == Qt::Vertical) {
    MoveTopLeft(FTopLeft.X, FFixedRows + value);
  } else {
    MoveTopLeft(FFixedCols + value, FTopLeft.Y);
  }
  // A value the grid could not take (past the end) snaps back.
  UpdateScrollBars();
}

void TCustomGrid::scrollContentsBy(int, int) {
  // The grid repaints itself on every scroll; nothing to move here.
}

void TCustomGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// Falls back to 3 lines when the platform reports zero or a negative count.
int TCustomGrid::WheelScrollLines() const {
  const int lines = QApplication::wheelScrollLines();
  return lines > 0 ? lines : 3;
}

}  // namespace vexa
