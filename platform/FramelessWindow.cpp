#include "platform/FramelessWindow.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/Forms.h"

namespace vexa {

namespace {

constexpr int kMoveThreshold = 3;

bool Sizeable(const QWidget* window) {
  return !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

Qt::CursorShape ResizeCursor(Qt::Edges edges) {
  const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
  const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
  if (horizontal && vertical) {
    const bool falling =
        ((edges & Qt::LeftEdge) && (edges & Qt::TopEdge)) || ((edges & Qt::RightEdge) && (edges & Qt::BottomEdge));
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  }
  return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

// Without a window manager nobody answers the request to maximise: the window stays as it
// is while its state says maximised. If, a moment after the request, the window is still
// maximised but does not fill its screen, it fills the screen by itself, and remembers the
// geometry to go back to, which no window manager keeps for it either.
constexpr int kWindowManagerAnswerMs = 250;
constexpr char kNormalGeometryByHand[] = "vexaNormalGeometryByHand";

void FillScreenIfNobodyDid(QWidget* window, const QRect& normal) {
  QTimer::singleShot(kWindowManagerAnswerMs, window, [window, normal] {
    const QScreen* screen = window->screen();
    if (!window->isMaximized() || !screen) return;
    const QRect available = screen->availableGeometry();
    if (window->frameGeometry() == available) return;
    window->setProperty(kNormalGeometryByHand, normal);
    window->setGeometry(available);
    // Qt takes a geometry set by hand for the end of the maximised state: say it again.
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
  });
}

}  // namespace

void ToggleMaximized(QWidget* window) {
  if (window->isMaximized()) {
    const QVariant normal = window->property(kNormalGeometryByHand);
    window->setProperty(kNormalGeometryByHand, QVariant());
    window->showNormal();
    if (normal.isValid()) window->setGeometry(normal.toRect());
  } else {
    const QRect normal = window->geometry();
    window->showMaximized();
    FillScreenIfNobodyDid(window, normal);
  }
}

// --- TWindowEdgeGrip --------------------------------------------------------------------------

TWindowEdgeGrip::TWindowEdgeGrip(QWidget* window) : QObject(window), FWindow(window) {
  // The native window exists once the widget is shown; the grip attaches to it then.
  window->installEventFilter(this);
}

Qt::Edges TWindowEdgeGrip::EdgesAt(const QPoint& pos) const {
  const int w = FWindow->width();
  const int h = FWindow->height();
  if (!Sizeable(FWindow) || !QRect(0, 0, w, h).contains(pos)) return {};
  Qt::Edges edges;
  const bool nearLeft = pos.x() < kCorner, nearRight = pos.x() >= w - kCorner;
  const bool nearTop = pos.y() < kCorner, nearBottom = pos.y() >= h - kCorner;
  if (pos.x() < kBorder) edges |= Qt::LeftEdge;
  if (pos.x() >= w - kBorder) edges |= Qt::RightEdge;
  if (pos.y() < kBorder) edges |= Qt::TopEdge;
  if (pos.y() >= h - kBorder) edges |= Qt::BottomEdge;
  if (!edges) return {};
  // Near a corner either edge grips both.
  if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
    if (nearTop) edges |= Qt::TopEdge;
    if (nearBottom) edges |= Qt::BottomEdge;
  }
  if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
    if (nearLeft) edges |= Qt::LeftEdge;
    if (nearRight) edges |= Qt::RightEdge;
  }
  return edges;
}

bool TWindowEdgeGrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FWindow) {
    if (event->type() == QEvent::Show && FWindow->windowHandle() && FHandle != FWindow->windowHandle()) {
      if (FHandle) FHandle->removeEventFilter(this);
      FHandle = FWindow->windowHandle();
      FHandle->installEventFilter(this);
    }
    return false;
  }
  if (watched != FHandle) return false;
  bool eaten = false;
  Guarded([&] { eaten = WindowEvent(event); });
  return eaten;
}

bool TWindowEdgeGrip::WindowEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      const auto* e = static_cast<QMouseEvent*>(event);
      if (FResizing) {
        FWindow->setGeometry(ResizedGeometry(e->globalPosition().toPoint()));
        return true;
      }
      if (e->buttons() != Qt::NoButton) return false;  // a drag that began inside goes on
      const Qt::Edges edges = EdgesAt(e->position().toPoint());
      ShowCursorFor(edges);
      return bool(edges);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* e = static_cast<QMouseEvent*>(event);
      const Qt::Edges edges = EdgesAt(e->position().toPoint());
      if (!edges || e->button() != Qt::LeftButton) return bool(edges);
      if (!FHandle->startSystemResize(edges)) {
        FResizing = edges;
        FPressGlobal = e->globalPosition().toPoint();
        FPressGeometry = FWindow->geometry();
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!FResizing) return false;
      FResizing = {};
      return true;
    case QEvent::Leave: ShowCursorFor({}); return false;
    default: return false;
  }
}

// While the mouse is in the border the window shows the resize arrow; leaving it gives the
// cursor back to the widget under the mouse.
void TWindowEdgeGrip::ShowCursorFor(Qt::Edges edges) {
  if (edges == FHover) return;
  FHover = edges;
  if (edges) {
    FHandle->setCursor(ResizeCursor(edges));
    return;
  }
  const QPoint pos = FWindow->mapFromGlobal(QCursor::pos());
  QWidget* under = FWindow->childAt(pos);
  FHandle->setCursor((under ? under : FWindow)->cursor());
}

QRect TWindowEdgeGrip::ResizedGeometry(const QPoint& globalPos) const {
  const QPoint d = globalPos - FPressGlobal;
  const QSize least = FWindow->minimumSize().expandedTo(QSize(2 * kCorner, 2 * kCorner));
  QRect r = FPressGeometry;
  if (FResizing & Qt::LeftEdge) r.setLeft(std::min(r.left() + d.x(), r.right() + 1 - least.width()));
  if (FResizing & Qt::RightEdge) r.setRight(std::max(r.right() + d.x(), r.left() - 1 + least.width()));
  if (FResizing & Qt::TopEdge) r.setTop(std::min(r.top() + d.y(), r.bottom() + 1 - least.height()));
  if (FResizing & Qt::BottomEdge) r.setBottom(std::max(r.bottom() + d.y(), r.top() - 1 + least.height()));
  return r;
}

// --- TCaptionDragger --------------------------------------------------------------------------

TCaptionDragger::TCaptionDragger(QWidget* caption) : QObject(caption), FCaption(caption) {
  caption->installEventFilter(this);
}

bool TCaptionDragger::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FCaption) return false;
  QWidget* window = FCaption->window();
  bool eaten = false;
  Guarded([&] {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return;
        FPressed = true;
        FMovingByHand = false;
        FPressGlobal = e->globalPosition().toPoint();
        FPressWindowPos = window->pos();
        eaten = true;
        return;
      }
      case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (!FPressed || !(e->buttons() & Qt::LeftButton)) return;
        eaten = true;
        const QPoint global = e->globalPosition().toPoint();
        if (FMovingByHand) {
          window->move(FPressWindowPos + global - FPressGlobal);
          return;
        }
        // A few pixels tell a drag from the first click of a double-click; more would leave
        // the window behind the mouse, as the window manager moves it from where it is now.
        if ((global - FPressGlobal).manhattanLength() < kMoveThreshold) return;
        if (window->isMaximized() || window->isFullScreen()) return;
        // The window catches up with the mouse, then the window manager takes the move over
        // (and the mouse with it) until the button is released; without one the window
        // follows the mouse from here on.
        window->move(FPressWindowPos + global - FPressGlobal);
        QWindow* handle = window->windowHandle();
        if (handle && handle->startSystemMove()) {
          FPressed = false;
        } else {
          FMovingByHand = true;
        }
        return;
      }
      case QEvent::MouseButtonRelease:
        if (!FPressed) return;
        FPressed = false;
        FMovingByHand = false;
        eaten = true;
        return;
      case QEvent::MouseButtonDblClick: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return;
        FPressed = false;
        ToggleMaximized(window);
        eaten = true;
        return;
      }
      default: return;
    }
  });
  return eaten;
}

}  // namespace vexa
