#pragma once
// Moving and resizing a frameless top-level window that draws its own title bar. The user's
// gestures are handed to the window system (QWindow::startSystemMove / startSystemResize), so
// the window manager moves, resizes and snaps the window as it does windows with its own
// frames. Where no window manager offers this (a bare X server), the window follows the mouse
// by itself.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;
class QWindow;
class QMouseEvent;

namespace vexa {

// Maximises window, or restores it when it is maximised.
void ToggleMaximized(QWidget* window);

// Lets the user resize a frameless window by its outermost pixels: the cursor turns into the
// resize arrow there and a press starts the resize. The grip sees the mouse before the
// window's children do, so the border works over whatever widget fills it. Nothing happens
// while the window is maximised or full screen. Belongs to the window.
class TWindowEdgeGrip : public QObject {
  Q_OBJECT
public:
  static constexpr int kBorder = 4;   // width of the gripping border
  static constexpr int kCorner = 12;  // length of each corner's grip along the edges

  explicit TWindowEdgeGrip(QWidget* window);
  // The edges that the window-relative point pos grips (none inside the border).
  Qt::Edges EdgesAt(const QPoint& pos) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool WindowEvent(QEvent* event);
  void ShowCursorFor(Qt::Edges edges);
  QRect ResizedGeometry(const QPoint& globalPos) const;

  QWidget* FWindow;
  QPointer<QWindow> FHandle;
  Qt::Edges FHover;     // edges under the mouse while it is in the border
  Qt::Edges FResizing;  // edges being dragged by hand (no window manager)
  QPoint FPressGlobal;
  QRect FPressGeometry;
};

// Makes a widget the title bar of its window: dragging it moves the window, a double-click
// maximises or restores it. Belongs to the widget.
class TCaptionDragger : public QObject {
  Q_OBJECT
public:
  explicit TCaptionDragger(QWidget* caption);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* FCaption;
  bool FPressed = false;
  bool FMovingByHand = false;  // no window manager took the move
  QPoint FPressGlobal;
  QPoint FPressWindowPos;
};

}  // namespace vexa
