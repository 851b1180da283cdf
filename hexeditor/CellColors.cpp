/*
 * Picks a data cell's colours in two steps: plain colours from the changed flag, column group and
 * active field, then, for a selected cell, inversion of all three and optional greying.
 */
#include "hexeditor/CellColors.h"

namespace vexa {

TColor InvertColor(TColor c) { return ColorToRGB(c) ^ 0xFFFFFF; }

TColor GrayColor(TColor c) {
  const TColor rgb = ColorToRGB(c);
  // White stays white, as 74 + 146 + 36 = 256, so (256 × 255) / 256 = 255.
  const int y = (74 * GetRValue(rgb) + 146 * GetGValue(rgb) + 36 * GetBValue(rgb)) / 256;
  return RGB(y, y, y);
}

TKorHCellColors ChooseCellColors(const TKorHColors& Colors, TColor FontColor, const TKorHCellState& State) {
  const TColor fieldBack = State.Active ? Colors.ActiveFieldBackground() : Colors.Background();
  TKorHCellColors c;
  c.Brush = State.FieldEnd ? Colors.Background() : fieldBack;
  if (State.Changed) {
    c.Text = Colors.ChangedText();
    c.Background = Colors.ChangedBackground();
  } else {
    c.Background = fieldBack;
    c.Text = State.HexCell ? (State.OddGroup ? Colors.OddColumn() : Colors.EvenColumn()) : FontColor;
  }
  if (!State.Selected) return c;
  // Text and background invert even where the brush stays plain.
  if (!State.FieldEnd && !State.SelectionEnd) c.Brush = InvertColor(c.Brush);
  c.Background = InvertColor(c.Background);
  c.Text = InvertColor(c.Text);
  if (State.Gray) {
    c.Background = GrayColor(c.Background);
    c.Text = GrayColor(c.Text);
  }
  return c;
}

}  // namespace vexa
