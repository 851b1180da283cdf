#pragma once
// TKorHCellPainter draws the cells of one paint on a QPainter: fills, lines and one-line
// texts drawn opaque in their box. Colours are resolved once per paint, and a text of one
// character on an opaque background is drawn from TKorHGlyphTiles: the box as it looks with
// that character, rendered once and then copied wherever the same character appears in the
// same colours, so that a repaint costs a copy per cell instead of a text layout.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Graphics.h"

namespace vexa {

// Rendered boxes of single characters, by box size, colours and character. The tiles are
// exactly what drawing the text into its box gives, so copying one changes no pixel of the
// picture. Kept between paints; they are dropped when the font or the device changes.
class TKorHGlyphTiles {
public:
  // The tile of Ch in a Size box with the text at (0, Ascent): Text on Background.
  const QImage& Tile(const QFont& Font, int Ascent, const QSize& Size, char16_t Ch, QRgb Text, QRgb Background);
  // Drops every tile unless Font and the device resolution are the ones they were made for.
  void Follow(const QFont& Font, int DpiX, int DpiY);
  size_t Count() const { return FCount; }

private:
  struct Group {
    QSize Size;
    QRgb Text;
    QRgb Background;
    std::array<QImage, 256> Low;
    std::unordered_map<char16_t, QImage> High;
  };
  QImage Render(const QFont& Font, int Ascent, const QSize& Size, char16_t Ch, QRgb Text, QRgb Background) const;

  std::vector<std::unique_ptr<Group>> FGroups;
  Group* FLast = nullptr;
  size_t FCount = 0;
  QFont FFont;
  int FDpiX = 0;
  int FDpiY = 0;
};

class TKorHCellPainter {
public:
  TKorHCellPainter(QPainter& Painter, const QFont& Font, TKorHGlyphTiles& Tiles);

  QPainter& Painter() { return P; }
  QColor Resolve(TColor c);
  void Fill(const QRect& r, TColor c);
  // One line of text drawn opaque: Box is filled with Bg and the text is drawn with its top-left
  // corner at (X, Y) in Fg, clipped to Box & Area.
  void Text(const QRect& Box, const QRect& Area, int X, int Y, const QString& Text, TColor Fg, TColor Bg);
  // Count one-character texts side by side, each drawn opaque in a Box.size() box, the first at
  // Box, the next Box.width() further right, and so on: their tiles are copied into one strip that
  // is drawn at once. False (and nothing drawn) where tiles are not used; then Text draws them.
  bool TextRun(const QRect& Box, const char16_t* Chars, int Count, TColor Fg, TColor Bg);
  // The clip every drawing call keeps to (a null rectangle: none but the paint region).
  void SetBaseClip(const QRect& r);
  void HLine(int x0, int x1, int y, TColor c);
  void VLine(int x, int y0, int y1, TColor c);

private:
  void UsePen(const QColor& c);

  QPainter& P;
  QFont Font;
  int Ascent;
  TKorHGlyphTiles& Tiles;
  // Tiles are copied only where a device pixel is a logical pixel.
  bool UseTiles;
  std::array<QColor, 32> SystemColors;
  std::array<std::pair<QRgb, QPen>, 8> Pens{};
  size_t NextPen = 0;
  bool HasPen = false;
  QRgb PenRgb = 0;
  QRect BaseClip;
  QImage Strip;  // TextRun's strip, kept for the next run
};

}  // namespace vexa
