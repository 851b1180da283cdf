// Painting the control and the display settings that only change the picture.
//
// Paint draws, in this order: the ruler corner and ruler cells, then row by row the offset
// cell and the data cells of the visible columns, then the strips right of and below the
// grid and the gutter and ruler edges. Only cells that are visible and meet the repainted
// rectangle are visited. Text is never measured here: every cell is CharWidth wide for its
// text and one character high, and the offset text is right-aligned by its length.
//
// TKorHEditorPainter draws with a const view of the control; the handlers, which get the control
// itself as their Sender, reach it through TKorHPaintHooks. A data row is drawn in three passes:
// the brushes in runs of one colour, the texts from glyph tiles (a run of one colour pair copied
// at once), then the marks (drop marker, cursor frames, grid lines) in column order. No pixel of
// a cell reaches into the next one, so this gives the picture of cell-by-cell drawing; with an
// OnDrawCell handler, which may draw anything, the cells are drawn one by one. Rectangles follow
// the grid's QRect convention (right() is the last pixel inside); a "right edge" or "bottom
// edge" is one past the last pixel.

#include <QPainter>
#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "hexeditor/CellColors.h"
#include "hexeditor/CellPainter.h"
#include "hexeditor/KorHexEditor.h"
#include "platform/CodePages.h"

namespace vexa {

// ---- display settings -------------------------------------------------------------------------

void TCustomKorHexEditor::SetFocusFrame(bool value) {
  if (value == FFocusFrame) return;
  FFocusFrame = value;
  viewport()->update();
}

void TCustomKorHexEditor::SetDrawGridLines(bool value) {
  if (value == FDrawGridLines) return;
  FDrawGridLines = value;
  viewport()->update();
}

void TCustomKorHexEditor::SetDrawGutter3D(bool value) {
  if (value == FDrawGutter3D) return;
  FDrawGutter3D = value;
  viewport()->repaint();
}

void TCustomKorHexEditor::SetShowPositionIfNotFocused(bool value) {
  if (value == FShowPositionIfNotFocused) return;
  FShowPositionIfNotFocused = value;
  viewport()->update();
}

void TCustomKorHexEditor::SetHideSelection(bool value) {
  if (value == FHideSelection) return;
  FHideSelection = value;
  if (!Focused() && SelectionLength() > 0) viewport()->update();
}

void TCustomKorHexEditor::SetGraySelectionIfNotFocused(bool value) {
  if (value == FGraySelectionIfNotFocused) return;
  FGraySelectionIfNotFocused = value;
  if (!Focused() && SelectionLength() > 0 && !FHideSelection) viewport()->update();
}

void TCustomKorHexEditor::SetDropMarker(bool Visible, int ACol, int ARow) {
  const TGridCoord cell{ACol, ARow};
  if (Visible == FDropMarkerVisible && cell == FDropMarkerCell) return;
  if (FDropMarkerVisible) InvalidateCell(FDropMarkerCell.X, FDropMarkerCell.Y);
  FDropMarkerVisible = Visible;
  FDropMarkerCell = cell;
  if (Visible) InvalidateCell(ACol, ARow);
}

// ---- painting -----------------------------------------------------------------------------------

// The handlers a paint calls, which receive the control itself.
struct TKorHPaintHooks {
  // The offset text of a row's first byte (FormatOffset, which may ask OnGetOffsetText).
  std::function<QString(uint32_t Position)> OffsetText;
  // Asks OnDrawCell about a text cell with the canvas prepared; false: draw nothing of it.
  std::function<bool(int ACol, int ARow, QString& Text, const QRect& Box)> DrawCell;
};

class TKorHEditorPainter {
public:
  TKorHEditorPainter(const TCustomKorHexEditor& Editor, TCanvas& Canvas, TKorHCellPainter& Cells,
                     const TKorHPaintHooks& Hooks);
  // False when there is nothing to paint.
  bool Prepare();
  void PaintRuler();
  void PaintRow(int ARow, int Top, int Height);
  void PaintStrips();
  void PaintEdges();
  int RowsTop() const { return Info.Vert.FixedBoundary; }
  int ClientHeight() const { return Info.Vert.GridExtent; }
  const QRect& Region() const { return FRegion; }

private:
  struct Column {
    int Col;
    int Left;
    int Width;
  };
  // A data cell of the row being drawn.
  struct Cell {
    const Column* At;
    int64_t Pos;
    bool HexCell;
    bool HasText;
    QChar Text;
    TKorHCellColors Colors;
  };

  void CollectColumns();
  void TextCell(int ACol, int ARow, const QRect& CellRect, const QRect& Box, const QRect& Area, int TextX, TColor Brush,
                TColor Fg, TColor Bg, TColor* UsedFg = nullptr);
  void PaintOffsetCell(int ARow, int Top, int Height);
  Cell DataCell(const Column& At, int64_t RowStart) const;
  void PaintCellsInPasses(int Top, int Height);
  size_t PaintTextRun(size_t First, int Top, int Height);
  void PaintCellsOneByOne(int ARow, int Top, int Height);
  void PaintMarks(const Cell& C, TColor UsedFg, int ARow, int Top, int Height);
  void PaintCursorFrame(const Cell& C, int ARow, int Top, int Height);

  const TCustomKorHexEditor& E;
  const TKorHGridLayout& L;
  TCanvas& Canvas;
  TKorHCellPainter& Cells;
  const TKorHPaintHooks& Hooks;
  TGridDrawInfo Info;
  QRect FRegion;
  QRect Client;
  QRect DataArea;
  std::vector<Column> Columns;
  std::vector<Cell> RowCells;
  std::vector<char16_t> RunChars;
  QString Text;
  std::array<QChar, 256> AnsiChars;
  const uint8_t* Data = nullptr;
  int32_t DataSize = 0;
  int Cw = 0;
  bool Focused = false;
  bool SelectionShown = false;
  bool GraySelection = false;
  int OtherCurCol = 0;
};

TKorHEditorPainter::TKorHEditorPainter(const TCustomKorHexEditor& Editor, TCanvas& ACanvas, TKorHCellPainter& ACells,
                                       const TKorHPaintHooks& AHooks)
    : E(Editor), L(Editor.Layout()), Canvas(ACanvas), Cells(ACells), Hooks(AHooks) {}

bool TKorHEditorPainter::Prepare() {
  E.CalcDrawInfo(Info);
  Client = QRect(0, 0, Info.Horz.GridExtent, Info.Vert.GridExtent);
  FRegion = E.UpdateRect().isNull() ? Client : (E.UpdateRect() & Client);
  if (FRegion.isEmpty()) return false;
  DataArea = QRect(Info.Horz.FixedBoundary, Info.Vert.FixedBoundary, Client.width() - Info.Horz.FixedBoundary,
                   Client.height() - Info.Vert.FixedBoundary);
  Focused = E.Focused();
  DataSize = E.DataSize();
  Data = DataSize > 0 ? E.FDataStorage->RawPointer(0) : nullptr;
  Cw = E.CharWidth();
  SelectionShown = E.FSelectionAnchor >= 0 && !(E.HideSelection() && !Focused);
  GraySelection = E.GraySelectionIfNotFocused() && !Focused;
  OtherCurCol = L.OtherFieldCol(E.Col());
  for (int b = 0; b < 256; ++b) AnsiChars[b] = QChar(AnsiToWideChar(E.ByteToDisplayChar(uint8_t(b))));
  // The client area takes the control's colour before anything else is drawn.
  Cells.Fill(FRegion, E.Color());
  CollectColumns();
  return true;
}

// The visible scrolled columns that meet the region.
void TKorHEditorPainter::CollectColumns() {
  Columns.clear();
  int x = Info.Horz.FixedBoundary;
  for (int c = E.LeftCol(); c <= L.LastCol() && x < Client.width() && x <= FRegion.right(); ++c) {
    const int w = E.ColWidths(c);
    if (w <= 0) continue;
    if (x + w > FRegion.left()) Columns.push_back({c, x, w});
    x += w;
  }
}

// Prepares the canvas for a text cell, asks the handler, and draws what it left enabled: the
// whole cell in the brush colour, then the text opaque in its box.
void TKorHEditorPainter::TextCell(int ACol, int ARow, const QRect& CellRect, const QRect& Box, const QRect& Area,
                                  int TextX, TColor Brush, TColor Fg, TColor Bg, TColor* UsedFg) {
  if (Hooks.DrawCell) {
    Canvas.SetBrushColor(Brush);
    Canvas.SetBrushStyle(bsSolid);
    Canvas.SetTextBackground(Bg);
    Canvas.Font().SetColor(Fg);
    const bool defaultDraw = Hooks.DrawCell(ACol, ARow, Text, Box);
    if (UsedFg) *UsedFg = Canvas.Font().Color();
    if (!defaultDraw) return;
    Brush = Canvas.BrushColor();
    Fg = Canvas.Font().Color();
    Bg = Canvas.TextBackground();
  }
  Cells.Fill(CellRect & Area, Brush);
  Cells.Text(Box & CellRect, Area, TextX, CellRect.top(), Text, Fg, Bg);
}

// Corner cells, then one label per scrolled column.
void TKorHEditorPainter::PaintRuler() {
  const int h = E.RowHeights(0);
  if (!L.ShowRuler() || h <= 0 || FRegion.top() >= h) return;
  const TKorHColors& colors = *E.Colors();
  for (int c = 0, x = 0; c < E.FixedCols(); x += E.ColWidths(c), ++c) {
    const int w = E.ColWidths(c);
    if (w <= 0) continue;
    const QRect cell(x, 0, w, h);
    Text.clear();
    TextCell(c, 0, cell, c == 0 ? cell : QRect(x, 0, Cw, h), Client, x, colors.OffsetBackGround(), colors.Offset(),
             colors.OffsetBackGround());
  }
  const QRect area(Info.Horz.FixedBoundary, 0, Client.width() - Info.Horz.FixedBoundary, h);
  const QString& hexRuler = E.HexRulerText();
  const QString& charRuler = E.CharRulerText();
  const int sepCol = L.SeparatorCol();
  for (const Column& pc : Columns) {
    const int c = pc.Col;
    if (c == sepCol) {
      Text = QStringLiteral("  ");
    } else {
      const QString& labels = c < sepCol ? hexRuler : charRuler;
      const int i = c < sepCol ? c - L.FirstHexCol : c - L.FirstCharCol();
      Text.resize(1);
      Text[0] = i < labels.size() ? labels[i] : QChar(' ');
    }
    const bool current = c == E.Col();
    TextCell(c, 0, QRect(pc.Left, 0, pc.Width, h), QRect(pc.Left, 0, Cw, h), area, pc.Left, colors.OffsetBackGround(),
             current ? colors.CurrentOffset() : colors.Offset(),
             current ? colors.CurrentOffsetBackground() : colors.OffsetBackGround());
  }
}

// The offset text right-aligned in column 0 with the bookmark glyphs, and the gap after it.
void TKorHEditorPainter::PaintOffsetCell(int ARow, int Top, int Height) {
  const TKorHColors& colors = *E.Colors();
  const int gutterW = E.ColWidths(0);
  if (gutterW > 0 && FRegion.left() < Info.Horz.FixedBoundary) {
    const bool current = ARow == E.Row();
    const QRect cell(0, Top, gutterW, Height);
    Text = Hooks.OffsetText(static_cast<uint32_t>(L.RowStart(ARow)));
    const TColor back = current ? colors.CurrentOffsetBackground() : colors.OffsetBackGround();
    TextCell(0, ARow, cell, cell, QRect(0, 0, Info.Horz.FixedBoundary, Client.height()),
             gutterW - int(Text.size()) * Cw - 4, back, current ? colors.CurrentOffset() : colors.Offset(), back);
    E.DrawBookmarkGlyphs(Cells.Painter(), ARow, cell);
  }
  if (E.DrawGridLines() && E.FixedCols() > 1)
    Cells.HLine(gutterW, gutterW + E.ColWidths(1), Top + Height - 1, colors.Grid());
}

// The position, text and colours of a data cell.
TKorHEditorPainter::Cell TKorHEditorPainter::DataCell(const Column& At, int64_t RowStart) const {
  const int c = At.Col;
  Cell cell{&At, RowStart + L.ByteInRow(c), L.IsHexCol(c), false, QChar(), {}};
  TKorHCellState state;
  state.HexCell = cell.HexCell;
  state.Active = cell.HexCell ? !E.ActiveCharField() : E.ActiveCharField();
  state.FieldEnd = L.IsFieldEndCol(c);
  state.OddGroup = L.IsOddGroupCol(c);
  const int32_t p = int32_t(cell.Pos);
  state.Changed = E.IsByteChanged(p) || (!cell.HexCell && L.UnicodeChars() && E.IsByteChanged(p + 1));
  if (cell.Pos < DataSize) {
    cell.HasText = true;
    if (cell.HexCell) {
      const uint8_t b = Data[p];
      const bool high = L.IsHighDigitCol(c) != (E.SwapNibbles() != 0);
      cell.Text = QLatin1Char(E.HexDigits()[high ? b >> 4 : b & 0x0F]);
    } else {
      cell.Text = L.UnicodeChars() ? QChar(E.UnicodeCharAt(p)) : AnsiChars[Data[p]];
    }
    if (SelectionShown && E.IsSelected(p)) {
      state.Selected = true;
      state.Gray = GraySelection;
      state.SelectionEnd = (cell.HexCell ? p : p + L.BytesPerChar() - 1) == E.SelectionEnd();
    }
  }
  cell.Colors = ChooseCellColors(*E.Colors(), E.Font()->Color(), state);
  return cell;
}

void TKorHEditorPainter::PaintRow(int ARow, int Top, int Height) {
  PaintOffsetCell(ARow, Top, Height);
  const int64_t rowStart = L.RowStart(ARow);
  RowCells.clear();
  for (const Column& pc : Columns) {
    if (pc.Col == L.SeparatorCol()) {
      if (E.DrawGridLines()) {
        Cells.VLine(pc.Left, Top, Top + Height, E.Colors()->Grid());
        Cells.HLine(pc.Left, pc.Left + pc.Width, Top + Height - 1, E.Colors()->Grid());
      }
      continue;
    }
    RowCells.push_back(DataCell(pc, rowStart));
  }
  if (Hooks.DrawCell)
    PaintCellsOneByOne(ARow, Top, Height);
  else
    PaintCellsInPasses(Top, Height);
  // Frames that reach into columns scrolled out of view stay out of the fixed area.
  Cells.SetBaseClip(DataArea);
  if (!Hooks.DrawCell)
    for (const Cell& c : RowCells) PaintMarks(c, c.Colors.Text, ARow, Top, Height);
  Cells.SetBaseClip(QRect());
}

void TKorHEditorPainter::PaintCellsOneByOne(int ARow, int Top, int Height) {
  Cells.SetBaseClip(DataArea);
  for (const Cell& c : RowCells) {
    TColor usedFg = c.Colors.Text;
    if (c.HasText) {
      Text = QString(c.Text);
      const QRect cell(c.At->Left, Top, c.At->Width, Height);
      TextCell(c.At->Col, ARow, cell, QRect(c.At->Left, Top, Cw, Height), DataArea, c.At->Left, c.Colors.Brush,
               c.Colors.Text, c.Colors.Background, &usedFg);
    }
    PaintMarks(c, usedFg, ARow, Top, Height);
  }
  Cells.SetBaseClip(QRect());
}

// The brushes of neighbouring cells in runs of one colour, then the texts.
void TKorHEditorPainter::PaintCellsInPasses(int Top, int Height) {
  size_t i = 0;
  while (i < RowCells.size()) {
    if (!RowCells[i].HasText) {
      ++i;
      continue;
    }
    const TColor brush = RowCells[i].Colors.Brush;
    const int left = RowCells[i].At->Left;
    int right = left + RowCells[i].At->Width;
    for (++i; i < RowCells.size() && RowCells[i].HasText && RowCells[i].Colors.Brush == brush &&
              RowCells[i].At->Left == right;
         ++i)
      right += RowCells[i].At->Width;
    Cells.Fill(QRect(left, Top, right - left, Height) & DataArea, brush);
  }
  for (i = 0; i < RowCells.size();) i = PaintTextRun(i, Top, Height);
}

// The texts of the cells from First on that sit side by side in whole boxes of one colour pair
// in one strip, or the text of the first one alone; returns the index after them.
size_t TKorHEditorPainter::PaintTextRun(size_t First, int Top, int Height) {
  const Cell& c = RowCells[First];
  if (!c.HasText) return First + 1;
  const QRect box = QRect(c.At->Left, Top, Cw, Height) & QRect(c.At->Left, Top, c.At->Width, Height);
  size_t end = First;
  RunChars.clear();
  while (end < RowCells.size()) {
    const Cell& n = RowCells[end];
    const QRect nBox(box.left() + int(end - First) * Cw, Top, Cw, Height);
    if (!n.HasText || n.At->Left != nBox.left() || n.At->Width < Cw || n.Colors.Text != c.Colors.Text ||
        n.Colors.Background != c.Colors.Background || (nBox & DataArea) != nBox)
      break;
    RunChars.push_back(n.Text.unicode());
    ++end;
  }
  if (end > First && Cells.TextRun(box, RunChars.data(), int(RunChars.size()), c.Colors.Text, c.Colors.Background))
    return end;
  Text = QString(c.Text);
  Cells.Text(box, DataArea, c.At->Left, Top, Text, c.Colors.Text, c.Colors.Background);
  return First + 1;
}

// The insertion mark of a pending drop (also at the append point, which has no data), the
// cursor frame and the grid lines of a cell.
void TKorHEditorPainter::PaintMarks(const Cell& C, TColor UsedFg, int ARow, int Top, int Height) {
  const int c = C.At->Col;
  const TGridCoord marker = E.DropMarkerCell();
  if (E.DropMarkerVisible() && marker.X == c && marker.Y == ARow && C.Pos <= DataSize) {
    Canvas.SetPenColor(UsedFg);
    const int savedWidth = Canvas.PenWidth();
    Canvas.SetPenWidth(2);
    Canvas.MoveTo(C.At->Left + 1, Top + 1);
    Canvas.LineTo(C.At->Left + 1, Top + Height - 1);
    Canvas.SetPenWidth(savedWidth);
  }
  PaintCursorFrame(C, ARow, Top, Height);
  if (E.DrawGridLines()) {
    const int right = C.At->Left + C.At->Width;
    Cells.HLine(C.At->Left, right, Top + Height - 1, E.Colors()->Grid());
    if (c == L.LastCol()) Cells.VLine(right - 1, Top, Top + Height - 1, E.Colors()->Grid());
  }
}

// The caret byte's partner in the other field while focused, the caret cell itself while not
// focused (when asked).
void TKorHEditorPainter::PaintCursorFrame(const Cell& C, int ARow, int Top, int Height) {
  const int c = C.At->Col;
  const int left0 = C.At->Left;
  const int curCol = E.Col();
  QRect frame;
  TColor frameColor = E.Colors()->CursorFrame();
  if (Focused && ARow == E.Row()) {
    const int digits = L.DigitsPerChar();
    if (C.HexCell && OtherCurCol == c - (digits - 1) && L.IsCharCol(curCol)) {
      int left = left0;
      for (int k = 1; k < digits; ++k) left -= E.ColWidths(c - k);
      frame = QRect(left, Top, left0 + Cw - left, Height - 1);
    } else if (!C.HexCell && OtherCurCol == c && curCol < L.SeparatorCol()) {
      frame = QRect(left0, Top, Cw, Height - 1);
    }
  } else if (!Focused && E.ShowPositionIfNotFocused() && c == curCol && ARow == E.Row()) {
    frame = QRect(left0, Top, Cw, Height - 1);
    frameColor = E.Colors()->NonFocusCursorFrame();
  }
  if (frame.isEmpty()) return;
  if (E.FocusFrame()) {
    Canvas.DrawFocusRect(frame);
    return;
  }
  Canvas.SetBrushStyle(bsClear);
  Canvas.SetPenColor(frameColor);
  Canvas.SetPenWidth(1);
  Canvas.Rectangle(frame);
  Canvas.SetBrushStyle(bsSolid);
}

// The strips right of and below the grid.
void TKorHEditorPainter::PaintStrips() {
  const int clientW = Client.width(), clientH = Client.height();
  const int gutterW = E.ColWidths(0);
  const int rulerH = E.RowHeights(0) + E.RowHeights(1);
  const TColor offsetBack = E.Colors()->OffsetBackGround();
  // Nothing of the grid reaches past it: the strips keep the colour Prepare filled in.
  if (Info.Horz.GridBoundary < clientW) {
    const int x = Info.Horz.GridBoundary;
    Cells.Fill(QRect(x, 0, clientW - x, std::min(rulerH, Info.Vert.GridBoundary)), offsetBack);
  }
  if (Info.Vert.GridBoundary < clientH) {
    const int y = Info.Vert.GridBoundary;
    Cells.Fill(QRect(0, y, gutterW, clientH - y), offsetBack);
  }
}

// The gutter's right edge and the ruler's lower edge.
void TKorHEditorPainter::PaintEdges() {
  const int clientW = Client.width(), clientH = Client.height();
  const int gutterW = E.ColWidths(0);
  const int rulerH = E.RowHeights(0) + E.RowHeights(1);
  const TColor grid = E.Colors()->Grid();
  if (gutterW != 0) {
    if (E.DrawGutter3D()) {
      Cells.VLine(gutterW, rulerH, clientH, clBtnShadow);
      Cells.VLine(gutterW - 1, rulerH, clientH, clBtnHighlight);
    } else if (E.DrawGridLines()) {
      Cells.VLine(gutterW - 1, rulerH, clientH, grid);
    }
  }
  if (L.ShowRuler()) {
    const int x0 = std::max(0, gutterW - 1);
    if (E.DrawGutter3D()) {
      Cells.HLine(x0, clientW, rulerH - 1, clBtnShadow);
      Cells.HLine(x0, clientW, rulerH - 2, clBtnHighlight);
    } else if (E.DrawGridLines()) {
      Cells.HLine(x0, clientW, rulerH - 1, grid);
    }
  }
}

void TCustomKorHexEditor::Paint() {
  TCanvas& canvas = *Canvas();
  QPainter* painter = canvas.Painter();
  if (!painter) return;
  if (FCharWidth <= 0) {
    // No cells to lay out: the view shows the control's colour (it has no background of its own).
    painter->fillRect(UpdateRect().isNull() ? viewport()->rect() : UpdateRect(), ColorToQColor(Color()));
    return;
  }
  canvas.Font().Assign(*FFont);
  TKorHCellPainter cells(*painter, FFont->ToQFont(), FGlyphTiles);
  TKorHPaintHooks hooks;
  hooks.OffsetText = [this](uint32_t position) { return FormatOffset(position); };
  if (OnDrawCell)
    hooks.DrawCell = [this, &canvas](int c, int r, QString& text, const QRect& box) {
      bool defaultDraw = true;
      OnDrawCell(this, &canvas, c, r, text, box, defaultDraw);
      return defaultDraw;
    };
  TKorHEditorPainter p(*this, canvas, cells, hooks);
  if (!p.Prepare()) return;
  p.PaintRuler();
  const QRect& region = p.Region();
  for (int r = TopRow(), y = p.RowsTop(); r < RowCount() && y < p.ClientHeight() && y <= region.bottom(); ++r) {
    const int h = RowHeights(r);
    if (h <= 0) continue;
    const int top = y;
    y += h;
    if (y > region.top()) p.PaintRow(r, top, h);
  }
  p.PaintStrips();
  p.PaintEdges();
}

}  // namespace vexa
