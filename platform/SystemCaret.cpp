/*
 * Keeps one process-wide caret in a static record and lets its owner widget draw it. CreateCaret
 * turns a glyph into a region of pixels to invert; SetCaretPos, ShowCaret and HideCaret change the
 * position and a nesting hide counter, asking the owner's surface to repaint the affected
 * rectangles. A shared timer flips the blink phase, and the owner's paint code calls PaintCaret to
 * invert the pixels under the region. The other calls fail until a caret is created.
 */
#include "platform/SystemCaret.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

namespace vexa {

namespace {

// ---- the system caret ---------------------------------------------------------------------------

struct CaretData {
  QPointer<QWidget> owner;
  QRegion shape;  // inverted pixels, relative to the caret's top-left corner
  QSize size;
  QPoint pos;
  // Starts at 1, so a created caret stays hidden until one ShowCaret brings the count to zero.
  int hideCount = 1;
  bool phaseOn = true;
  QPointer<QTimer> timer;
  QMetaObject::Connection ownerGone;
};

CaretData& Caret() {
  static CaretData data;
  return data;
}

QWidget* CaretSurface(QWidget* owner) {
  // Scroll areas paint on their viewport, so repaint requests go there and the caret rectangle is
  // in viewport coordinates.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(owner)) return area->viewport();
  return owner;
}

void InvalidateCaret() {
  CaretData& c = Caret();
  if (!c.owner) return;
  if (QWidget* s = CaretSurface(c.owner)) s->update(QRect(c.pos, c.size));
}

void RestartBlink() {
  CaretData& c = Caret();
  c.phaseOn = true;
  if (!c.timer) return;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (c.owner && c.hideCount == 0 && flash > 0) {
    // Each phase lasts half the flash time: with 1000 ms the phase flips every 500 ms. A flash
    // time of zero or less, or a hidden caret, stops the timer and leaves the caret steady.
    c.timer->start(flash / 2);
  } else {
    c.timer->stop();
  }
}

QTimer* CaretTimer() {
  CaretData& c = Caret();
  if (!c.timer && QCoreApplication::instance()) {
    // Parented to the application object, so it can only be made once one exists; without it
    // CaretTimer returns null and the caret never blinks.
    c.timer = new QTimer(QCoreApplication::instance());
    QObject::connect(c.timer, &QTimer::timeout, [] {
      CaretData& d = Caret();
      d.phaseOn = !d.phaseOn;
      InvalidateCaret();
    });
  }
  return c.timer;
}

}  // namespace

// ---- caret API --------------------------------------------------------------------------------------

bool CreateCaret(QWidget* owner, const QImage& glyph, int width, int height) {
  if (!owner) return false;
  DestroyCaret();
  CaretData& c = Caret();
  if (!glyph.isNull()) {
    width = glyph.width();
    height = glyph.height();
    // White pixels of the glyph invert; black ones leave the picture alone.
    const QImage mono = glyph.convertToFormat(QImage::Format_RGB32);
    QRegion shape;
    for (int y = 0; y < mono.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(mono.constScanLine(y));
      int runStart = -1;
      // x runs one past the last column so that a run reaching the right edge is closed: bright
      // pixels at x = 2..4 of row y add the rectangle (2, y, 3, 1).
      for (int x = 0; x <= mono.width(); ++x) {
        const bool on = x < mono.width() && qGray(line[x]) >= 128;
        if (on && runStart < 0) runStart = x;
        if (!on && runStart >= 0) {
          shape += QRect(runStart, y, x - runStart, 1);
          runStart = -1;
        }
      }
    }
    c.shape = shape;
  } else {
    c.shape = QRegion(0, 0, std::max(0, width), std::max(0, height));
  }
  c.size = QSize(std::max(0, width), std::max(0, height));
  c.owner = owner;
  c.hideCount = 1;
  c.phaseOn = true;
  if (QTimer* t = CaretTimer()) {
    // The timer is the connection's context, and the handle is kept so DestroyCaret can disconnect
    // it before a later owner is set.
    c.ownerGone = QObject::connect(owner, &QObject::destroyed, t, [] {
      CaretData& d = Caret();
      d.owner = nullptr;
      if (d.timer) d.timer->stop();
    });
  }
  return true;
}

bool DestroyCaret() {
  CaretData& c = Caret();
  if (!c.owner) return false;
  // Repaints the old rectangle while the owner is still known, so the last drawn caret gets
  // erased.
  InvalidateCaret();
  QObject::disconnect(c.ownerGone);
  c.owner = nullptr;
  c.shape = QRegion();
  c.size = QSize();
  c.hideCount = 1;
  if (c.timer) c.timer->stop();
  return true;
}

bool SetCaretPos(int x, int y) {
  CaretData& c = Caret();
  if (!c.owner) return false;
  if (c.pos == QPoint(x, y)) return true;
  InvalidateCaret();
  c.pos = QPoint(x, y);
  RestartBlink();
  InvalidateCaret();
  return true;
}

QPoint GetCaretPos() { return Caret().pos; }

bool ShowCaret(QWidget* owner) {
  CaretData& c = Caret();
  // A null owner argument skips the owner check.
  if (!c.owner || (owner && owner != c.owner)) return false;
  // An extra ShowCaret never takes the count below zero, so it cannot cancel a later HideCaret.
  if (c.hideCount == 0) return true;
  if (--c.hideCount == 0) {
    RestartBlink();
    InvalidateCaret();
  }
  return true;
}

bool HideCaret(QWidget* owner) {
  CaretData& c = Caret();
  if (!c.owner || (owner && owner != c.owner)) return false;
  if (c.hideCount++ == 0) {
    if (c.timer) c.timer->stop();
    InvalidateCaret();
  }
  return true;
}

QWidget* CaretOwner() { return Caret().owner; }
QRect CaretRect() { return Caret().owner ? QRect(Caret().pos, Caret().size) : QRect(); }
bool CaretVisible() { return Caret().owner && Caret().hideCount == 0; }

void PaintCaret(QWidget* owner, QPainter& painter) {
  CaretData& c = Caret();
  if (!c.owner || c.owner != owner || c.hideCount != 0 || !c.phaseOn || c.shape.isEmpty()) return;
  painter.save();
  painter.setClipRegion(c.shape.translated(c.pos), Qt::IntersectClip);
  // NotDestination inverts whatever lies inside the clip, so the black fill colour itself is never
  // seen; save and restore hand the painter back in the caller's state.
  painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter.fillRect(QRect(c.pos, c.size), Qt::black);
  painter.restore();
}

}  // namespace vexa
