// TCustomGrid's input: window messages, keys, mouse tracking with autoscroll, wheel and focus.

#include "platform/Grids.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "platform/CodePages.h"
#include "platform/SysUtils.h"

namespace vexa {

// ---- messages ----

bool TCustomGrid::event(QEvent* e) {
  // Custom message events are routed to WndProc inside Guarded. FKeyRepeat is then told the work
  // is done, as after a key press.
  if (e->type() == TMessageEvent::EventType()) {
    auto* me = static_cast<TMessageEvent*>(e);
    Guarded([&] { WndProc(me->Message); });
    FKeyRepeat.WorkDone(TKeyRepeatGate::Now());
    return true;
  }
  return QAbstractScrollArea::event(e);
}

void TCustomGrid::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_TIMER:
      // Only timer id 1 drives autoscroll.
      if (Message.WParam == 1) TimerScroll();
      break;
    case WM_GETDLGCODE:
      // Arrow keys are always wanted. Tab is wanted only with goTabs, and characters only with
      // goEditing.
      Message.Result = DLGC_WANTARROWS | (FOptions.testFlag(goTabs) ? DLGC_WANTTAB : 0) |
                       (FOptions.testFlag(goEditing) ? DLGC_WANTCHARS : 0);
      break;
    default: break;
  }
}

bool TCustomGrid::focusNextPrevChild(bool next) {
  if (hasFocus()) {
    TMessage m;
    m.Msg = WM_GETDLGCODE;
    bool ok = false;
    // If WndProc throws, ok stays false and Qt's normal focus move applies.
    Guarded([&] {
      WndProc(m);
      ok = true;
    });
    // Tab and Shift+Tab reach KeyDown when the grid asks for them.
    if (ok && (m.Result & DLGC_WANTTAB)) return false;
  }
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void TCustomGrid::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  const QSize size = viewport()->size();
  // A resize that leaves the viewport size unchanged causes no new layout.
  if (size == FLastViewportSize) return;
  FLastViewportSize = size;
  Guarded([this] {
    LayoutChanged();
    Resize();
  });
}

// This hook is called after LayoutChanged on each real viewport resize; here it does nothing.
void TCustomGrid::Resize() {}

// ---- keyboard ----

void TCustomGrid::keyPressEvent(QKeyEvent* e) {
  NoteKeyEvent(*e, true);
  e->accept();
  // A repeat of a held key that came in while the grid was still busy with the previous press
  // is dropped, so that work never piles up behind a held key.
  if (!FKeyRepeat.Admit(e->isAutoRepeat(), static_cast<uint32_t>(e->timestamp()), TKeyRepeatGate::Now())) return;
  // A key with no virtual-key code skips KeyDown, but its text is still delivered.
  uint16_t key = KeyEventToVirtualKey(*e);
  TShiftState shift = CurrentShiftState();
  if (key != 0) Guarded([&] { KeyDown(key, shift); });
  Guarded([&] { DeliverKeyPress(e); });
  FKeyRepeat.WorkDone(TKeyRepeatGate::Now());
}

void TCustomGrid::DeliverKeyPress(QKeyEvent* e) {
  const QString text = e->text();
  if (text.isEmpty()) return;
  // Alt combinations are menu keys, not typing; Delete is a key, not a character.
  if (e->modifiers().testFlag(Qt::AltModifier) && !e->modifiers().testFlag(Qt::ControlModifier)) return;
  if (e->key() == Qt::Key_Delete) return;
  for (const QChar ch : text) {
    uint8_t b;
    // Characters with no single-byte equivalent are skipped. Each of the others becomes its own
    // KeyPress.
    if (!TryWideCharToAnsiChar(ch.unicode(), b)) continue;
    char c = static_cast<char>(b);
    KeyPress(c);
  }
}

void TCustomGrid::keyReleaseEvent(QKeyEvent* e) {
  e->accept();
  // Auto-repeat releases are ignored, so KeyUp fires once, on the real release.
  if (e->isAutoRepeat()) return;
  NoteKeyEvent(*e, false);
  uint16_t key = KeyEventToVirtualKey(*e);
  if (key == 0) return;
  TShiftState shift = CurrentShiftState();
  Guarded([&] { KeyUp(key, shift); });
}

void TCustomGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  // A handler can cancel the default handling by setting Key to 0.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  if (Key == 0) return;
  int col = Col(), row = Row(), top = TopRow();
  // page is at least 1, so PgUp and PgDn move even when no row is visible.
  const int page = std::max(1, VisibleRowCount());
  const bool ctrl = Shift.testFlag(ssCtrl);
  switch (Key) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_LEFT: --col; break;
    case VK_RIGHT: ++col; break;
    case VK_PRIOR:
      // The row and the top row move together, so the cursor keeps its place on screen. Row 50
      // with top 40 and a page of 10 becomes row 40 with top 30.
      row -= page;
      top -= page;
      break;
    case VK_NEXT:
      row += page;
      top += page;
      break;
    case VK_HOME:
      if (ctrl)
        row = FFixedRows;
      else
        col = FFixedCols;
      break;
    case VK_END:
      if (ctrl)
        row = RowCount() - 1;
      else
        col = ColCount() - 1;
      break;
    case VK_TAB:
      if (!FOptions.testFlag(goTabs)) return;
      col += Shift.testFlag(ssShift) ? -1 : 1;
      break;
    default: return;
  }
  // The cursor is kept off fixed cells, so Home moves to the first non-fixed column.
  col = std::clamp(col, FFixedCols, ColCount() - 1);
  row = std::clamp(row, FFixedRows, RowCount() - 1);
  if (top != TopRow()) SetTopRow(top);
  if (col != Col() || row != Row())
    MoveColRow(col, row, !(Shift.testFlag(ssShift) && FOptions.testFlag(goRangeSelect)), true);
}

void TCustomGrid::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TCustomGrid::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

// ---- mouse ----

namespace {
// Other buttons return false, so their presses and releases never reach MouseDown or MouseUp.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
  }
}
}  // namespace

// Every mouse handler records FMousePos here, and TimerScroll reads it between events.
TShiftState TCustomGrid::TakeMouseEvent(QMouseEvent* e) {
  NoteMouseEvent(*e);
  FMousePos = e->position().toPoint();
  e->accept();
  return ShiftStateOf(e->modifiers(), e->buttons());
}

void TCustomGrid::mousePressEvent(QMouseEvent* e) {
  const TShiftState shift = TakeMouseEvent(e);
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  Guarded([&] { MouseDown(button, shift, FMousePos.x(), FMousePos.y()); });
}

void TCustomGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double-click is reported as DblClick (left button only) followed by a MouseDown that carries
  // ssDouble.
  const TShiftState shift = TakeMouseEvent(e) | ssDouble;
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  if (button == mbLeft) Guarded([&] { DblClick(); });
  Guarded([&] { MouseDown(button, shift, FMousePos.x(), FMousePos.y()); });
}

void TCustomGrid::mouseMoveEvent(QMouseEvent* e) {
  const TShiftState shift = TakeMouseEvent(e);
  Guarded([&] { MouseMove(shift, FMousePos.x(), FMousePos.y()); });
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent* e) {
  const TShiftState shift = TakeMouseEvent(e);
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  Guarded([&] { MouseUp(button, shift, FMousePos.x(), FMousePos.y()); });
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if ((focusPolicy() & Qt::ClickFocus) && !hasFocus()) setFocus(Qt::MouseFocusReason);
  if (Button == mbLeft) {
    const TGridCoord cell = MouseCoord(X, Y);
    // Only a click on a non-fixed cell starts selecting and the autoscroll timer.
    if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
      FGridState = gsSelecting;
      FAutoScrollTimer.start();
      try {
        MoveColRow(cell.X, cell.Y, !(Shift.testFlag(ssShift) && FOptions.testFlag(goRangeSelect)), true);
      } catch (...) {
        // A press that failed starts no drag.
        StopTracking();
        // StopTracking runs before the rethrow, so a failed move leaves no timer running.
        throw;
      }
    }
  }
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TCustomGrid::TrackTo(int X, int Y) {
  if (FGridState != gsSelecting) return;
  const TGridCoord cell = MouseCoord(X, Y);
  // Fixed cells and the current cell itself cause no move.
  if (cell.X >= FFixedCols && cell.Y >= FFixedRows && !(cell == FCurrent)) MoveColRow(cell.X, cell.Y, false, false);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TrackTo(X, Y);
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Releasing any button other than the left one does not end the drag.
  if (FGridState == gsSelecting && Button == mbLeft) {
    TrackTo(X, Y);
    StopTracking();
  }
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TCustomGrid::StopTracking() {
  FGridState = gsNormal;
  FAutoScrollTimer.stop();
}

void TCustomGrid::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TCustomGrid::TimerScroll() {
  // A tick that arrives after selecting has ended stops the timer.
  if (FGridState != gsSelecting) {
    FAutoScrollTimer.stop();
    return;
  }
  const QPoint pt = FMousePos;
  TGridDrawInfo di;
  CalcDrawInfo(di);
  int dc = 0, dr = 0;
  // Before the fixed boundary scrolls back; at or past GridExtent scrolls forward. Each tick moves
  // one cell on each axis.
  if (pt.x() < di.Horz.FixedBoundary)
    dc = -1;
  else if (pt.x() >= di.Horz.GridExtent)
    dc = 1;
  if (pt.y() < di.Vert.FixedBoundary)
    dr = -1;
  else if (pt.y() >= di.Vert.GridExtent)
    dr = 1;
  // With the pointer inside the area nothing scrolls, but the timer keeps running.
  if (dc == 0 && dr == 0) return;
  MoveTopLeft(FTopLeft.X + dc, FTopLeft.Y + dr);
  // The layout is computed again because MoveTopLeft changed which cells are visible.
  CalcDrawInfo(di);
  // The pointer is clamped into the grid area so that MouseCoord finds a cell; x = -30 becomes 0.
  const TGridCoord under = MouseCoord(std::clamp(pt.x(), 0, std::max(0, di.Horz.GridExtent - 1)),
                                      std::clamp(pt.y(), 0, std::max(0, di.Vert.GridExtent - 1)));
  auto target = [](int d, int first, int lastFull, int lastVisible, int underCell, int current) {
    if (d < 0) return first;
    // max with first covers the case where no cell is fully visible.
    if (d > 0) return std::max(first, lastFull);
    if (underCell >= first && underCell <= lastVisible) return underCell;
    return current;
  };
  const int col =
      std::clamp(target(dc, FTopLeft.X, di.Horz.LastFullVisibleCell, di.Horz.LastVisibleCell, under.X, FCurrent.X),
                 FFixedCols, ColCount() - 1);
  const int row =
      std::clamp(target(dr, FTopLeft.Y, di.Vert.LastFullVisibleCell, di.Vert.LastVisibleCell, under.Y, FCurrent.Y),
                 FFixedRows, RowCount() - 1);
  if (col != FCurrent.X || row != FCurrent.Y) MoveColRow(col, row, false, false);
}

// ---- wheel ----

void TCustomGrid::wheelEvent(QWheelEvent* e) {
  e->accept();
  NoteModifiers(e->modifiers());
  FMousePos = e->position().toPoint();
  const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  const QPoint delta = e->angleDelta();
  Guarded([&] {
    if (delta.y() != 0) {
      // A vertical delta takes priority; horizontal scrolling is used only when there is none.
      DoMouseWheel(shift, delta.y(), FMousePos);
    } else if (delta.x() != 0) {
      FWheelAccumulatorX += delta.x();
      // 120 units make one notch, and remainders carry over so small high-resolution deltas add
      // up. A delta of +240 scrolls left by two steps of WheelScrollLines.
      while (std::abs(FWheelAccumulatorX) >= 120) {
        const int step = FWheelAccumulatorX < 0 ? 1 : -1;
        FWheelAccumulatorX += step * 120;
        SetLeftCol(LeftCol() + step * WheelScrollLines());
      }
    }
  });
}

bool TCustomGrid::DoMouseWheel(TShiftState Shift, int WheelDelta, QPoint MousePos) {
  bool handled = false;
  FWheelAccumulator += WheelDelta;
  // Each full 120 units calls one handler, and negative amounts scroll down. handled is true if
  // any step was handled.
  while (std::abs(FWheelAccumulator) >= 120) {
    if (FWheelAccumulator < 0) {
      FWheelAccumulator += 120;
      handled = DoMouseWheelDown(Shift, MousePos) || handled;
    } else {
      FWheelAccumulator -= 120;
      handled = DoMouseWheelUp(Shift, MousePos) || handled;
    }
  }
  return handled;
}

bool TCustomGrid::DoMouseWheelDown(TShiftState, QPoint) {
  SetTopRow(TopRow() + WheelScrollLines());
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState, QPoint) {
  SetTopRow(TopRow() - WheelScrollLines());
  return true;
}

// ---- focus ----

void TCustomGrid::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  // The current cell is repainted because its look depends on focus.
  InvalidateCell(FCurrent.X, FCurrent.Y);
  Guarded([this] { DoEnter(); });
}

void TCustomGrid::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  // Losing focus ends any drag, so the autoscroll timer stops.
  StopTracking();
  InvalidateCell(FCurrent.X, FCurrent.Y);
  Guarded([this] { DoExit(); });
}

void TCustomGrid::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TCustomGrid::DoExit() {
  if (OnExit) OnExit(this);
}

}  // namespace vexa
