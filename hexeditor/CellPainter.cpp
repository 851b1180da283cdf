/*
 * Keeps rendered character tiles in groups keyed by box size and colours, and paints cells on a
 * QPainter through TKorHCellPainter. The painter decides once, at construction, whether tiles may
 * be copied and refreshes the tile cache through Follow. It resolves colours through a per-paint
 * cache and reuses pens from a small ring. Text and TextRun copy tiles where that is allowed;
 * otherwise Text fills the box and draws the string under a temporary clip.
 */
#include "hexeditor/CellPainter.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <algorithm>
#include <cstring>

namespace vexa {

namespace {

// More tiles than this (a Unicode view scrolled through many scripts) start the cache afresh.
constexpr size_t kMaxTiles = 16384;

}  // namespace

// ---- glyph tiles ------------------------------------------------------------------------------

void TKorHGlyphTiles::Follow(const QFont& Font, int DpiX, int DpiY) {
  // The tiles stay only while font and resolution match and fewer than kMaxTiles exist. The count
  // can pass kMaxTiles during a paint; the next Follow then starts afresh.
  if (Font == FFont && DpiX == FDpiX && DpiY == FDpiY && FCount < kMaxTiles) return;
  FGroups.clear();
  // FLast points into a group being freed, so it is cleared with the groups.
  FLast = nullptr;
  FCount = 0;
  FFont = Font;
  FDpiX = DpiX;
  FDpiY = DpiY;
}

const QImage& TKorHGlyphTiles::Tile(const QFont& Font, int Ascent, const QSize& Size, char16_t Ch, QRgb Text,
                                    QRgb Background) {
  // Groups are not keyed by font, so Follow must already have run for the current font. FLast lets
  // consecutive calls with the same size and colours skip the search.
  Group* g = FLast;
  if (!g || g->Size != Size || g->Text != Text || g->Background != Background) {
    g = nullptr;
    for (const auto& candidate : FGroups)
      if (candidate->Size == Size && candidate->Text == Text && candidate->Background == Background) {
        g = candidate.get();
        break;
      }
    if (!g) {
      FGroups.push_back(std::make_unique<Group>());
      g = FGroups.back().get();
      g->Size = Size;
      g->Text = Text;
      g->Background = Background;
    }
    FLast = g;
  }
  // operator[] inserts a null image for a new character above 255; a null image marks a tile not
  // yet rendered.
  QImage& tile = Ch < 256 ? g->Low[Ch] : g->High[Ch];
  if (tile.isNull()) {
    tile = Render(Font, Ascent, Size, Ch, Text, Background);
    // FCount counts tiles over all groups and is what Follow checks against kMaxTiles.
    ++FCount;
  }
  return tile;
}

QImage TKorHGlyphTiles::Render(const QFont& Font, int Ascent, const QSize& Size, char16_t Ch, QRgb Text,
                               QRgb Background) const {
  QImage tile(Size, QImage::Format_RGB32);
  // The tile measures the font at the device's resolution.
  tile.setDotsPerMeterX(qRound(FDpiX / 0.0254));
  tile.setDotsPerMeterY(qRound(FDpiY / 0.0254));
  tile.fill(Background);
  QPainter p(&tile);
  p.setFont(Font);
  p.setPen(QColor::fromRgba(Text));
  // The baseline sits at Ascent, just as Text draws at Y + Ascent, so a tile matches direct
  // drawing.
  p.drawText(QPoint(0, Ascent), QString(QChar(Ch)));
  return tile;
}

// ---- the cell painter ----------------------------------------------------------------------------

TKorHCellPainter::TKorHCellPainter(QPainter& Painter, const QFont& AFont, TKorHGlyphTiles& ATiles)
    : P(Painter), Font(AFont), Ascent(QFontMetrics(AFont).ascent()), Tiles(ATiles) {
  P.setFont(Font);
  // An invalid QColor marks a system colour not yet resolved in this paint.
  SystemColors.fill(QColor());
  const QPaintDevice* device = P.device();
  const QTransform& t = P.deviceTransform();
  // Tiles are pixel copies, so they are used only without scaling, without fractional offsets and
  // without blending: device ratio 1, whole-pixel translation, full opacity, SourceOver.
  UseTiles = device && device->devicePixelRatioF() == 1.0 && t.type() <= QTransform::TxTranslate &&
             t.dx() == qRound(t.dx()) && t.dy() == qRound(t.dy()) && P.opacity() == 1.0 &&
             P.compositionMode() == QPainter::CompositionMode_SourceOver;
  if (UseTiles) Tiles.Follow(Font, device->logicalDpiX(), device->logicalDpiY());
}

QColor TKorHCellPainter::Resolve(TColor c) {
  if (IsSystemColor(c) || c == clDefault) {
    // clDefault shares slot 5; other system colours use their low byte as index, and an index past
    // the 32 slots is resolved on every call.
    const size_t index = c == clDefault ? 5 : static_cast<size_t>(c & 0xFF);
    if (index < SystemColors.size()) {
      if (!SystemColors[index].isValid()) SystemColors[index] = ColorToQColor(c);
      return SystemColors[index];
    }
    return ColorToQColor(c);
  }
  // clNone becomes transparent, which Text and TextRun treat as not opaque and so draw without
  // tiles.
  if (c == clNone) return QColor(Qt::transparent);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void TKorHCellPainter::Fill(const QRect& r, TColor c) {
  if (!r.isEmpty()) P.fillRect(r, Resolve(c));
}

void TKorHCellPainter::Text(const QRect& Box, const QRect& Area, int X, int Y, const QString& Text, TColor Fg,
                            TColor Bg) {
  const QRect clip = Box & Area;
  if (clip.isEmpty()) return;
  const QColor bg = Resolve(Bg);
  // Tiles serve only a single character drawn at the box's corner on an opaque background;
  // everything else takes the clipped path below.
  if (UseTiles && Text.size() == 1 && bg.alpha() == 255 && X == Box.left() && Y == Box.top()) {
    const QImage& tile = Tiles.Tile(Font, Ascent, Box.size(), Text[0].unicode(), Resolve(Fg).rgba(), bg.rgba());
    if (clip == Box)
      P.drawImage(Box.topLeft(), tile);
    else
      P.drawImage(clip.topLeft(), tile, clip.translated(-Box.topLeft()));
    return;
  }
  P.fillRect(clip, bg);
  if (Text.isEmpty()) return;
  UsePen(Resolve(Fg));
  // The clip narrows to the visible box for drawText, then returns to the base clip.
  P.setClipRect(clip);
  P.drawText(QPoint(X, Y + Ascent), Text);
  SetBaseClip(BaseClip);
}

bool TKorHCellPainter::TextRun(const QRect& Box, const char16_t* Chars, int Count, TColor Fg, TColor Bg) {
  const QColor bg = Resolve(Bg);
  if (!UseTiles || bg.alpha() != 255 || Count <= 0 || Box.isEmpty()) return false;
  const int w = Box.width(), h = Box.height();
  // The strip grows only in width and is rebuilt when the height changes; a run uses its leftmost
  // w × Count pixels.
  if (Strip.width() < w * Count || Strip.height() != h)
    Strip = QImage(std::max(w * Count, Strip.width()), h, QImage::Format_RGB32);
  const QRgb fg = Resolve(Fg).rgba();
  uchar* bits = Strip.bits();
  const qsizetype stride = Strip.bytesPerLine();
  const size_t rowBytes = size_t(w) * sizeof(QRgb);
  for (int i = 0; i < Count; ++i) {
    const QImage& tile = Tiles.Tile(Font, Ascent, Box.size(), Chars[i], fg, bg.rgba());
    // Both images are RGB32, so one tile row is w × 4 bytes, e.g. 32 bytes for w = 8, placed i × w
    // pixels across the strip.
    for (int y = 0; y < h; ++y) std::memcpy(bits + y * stride + i * rowBytes, tile.constScanLine(y), rowBytes);
  }
  P.drawImage(Box.topLeft(), Strip, QRect(0, 0, w * Count, h));
  return true;
}

void TKorHCellPainter::SetBaseClip(const QRect& r) {
  BaseClip = r;
  // A null rectangle turns clipping off, leaving only the paint region.
  if (r.isNull())
    P.setClipping(false);
  else
    P.setClipRect(r);
}

void TKorHCellPainter::HLine(int x0, int x1, int y, TColor c) {
  if (x1 > x0) P.fillRect(QRect(x0, y, x1 - x0, 1), Resolve(c));
}

void TKorHCellPainter::VLine(int x, int y0, int y1, TColor c) {
  if (y1 > y0) P.fillRect(QRect(x, y0, 1, y1 - y0), Resolve(c));
}

void TKorHCellPainter::UsePen(const QColor& c) {
  const QRgb rgb = c.rgba();
  if (HasPen && rgb == PenRgb) return;
  for (auto& [key, pen] : Pens) {
    if (key == rgb) {
      P.setPen(pen);
      HasPen = true;
      PenRgb = rgb;
      return;
    }
  }
  // A colour not in the ring overwrites slots in turn, e.g. the ninth new colour replaces slot 0.
  Pens[NextPen] = {rgb, QPen(c)};
  P.setPen(Pens[NextPen].second);
  NextPen = (NextPen + 1) % Pens.size();
  HasPen = true;
  PenRgb = rgb;
}

}  // namespace vexa
