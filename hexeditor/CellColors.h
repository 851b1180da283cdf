#pragma once
// The colours of a painted cell, chosen from the cell's state alone. Painting asks this for
// every data cell; it draws nothing and knows no widget.

#include "hexeditor/Colors.h"
#include "platform/Graphics.h"

namespace vexa {

// What decides a data cell's colours.
struct TKorHCellState {
  bool HexCell = true;        // a hex digit (else a character cell)
  bool Active = false;        // in the field painted with ActiveFieldBackground
  bool FieldEnd = false;      // the last column of its field, whose brush ends with the text
  bool Changed = false;       // holds a changed byte
  bool OddGroup = true;       // a hex digit in the first, third … column group
  bool Selected = false;      // holds a byte of the shown selection
  bool SelectionEnd = false;  // holds the selection's last byte
  bool Gray = false;          // the selection is shown grey (not focused)
};

// The brush fills the whole cell, the text background the text's box.
struct TKorHCellColors {
  TColor Brush = clWindow;
  TColor Text = clWindowText;
  TColor Background = clWindow;
  friend bool operator==(const TKorHCellColors&, const TKorHCellColors&) = default;
};

// Exchanges each channel value v for 255 - v (a system colour is resolved first).
TColor InvertColor(TColor c);
// The grey of the same brightness: y = (74 r + 146 g + 36 b) / 256 in every channel.
TColor GrayColor(TColor c);

// A data cell's colours: changed bytes take the changed colours, other digits alternate by
// column group and characters take FontColor; the active field's background marks the
// caret's field. A selected cell is inverted (and greyed when Gray); its brush stays for the
// field's last column and for the selection's last byte, so the band ends with the text.
TKorHCellColors ChooseCellColors(const TKorHColors& Colors, TColor FontColor, const TKorHCellState& State);

}  // namespace vexa
