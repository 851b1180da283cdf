// TCustomGrid: layout, geometry, the current cell, invalidation and painting. Its input is in
// GridInput.cpp, its scrolling in GridScroll.cpp.

#include "platform/Grids.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "platform/SysUtils.h"

namespace vexa {

namespace {

// The message used by every index check here: the fixed-count setters, the width and height
// accessors, and CheckCell.
const QString kIndexOutOfRange = QStringLiteral("Grid index out of range");

// Span sums over many rows are 64-bit and can exceed int, so they saturate at INT_MAX or INT_MIN
// before they become pixel coordinates.
int ClampInt64(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

// ---- TCustomGrid ------------------------------------------------------------------------------------------

TCustomGrid::TCustomGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  // The grid starts as 5 by 5, with one fixed column and one fixed row from the member defaults.
  // Line widths are derived from the default options before the first layout.
  InstallInputTracker();
  FHorz.SetCount(5);
  FVert.SetCount(5);
  FHorz.SetDefaultSize(64);
  FVert.SetDefaultSize(24);
  UpdateLineWidths();
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  SetColor(clWindow);
  FAutoScrollTimer.setInterval(AutoScrollInterval);
  // Each timer tick reaches WndProc as WM_TIMER with WParam 1, so a subclass overriding WndProc
  // sees autoscroll ticks there.
  connect(&FAutoScrollTimer, &QTimer::timeout, this, [this] {
    Guarded([this] {
      TMessage m;
      m.Msg = WM_TIMER;
      m.WParam = 1;
      WndProc(m);
    });
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int v) { Guarded([&] { OnScrollBarValue(Qt::Vertical, v); }); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int v) { Guarded([&] { OnScrollBarValue(Qt::Horizontal, v); }); });
  // Syncs the bars with the initial top-left cell (1, 1).
  UpdateScrollBars();
}

TCustomGrid::~TCustomGrid() {
  // Destroys the caret only when this grid owns it.
  if (CaretOwner() == this) DestroyCaret();
}

// ---- layout ----

void TCustomGrid::UpdateLineWidths() {
  // Columns are separated by vertical lines, so FHorz reserves line width when either
  // vertical-line option is set, and FVert does the same for the horizontal options. Paint still
  // decides per cell whether to draw a line.
  FHorz.SetLineWidth(FOptions & (goFixedVertLine | goVertLine) ? FGridLineWidth : 0);
  FVert.SetLineWidth(FOptions & (goFixedHorzLine | goHorzLine) ? FGridLineWidth : 0);
}

// The count is at least 1. Fixed columns are cut so at least one scrolled column remains. Example:
// 3 fixed columns with the count set to 2 leaves 1 fixed.
void TCustomGrid::SetColCount(int value) {
  value = std::max(1, value);
  if (value == ColCount()) return;
  if (FFixedCols >= value) FFixedCols = value - 1;
  FHorz.SetCount(value);
  LayoutChanged();
}

void TCustomGrid::SetRowCount(int value) {
  value = std::max(1, value);
  if (value == RowCount()) return;
  if (FFixedRows >= value) FFixedRows = value - 1;
  FVert.SetCount(value);
  LayoutChanged();
}

// Unlike SetColCount, this throws rather than clamps, keeping FFixedCols below ColCount.
void TCustomGrid::SetFixedCols(int value) {
  if (value < 0) throw Exception(kIndexOutOfRange);
  if (value >= ColCount()) throw Exception(QStringLiteral("Fixed column count must be less than column count"));
  if (value == FFixedCols) return;
  FFixedCols = value;
  LayoutChanged();
}

void TCustomGrid::SetFixedRows(int value) {
  if (value < 0) throw Exception(kIndexOutOfRange);
  if (value >= RowCount()) throw Exception(QStringLiteral("Fixed row count must be less than row count"));
  if (value == FFixedRows) return;
  FFixedRows = value;
  LayoutChanged();
}

int TCustomGrid::ColWidths(int col) const {
  if (col < 0 || col >= ColCount()) throw Exception(kIndexOutOfRange);
  return FHorz.Size(col);
}

void TCustomGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= ColCount()) throw Exception(kIndexOutOfRange);
  // A negative width becomes 0, and AxisCell treats a zero-size column as not visible.
  width = std::max(0, width);
  if (FHorz.Size(col) == width) return;
  FHorz.SetSize(col, width);
  LayoutChanged();
}

int TCustomGrid::RowHeights(int row) const {
  if (row < 0 || row >= RowCount()) throw Exception(kIndexOutOfRange);
  return FVert.Size(row);
}

void TCustomGrid::SetRowHeights(int row, int height) {
  if (row < 0 || row >= RowCount()) throw Exception(kIndexOutOfRange);
  height = std::max(0, height);
  if (FVert.Size(row) == height) return;
  FVert.SetSize(row, height);
  LayoutChanged();
}

void TCustomGrid::SetDefaultColWidth(int value) {
  value = std::max(0, value);
  // The early return applies only when no per-column sizes are stored. With stored sizes, the same
  // default still goes through SetDefaultSize and a relayout.
  if (value == DefaultColWidth() && FHorz.StoredSizes() == 0) return;
  FHorz.SetDefaultSize(value);
  LayoutChanged();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
  value = std::max(0, value);
  if (value == DefaultRowHeight() && FVert.StoredSizes() == 0) return;
  FVert.SetDefaultSize(value);
  LayoutChanged();
}

void TCustomGrid::SetGridLineWidth(int value) {
  value = std::max(0, value);
  if (value == FGridLineWidth) return;
  FGridLineWidth = value;
  UpdateLineWidths();
  LayoutChanged();
}

void TCustomGrid::SetOptions(TGridOptions value) {
  if (value == FOptions) return;
  FOptions = value;
  UpdateLineWidths();
  LayoutChanged();
}

void TCustomGrid::SetDefaultDrawing(bool value) {
  if (value == FDefaultDrawing) return;
  FDefaultDrawing = value;
  InvalidateGrid();
}

// Has no equality check: it always rewrites the viewport palette's Base and Window and repaints.
void TCustomGrid::SetColor(TColor value) {
  FColor = value;
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Base, ColorToQColor(value));
  pal.setColor(QPalette::Window, ColorToQColor(value));
  viewport()->setPalette(pal);
  InvalidateGrid();
}

void TCustomGrid::SetFixedColor(TColor value) {
  if (value == FFixedColor) return;
  FFixedColor = value;
  InvalidateGrid();
}

void TCustomGrid::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  UpdateScrollBars();
}

bool TCustomGrid::Focused() const { return hasFocus(); }

// Keeps both the current cell and the anchor among the scrolled cells after counts or fixed counts
// change. Example: RowCount 10 reduced to 4 moves row 8 to 3. Fixed counts stay below the counts,
// so each clamp range is valid.
void TCustomGrid::ClampCurrent() {
  auto clampCoord = [&](TGridCoord& c) {
    c.X = std::clamp(c.X, FFixedCols, ColCount() - 1);
    c.Y = std::clamp(c.Y, FFixedRows, RowCount() - 1);
  };
  clampCoord(FCurrent);
  clampCoord(FAnchor);
}

// MoveTopLeft with the current values only re-clamps the top-left cell and returns early when it
// is unchanged. UpdateScrollBars therefore runs unconditionally, because sizes and counts change
// the bar ranges even when the top-left cell stays.
void TCustomGrid::LayoutChanged() {
  ClampCurrent();
  MoveTopLeft(FTopLeft.X, FTopLeft.Y);
  UpdateScrollBars();
  InvalidateGrid();
}

// ---- geometry ----

int TCustomGrid::ScrolledRoomX() const { return ClampInt64(viewport()->width() - FHorz.Span(0, FFixedCols)); }

// The pixels left for scrolled rows below the fixed rows. This is negative when the fixed rows
// overflow the viewport.
int TCustomGrid::ScrolledRoomY() const { return ClampInt64(viewport()->height() - FVert.Span(0, FFixedRows)); }

// With no room or with first past the end, no scrolled cell shows. The last cells become first -
// 1, and both boundaries sit at the end of the fixed cells, clipped to extent. Otherwise the last
// visible cell is the last cell when everything from first fits, or else the cell holding pixel
// room - 1, the last pixel inside the viewport.
void TCustomGrid::CalcAxis(const TGridAxis& axis, int fixed, int first, int extent, TGridAxisDrawInfo& out) const {
  const int count = axis.Count();
  out.EffectiveLineWidth = axis.LineWidth();
  out.FixedCellCount = fixed;
  out.FirstGridCell = first;
  out.GridCellCount = count;
  out.GridExtent = extent;
  const int64_t fb = axis.Span(0, fixed);
  out.FixedBoundary = ClampInt64(fb);
  const int64_t room = extent - fb;
  if (room <= 0 || first >= count) {
    out.LastVisibleCell = first - 1;
    out.LastFullVisibleCell = first - 1;
    out.GridBoundary = ClampInt64(std::min<int64_t>(fb, extent));
    out.FullVisBoundary = out.GridBoundary;
    return;
  }
  const int64_t total = axis.Span(first, count);
  out.LastVisibleCell = total <= room ? count - 1 : axis.CellAt(first, count, room - 1);
  out.LastFullVisibleCell = axis.LastFitting(first, count, room);
  out.GridBoundary = ClampInt64(std::min<int64_t>(extent, fb + total));
  out.FullVisBoundary = ClampInt64(fb + axis.Span(first, out.LastFullVisibleCell + 1));
}

void TCustomGrid::CalcDrawInfo(TGridDrawInfo& info) const {
  CalcAxis(FHorz, FFixedCols, FTopLeft.X, viewport()->width(), info.Horz);
  CalcAxis(FVert, FFixedRows, FTopLeft.Y, viewport()->height(), info.Vert);
}

// Fixed cells are placed from 0. Scrolled cells are placed from the fixed boundary plus the span
// from first. Cells scrolled off (fixed <= index < first), zero-size cells and cells starting at
// or past extent give false. A cell cut by the edge keeps its full size.
bool TCustomGrid::AxisCell(const TGridAxis& axis, int fixed, int first, int extent, int index, int& start,
                           int& size) const {
  if (index < 0 || index >= axis.Count()) return false;
  int64_t pos;
  if (index < fixed) {
    pos = axis.Span(0, index);
  } else if (index >= first) {
    pos = axis.Span(0, fixed) + axis.Span(first, index);
  } else {
    return false;
  }
  size = axis.Size(index);
  if (size <= 0 || pos >= extent) return false;
  start = static_cast<int>(pos);
  return true;
}

// Swaps and clamps the range, then unites its fixed part and its scrolled part into one pixel
// span. Example: fixed 1, first 3, cells 0..5 give cell 0 plus cells 3..5, and cells 1 and 2
// contribute nothing. The end is clipped to extent.
bool TCustomGrid::AxisBox(const TGridAxis& axis, int fixed, int first, int extent, int lo, int hi, int& start,
                          int& end) const {
  if (lo > hi) std::swap(lo, hi);
  lo = std::max(lo, 0);
  hi = std::min(hi, axis.Count() - 1);
  if (lo > hi) return false;
  bool any = false;
  int64_t s = 0, e = 0;
  // Part among the fixed cells.
  const int flo = lo, fhi = std::min(hi, fixed - 1);
  if (flo <= fhi) {
    s = axis.Span(0, flo);
    e = axis.Span(0, fhi) + axis.Size(fhi);
    any = true;
  }
  // Part among the scrolled cells.
  const int slo = std::max(lo, first), shi = hi;
  if (slo <= shi) {
    const int64_t fb = axis.Span(0, fixed);
    const int64_t ss = fb + axis.Span(first, slo);
    if (ss < extent) {
      // The start comes from the scrolled part only when no fixed cell lies in the range.
      if (!any) s = ss;
      e = fb + axis.Span(first, shi) + axis.Size(shi);
      any = true;
    }
  }
  if (!any) return false;
  e = std::min<int64_t>(e, extent);
  if (e <= s) return false;
  start = static_cast<int>(s);
  end = static_cast<int>(e);
  return true;
}

// Returns -1 outside the viewport. Pixels inside the fixed zone resolve among the fixed cells, and
// the rest resolve from first, relative to the fixed boundary.
int TCustomGrid::AxisCoord(const TGridAxis& axis, int fixed, int first, int extent, int px) const {
  if (px < 0 || px >= extent) return -1;
  const int64_t fb = axis.Span(0, fixed);
  if (px < fb) return axis.CellAt(0, fixed, px);
  return axis.CellAt(first, axis.Count(), px - fb);
}

TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
  TGridCoord c{AxisCoord(FHorz, FFixedCols, FTopLeft.X, viewport()->width(), X),
               AxisCoord(FVert, FFixedRows, FTopLeft.Y, viewport()->height(), Y)};
  // A miss on either axis reports both coordinates as -1.
  if (c.X < 0 || c.Y < 0) return {-1, -1};
  return c;
}

QRect TCustomGrid::CellRect(int ACol, int ARow) const {
  int x, w, y, h;
  if (!AxisCell(FHorz, FFixedCols, FTopLeft.X, viewport()->width(), ACol, x, w)) return {};
  if (!AxisCell(FVert, FFixedRows, FTopLeft.Y, viewport()->height(), ARow, y, h)) return {};
  return QRect(x, y, w, h);
}

QRect TCustomGrid::BoxRect(int ALeft, int ATop, int ARight, int ABottom) const {
  int x0, x1, y0, y1;
  if (!AxisBox(FHorz, FFixedCols, FTopLeft.X, viewport()->width(), ALeft, ARight, x0, x1)) return {};
  if (!AxisBox(FVert, FFixedRows, FTopLeft.Y, viewport()->height(), ATop, ABottom, y0, y1)) return {};
  // The point form of QRect takes inclusive corners, so each exclusive end is reduced by 1.
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

TGridRect TCustomGrid::Selection() const {
  return {std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y), std::max(FAnchor.X, FCurrent.X),
          std::max(FAnchor.Y, FCurrent.Y)};
}

// ---- current cell ----

void TCustomGrid::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) throw Exception(kIndexOutOfRange);
}

void TCustomGrid::MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show) {
  CheckCell(ACol, ARow);
  // The bounds check throws first; a SelectCell refusal then leaves the current cell, the anchor
  // and the scroll position unchanged.
  if (!SelectCell(ACol, ARow)) return;
  const TGridCoord old = FCurrent;
  FCurrent = {ACol, ARow};
  // Without goRangeSelect the anchor always follows, so Selection covers the current cell alone.
  if (MoveAnchor || !(FOptions & goRangeSelect)) FAnchor = FCurrent;
  // Repaints only when the cell changed; Show still scrolls either way.
  if (!(old == FCurrent)) {
    InvalidateCell(old.X, old.Y);
    InvalidateCell(ACol, ARow);
  }
  if (Show) ClampInView(ACol, ARow);
}

// Setting the same column does nothing. A different one moves the anchor too and scrolls the cell
// into view.
void TCustomGrid::SetCol(int value) {
  if (value != Col()) MoveColRow(value, Row(), true, true);
}

void TCustomGrid::SetRow(int value) {
  if (value != Row()) MoveColRow(Col(), value, true, true);
}

bool TCustomGrid::SelectCell(int, int) { return true; }

// ---- invalidation ----

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
  const QRect r = CellRect(ACol, ARow);
  // Widens the rect by the line widths so the grid line after the cell, which CellRect excludes,
  // is repainted too.
  if (!r.isEmpty()) viewport()->update(r.adjusted(0, 0, FHorz.LineWidth(), FVert.LineWidth()));
}

void TCustomGrid::InvalidateRow(int ARow) {
  int y, h;
  if (AxisCell(FVert, FFixedRows, FTopLeft.Y, viewport()->height(), ARow, y, h))
    viewport()->update(QRect(0, y, viewport()->width(), h + FVert.LineWidth()));
}

void TCustomGrid::InvalidateCol(int ACol) {
  int x, w;
  if (AxisCell(FHorz, FFixedCols, FTopLeft.X, viewport()->width(), ACol, x, w))
    viewport()->update(QRect(x, 0, w + FHorz.LineWidth(), viewport()->height()));
}

void TCustomGrid::InvalidateGrid() { viewport()->update(); }

// ---- painting ----

void TCustomGrid::Paint() {
  TGridDrawInfo di;
  CalcDrawInfo(di);
  // Outside paintEvent FUpdateRect is null, so the whole viewport counts as the update area.
  const QRect upd = FUpdateRect.isNull() ? viewport()->rect() : FUpdateRect;
  const TGridRect sel = Selection();
  auto visit = [&](int c, int r) {
    const QRect rect = CellRect(c, r);
    if (rect.isEmpty()) return;
    const QRect withLines = rect.adjusted(0, 0, di.Horz.EffectiveLineWidth, di.Vert.EffectiveLineWidth);
    if (!withLines.intersects(upd)) return;
    TGridDrawState state;
    const bool fixed = c < FFixedCols || r < FFixedRows;
    if (fixed) state |= gdFixed;
    if (c == FCurrent.X && r == FCurrent.Y && Focused()) state |= gdFocused;
    // Fixed cells are never marked selected. Without goRangeSelect, only the current cell gets
    // gdSelected.
    if (!fixed && c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom &&
        (FOptions.testFlag(goRangeSelect) || (c == FCurrent.X && r == FCurrent.Y)))
      state |= gdSelected;
    if (FDefaultDrawing) {
      TColor brush = fixed ? FFixedColor : FColor;
      // A cell both selected and focused keeps its normal brush, and the focus rectangle marks it
      // instead.
      if (state.testFlag(gdSelected) && !state.testFlag(gdFocused)) brush = clHighlight;
      FCanvas.SetBrushColor(brush);
      FCanvas.SetBrushStyle(bsSolid);
      FCanvas.FillRect(rect);
    }
    DrawCell(c, r, rect, state);
    if (FDefaultDrawing && state.testFlag(gdFocused)) FCanvas.DrawFocusRect(rect);
    // Grid lines after the cell: right and bottom.
    const bool vline = fixed ? FOptions.testFlag(goFixedVertLine) : FOptions.testFlag(goVertLine);
    const bool hline = fixed ? FOptions.testFlag(goFixedHorzLine) : FOptions.testFlag(goHorzLine);
    // Lines are black after fixed cells and silver after scrolled ones.
    FCanvas.SetBrushColor(fixed ? clBlack : clSilver);
    if (vline && di.Horz.EffectiveLineWidth > 0)
      FCanvas.FillRect(QRect(rect.right() + 1, rect.top(), di.Horz.EffectiveLineWidth, withLines.height()));
    if (hline && di.Vert.EffectiveLineWidth > 0)
      FCanvas.FillRect(QRect(rect.left(), rect.bottom() + 1, withLines.width(), di.Vert.EffectiveLineWidth));
  };
  // Visits fixed rows first, then scrolled rows from TopRow through the last partly visible row,
  // with columns in the same order. Cells scrolled off are never visited.
  auto rowsDo = [&](auto&& perRow) {
    for (int r = 0; r < FFixedRows; ++r) perRow(r);
    for (int r = FTopLeft.Y; r <= di.Vert.LastVisibleCell; ++r) perRow(r);
  };
  rowsDo([&](int r) {
    for (int c = 0; c < FFixedCols; ++c) visit(c, r);
    for (int c = FTopLeft.X; c <= di.Horz.LastVisibleCell; ++c) visit(c, r);
  });
  // The client area beyond the grid.
  FCanvas.SetBrushColor(FColor);
  FCanvas.SetBrushStyle(bsSolid);
  // The strip right of the grid is filled at full height, and the strip below only up to the
  // horizontal grid boundary, so the two do not overlap.
  if (di.Horz.GridBoundary < di.Horz.GridExtent)
    FCanvas.FillRect(QRect(di.Horz.GridBoundary, 0, di.Horz.GridExtent - di.Horz.GridBoundary, di.Vert.GridExtent));
  if (di.Vert.GridBoundary < di.Vert.GridExtent)
    FCanvas.FillRect(QRect(0, di.Vert.GridBoundary, di.Horz.GridBoundary, di.Vert.GridExtent - di.Vert.GridBoundary));
}

void TCustomGrid::DrawCell(int, int, const QRect&, TGridDrawState) {}

void TCustomGrid::paintEvent(QPaintEvent* e) {
  QPainter painter(viewport());
  // FUpdateRect holds the event rect only during Paint and is reset afterwards.
  FUpdateRect = e->rect();
  painter.save();
  FCanvas.BeginPaint(&painter, e->rect());
  Guarded([this] { Paint(); });
  FCanvas.EndPaint();
  // The canvas is ended and the painter restored before the caret is drawn, so the caret lands
  // over the cells, clipped to the event rect.
  painter.restore();
  painter.setClipRect(e->rect());
  PaintCaret(CaretOwner() == viewport() ? viewport() : this, painter);
  FUpdateRect = QRect();
  FKeyRepeat.WorkDone(TKeyRepeatGate::Now());
}

}  // namespace vexa
