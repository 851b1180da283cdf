/*
 * Converts colour values to Qt colours, keeps a font description that reports its changes, and
 * draws onto a QPainter through a canvas. System colours are looked up in the application palette
 * on every conversion, so a palette installed by InstallSystemColors shows up in the next paint
 * without further work. TFont setters and Assign call OnChange only when a stored attribute really
 * changes, and ToQFont builds a QFont from the stored attributes. A TCanvas draws only between
 * BeginPaint and EndPaint. Every drawing method turns its colour into a QColor at the moment it
 * draws, and every one of them returns early when no painter is bound.
 */
#include "platform/Graphics.h"

#include <algorithm>
#include <cstdlib>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <cmath>

namespace vexa {

namespace {

// Without a QGuiApplication this returns a default palette, so colour lookups also work in a
// core-only process or before the application exists.
QPalette AppPalette() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QGuiApplication::palette();
  return QPalette();
}

// The indexes follow the order of the SystemColor constants in the header, from clScrollBar at 0
// to clInfoBk at 24. Any other index falls back to Base, the same colour as clWindow.
QColor SystemQColor(int index) {
  const QPalette pal = AppPalette();
  switch (index) {
    case 0: return pal.color(QPalette::Active, QPalette::Button);           // scroll bar
    case 1: return pal.color(QPalette::Active, QPalette::Window);           // desktop
    case 2: return pal.color(QPalette::Active, QPalette::Highlight);        // active caption
    case 3: return pal.color(QPalette::Inactive, QPalette::Mid);            // inactive caption
    case 4: return pal.color(QPalette::Active, QPalette::Window);           // menu
    case 5: return pal.color(QPalette::Active, QPalette::Base);             // window
    case 6: return pal.color(QPalette::Active, QPalette::Shadow);           // window frame
    case 7: return pal.color(QPalette::Active, QPalette::WindowText);       // menu text
    case 8: return pal.color(QPalette::Active, QPalette::Text);             // window text
    case 9: return pal.color(QPalette::Active, QPalette::HighlightedText);  // caption text
    case 10: return pal.color(QPalette::Active, QPalette::Button);          // active border
    case 11: return pal.color(QPalette::Inactive, QPalette::Button);        // inactive border
    case 12: return pal.color(QPalette::Active, QPalette::Dark);            // app workspace
    case 13: return pal.color(QPalette::Active, QPalette::Highlight);
    case 14: return pal.color(QPalette::Active, QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Active, QPalette::Button);  // button face
    case 16: return pal.color(QPalette::Active, QPalette::Dark);    // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 18: return pal.color(QPalette::Active, QPalette::ButtonText);
    case 19: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: return pal.color(QPalette::Active, QPalette::Light);     // button highlight
    case 21: return pal.color(QPalette::Active, QPalette::Shadow);    // 3-D dark shadow
    case 22: return pal.color(QPalette::Active, QPalette::Midlight);  // 3-D light
    case 23: return pal.color(QPalette::Active, QPalette::ToolTipText);
    case 24: return pal.color(QPalette::Active, QPalette::ToolTipBase);
    default: return pal.color(QPalette::Active, QPalette::Base);
  }
}

}  // namespace

// clNone and clDefault must be tested first because neither carries the system bit. Read as plain
// values, clNone would decode to white and clDefault to black.
QColor ColorToQColor(TColor color) {
  if (color == clNone) return QColor(Qt::transparent);
  if (color == clDefault) return SystemQColor(5);
  // Only the low byte selects the role. For example, clHighlight (0x8000000D) gives index 13,
  // which is the Highlight role.
  if (IsSystemColor(color)) return SystemQColor(color & 0xFF);
  // The red channel is the low byte. For example, clRed (0x0000FF) becomes QColor(255, 0, 0), and
  // the top byte is ignored.
  return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

TColor QColorToColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

// The palette's other roles are kept. Only the 3-D roles are replaced, and this does nothing when
// there is no GUI application.
void InstallSystemColors() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QPalette pal = QGuiApplication::palette();
  pal.setColor(QPalette::Button, QColor(0xd4, 0xd0, 0xc8));    // button face
  pal.setColor(QPalette::Light, QColor(0xff, 0xff, 0xff));     // button highlight
  pal.setColor(QPalette::Midlight, QColor(0xd4, 0xd0, 0xc8));  // 3-D light
  pal.setColor(QPalette::Mid, QColor(0xa0, 0xa0, 0xa0));
  pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));    // button shadow
  pal.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));  // 3-D dark shadow
  QGuiApplication::setPalette(pal);
}

// A plain value keeps its three colour bytes, so 0x7F0000FF becomes 0x000000FF.
TColor ColorToRGB(TColor color) {
  if (color == clNone) return clNone;
  if (color == clDefault || IsSystemColor(color)) return QColorToColor(ColorToQColor(color));
  return color & 0x00FFFFFF;
}

// ---- TFont ------------------------------------------------------------------------------------

TFont::TFont(QObject* parent) : QObject(parent) {}

// Each setter compares the new value with the old one before calling this, so assigning an equal
// value is silent.
void TFont::Changed() {
  if (OnChange) OnChange();
}

void TFont::SetName(const QString& value) {
  if (value == FName) return;
  FName = value;
  Changed();
}

void TFont::SetHeight(int value) {
  if (value == FHeight) return;
  FHeight = value;
  Changed();
}

// The default height of -15 gives 15 * 72 / 96 = 11.25, which rounds to 11. A positive height
// gives a negative size.
int TFont::Size() const { return static_cast<int>(std::lround(-static_cast<double>(FHeight) * 72.0 / PixelsPerInch)); }

void TFont::SetSize(int points) {
  // In 64 bits: a size near the int range gives a height beyond it, which is clamped.
  const int64_t height = std::llround(static_cast<double>(points) * PixelsPerInch / 72.0);
  // The clamp is symmetric and leaves out INT32_MIN, so the negation always fits in an int. For
  // example, SetSize(11) gives 14.67, which rounds to 15 and is stored as height -15, and Size()
  // then returns 11 again.
  SetHeight(-static_cast<int>(std::clamp<int64_t>(height, -INT32_MAX, INT32_MAX)));
}

void TFont::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

// OnChange is not part of the comparison; only the four stored attributes are.
bool TFont::SameAs(const TFont& o) const {
  return FName == o.FName && FHeight == o.FHeight && FColor == o.FColor && FStyle == o.FStyle;
}

// The four fields are copied directly rather than through the setters, so a copy that changes
// several attributes calls OnChange only once.
void TFont::Assign(const TFont& source) {
  if (&source == this || SameAs(source)) return;
  FName = source.FName;
  FHeight = source.FHeight;
  FColor = source.FColor;
  FStyle = source.FStyle;
  Changed();
}

QFont TFont::ToQFont() const {
  QFont f(FName);
  // The sign of the height is ignored, so -15 and 15 both give 15 px and 0 gives 1. The abs is
  // taken in 64 bits so that INT_MIN cannot overflow.
  f.setPixelSize(static_cast<int>(std::clamp<int64_t>(std::abs(int64_t(FHeight)), 1, MaxFontPixelSize)));
  f.setBold(FStyle.testFlag(fsBold));
  f.setItalic(FStyle.testFlag(fsItalic));
  f.setUnderline(FStyle.testFlag(fsUnderline));
  f.setStrikeOut(FStyle.testFlag(fsStrikeOut));
  f.setStyleHint(QFont::TypeWriter);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// ---- TCanvas ------------------------------------------------------------------------------------

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

// A later SetTextBackground overrides the text background only until the next SetBrushColor.
void TCanvas::SetBrushColor(TColor c) {
  FBrushColor = c;
  FTextBackground = c;
}

// Only the pointer is kept. The painter belongs to the caller, and every drawing method checks the
// pointer before using it.
void TCanvas::BeginPaint(QPainter* painter, const QRect& clip) {
  FPainter = painter;
  FClipRect = clip;
}

void TCanvas::EndPaint() {
  FPainter = nullptr;
  FClipRect = QRect();
}

// Requires a bound painter. It is called only between save and restore, so the composition mode
// does not carry over into later drawing.
void TCanvas::ApplyPen() {
  QPainter& p = *FPainter;
  switch (FPenMode) {
    case pmCopy: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case pmNot: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case pmXor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case pmNotXor: p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
  }
}

// The pen position moves even when nothing is drawn (no painter, psClear or zero length), so
// MoveTo and LineTo sequences stay consistent outside a paint.
void TCanvas::LineTo(int x, int y) {
  const QPoint from = FPenPos;
  FPenPos = QPoint(x, y);
  if (!FPainter || FPenStyle == psClear || from == FPenPos) return;
  FPainter->save();
  ApplyPen();
  const QColor colour = ColorToQColor(FPenColor);
  const int w = FPenWidth;
  if (from.x() == x || from.y() == y) {
    // Axis-aligned lines are filled as rectangles so that they cover exactly the pixels from
    // the start point up to the end point (not included), at any pen width, in every mode.
    const QRectF r = LineRect(from, FPenPos);
    // A dotted line draws one 1-pixel dot every second pixel, starting at the first pixel; a
    // length of 5 puts dots at offsets 0, 2 and 4.
    if (FPenStyle == psDot) {
      const bool horizontal = from.y() == y;
      const int len = static_cast<int>(horizontal ? r.width() : r.height());
      for (int i = 0; i < len; i += 2) {
        QRectF d =
            horizontal ? QRectF(r.left() + i, r.top(), 1, r.height()) : QRectF(r.left(), r.top() + i, r.width(), 1);
        FPainter->fillRect(d, colour);
      }
    } else {
      FPainter->fillRect(r, colour);
    }
  } else {
    // Diagonal lines go through a Qt pen of width w with flat caps.
    QPen pen(colour, w, FPenStyle == psDot ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap);
    FPainter->setPen(pen);
    FPainter->drawLine(from, FPenPos);
  }
  FPainter->restore();
}

// Example with w = 3: a = (2,5) and b = (6,5) give x 2..5 and y 4..6. Reversed, a = (6,5) and b =
// (2,5) give x 3..6, so the start pixel is kept and the end pixel is left out.
QRectF TCanvas::LineRect(QPoint a, QPoint b) const {
  const int w = FPenWidth;
  // For an even width the extra pixel falls after the centre; w = 2 gives lead 0.
  const int lead = (w - 1) / 2;  // pixels of a wide pen before the line's centre
  if (a.y() == b.y()) {
    // From a towards b, b itself excluded.
    const int left = a.x() <= b.x() ? a.x() : b.x() + 1;
    const int right = a.x() <= b.x() ? b.x() : a.x() + 1;
    return QRectF(left, a.y() - lead, right - left, w);
  }
  const int top = a.y() <= b.y() ? a.y() : b.y() + 1;
  const int bottom = a.y() <= b.y() ? b.y() : a.y() + 1;
  return QRectF(a.x() - lead, top, w, bottom - top);
}

// Only the brush is used here; the pen is ignored.
void TCanvas::FillRect(const QRect& r) {
  if (!FPainter || FBrushStyle == bsClear || r.isEmpty()) return;
  FPainter->fillRect(r, ColorToQColor(FBrushColor));
}

// The frame uses the brush colour and ignores the brush style, so it is drawn even with bsClear.
void TCanvas::FrameRect(const QRect& r) {
  if (!FPainter || r.isEmpty()) return;
  const QColor c = ColorToQColor(FBrushColor);
  FPainter->fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
  FPainter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
  FPainter->fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
  FPainter->fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

// The fill is inset by the pen width on each side even when the pen is psClear.
void TCanvas::Rectangle(const QRect& r) {
  if (!FPainter || r.isEmpty()) return;
  FillRect(r.adjusted(FPenWidth, FPenWidth, -FPenWidth, -FPenWidth));
  if (FPenStyle == psClear) return;
  // The outline runs along the rectangle's own edge pixels.
  const QPoint saved = FPenPos;
  const int w = FPenWidth;
  const int lead = (w - 1) / 2;
  // Example: w = 3 and r from (0,0) to (9,9) give lead 1 and a centre path at 1..8, so the pen
  // covers pixels 0..2 and 7..9 and stays inside r.
  const int l = r.left() + lead, t = r.top() + lead, rr = r.right() - (w - 1 - lead), b = r.bottom() - (w - 1 - lead);
  MoveTo(l, t);
  LineTo(rr, t);
  LineTo(rr, b);
  LineTo(l, b);
  // Each side leaves out its end pixel, which is where the next side starts, so every corner is
  // drawn exactly once and XOR modes do not cancel at the corners.
  LineTo(l, t);
  // The outline leaves the caller's pen position unchanged.
  FPenPos = saved;
}

// NOT of the destination ignores the source colour, so inverting the same rectangle twice restores
// it.
void TCanvas::InvertRect(const QRect& r) {
  if (!FPainter || r.isEmpty()) return;
  FPainter->save();
  FPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
  FPainter->fillRect(r, Qt::black);
  FPainter->restore();
}

void TCanvas::DrawFocusRect(const QRect& r) {
  if (!FPainter || r.isEmpty()) return;
  FPainter->save();
  FPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
  // Every other pixel around the edge is inverted, so drawing the same frame twice removes it.
  int i = 0;
  // The counter runs on across corners, so the alternation continues unbroken around the whole
  // frame.
  auto step = [&](int x, int y) {
    if ((i++ & 1) == 0) FPainter->fillRect(QRect(x, y, 1, 1), Qt::black);
  };
  const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
  for (int x = l; x <= rr; ++x) step(x, t);
  // This starts at t + 1 because the top loop has already stepped the corner (rr, t).
  for (int y = t + 1; y <= b; ++y) step(rr, y);
  // For a one-row or one-column rectangle these guards skip the edges that have already been
  // walked. A pixel visited twice would be inverted twice and vanish.
  if (b > t)
    for (int x = rr - 1; x >= l; --x) step(x, b);
  if (rr > l)
    for (int y = b - 1; y > t; --y) step(l, y);
  FPainter->restore();
}

void TCanvas::TextRect(const QRect& r, int x, int y, const QString& text) {
  if (!FPainter || r.isEmpty()) return;
  FPainter->save();
  // The clip is intersected with the existing clip and undone by restore.
  FPainter->setClipRect(r, Qt::IntersectClip);
  if (FBrushStyle != bsClear) FPainter->fillRect(r, ColorToQColor(FTextBackground));
  const QFont font = FFont.ToQFont();
  FPainter->setFont(font);
  FPainter->setPen(ColorToQColor(FFont.Color()));
  const QFontMetrics fm(font);
  // y is the top of the text cell, so the baseline is placed one ascent below it.
  FPainter->drawText(QPoint(x, y + fm.ascent()), text);
  FPainter->restore();
}

void TCanvas::TextOut(int x, int y, const QString& text) {
  if (!FPainter) return;
  const QFont font = FFont.ToQFont();
  const QFontMetrics fm(font);
  FPainter->save();
  if (FBrushStyle != bsClear)
    FPainter->fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), ColorToQColor(FTextBackground));
  FPainter->setFont(font);
  FPainter->setPen(ColorToQColor(FFont.Color()));
  FPainter->drawText(QPoint(x, y + fm.ascent()), text);
  FPainter->restore();
  // The pen position moves to the end of the text at the same y.
  FPenPos = QPoint(x + fm.horizontalAdvance(text), y);
}

// This needs no painter: it builds a QFont from the current attributes on every call.
QSize TCanvas::TextExtent(const QString& text) const {
  const QFontMetrics fm(FFont.ToQFont());
  return QSize(fm.horizontalAdvance(text), fm.height());
}

int TCanvas::TextWidth(const QString& text) const { return TextExtent(text).width(); }
int TCanvas::TextHeight(const QString& text) const { return TextExtent(text).height(); }

// Null images and pixmaps are skipped.
void TCanvas::Draw(int x, int y, const QImage& image) {
  if (FPainter && !image.isNull()) FPainter->drawImage(QPoint(x, y), image);
}

void TCanvas::Draw(int x, int y, const QPixmap& pixmap) {
  if (FPainter && !pixmap.isNull()) FPainter->drawPixmap(QPoint(x, y), pixmap);
}

// The image is scaled to fill r.
void TCanvas::StretchDraw(const QRect& r, const QImage& image) {
  if (FPainter && !image.isNull() && !r.isEmpty()) FPainter->drawImage(r, image);
}

}  // namespace vexa
