#pragma once
// The system caret: one per process, drawn by its owner widget.

#include <QImage>
#include <QPoint>
#include <QRect>

class QPainter;
class QWidget;

namespace vexa {

// One caret per process. Its owner is the widget it is drawn on: a TCustomGrid (the caret is
// drawn on its viewport, in viewport coordinates) draws it itself after Paint. The caret
// inverts what lies under it: with a glyph, the glyph's white pixels invert and its black
// pixels leave the picture alone; without one (a null image), the whole w x h block inverts.
// A new caret is hidden; ShowCaret and HideCaret nest like the Windows calls (shown when every
// HideCaret has been matched). It blinks at the platform's cursor flash time.

bool CreateCaret(QWidget* owner, const QImage& glyph, int width, int height);
bool DestroyCaret();
bool SetCaretPos(int x, int y);
QPoint GetCaretPos();
bool ShowCaret(QWidget* owner);
bool HideCaret(QWidget* owner);
// The caret as it stands: owner (null when none), rectangle, whether it is shown (ignoring the
// blink phase).
QWidget* CaretOwner();
QRect CaretRect();
bool CaretVisible();
// Draws the caret on a painter of its owner, when it is shown and in its "on" blink phase.
// TCustomGrid calls it itself; other owners call it at the end of their paint.
void PaintCaret(QWidget* owner, QPainter& painter);

}  // namespace vexa
