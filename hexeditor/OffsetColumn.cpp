// The control's offset and ruler settings, forwarded to its TKorHOffsetRuler.

#include "hexeditor/KorHexEditor.h"

namespace vexa {

TKorHLayoutValues TCustomKorHexEditor::LayoutValues() const { return FLayout.Values(); }

// Without a handler the empty function makes the ruler fall back to its own format; with one, each
// request calls it with this control as sender.
TKorHOffsetTextRequest TCustomKorHexEditor::OffsetTextRequest() {
  if (!OnGetOffsetText) return {};
  return [this](int64_t number, QString& text) { OnGetOffsetText(this, number, text); };
}

QString TCustomKorHexEditor::FormatOffset(uint32_t Position) {
  return FOffsetRuler.FormatOffset(Position, OffsetTextRequest());
}

void TCustomKorHexEditor::UpdateOffsetColumn() {
  // The ruler recomputes its character count from the last row's offset, and column 0 takes the
  // width it returns.
  const int width = FOffsetRuler.UpdateOffsetColumn(RowCount(), BytesPerRow(), FCharWidth, OffsetTextRequest());
  SetColWidths(0, width);
}

void TCustomKorHexEditor::UpdateRulerTexts() { FOffsetRuler.UpdateRulerTexts(LayoutValues()); }

void TCustomKorHexEditor::SetOffsetFormat(const QString& value) {
  // The callback runs after the ruler stores the new format; if it throws, the ruler puts back the
  // previous format and character count.
  FOffsetRuler.SetOffsetFormat(value, LayoutValues(), [this] {
    UpdateOffsetColumn();
    viewport()->update();
  });
}

void TCustomKorHexEditor::SetHexLowerCase(bool value) {
  if (FOffsetRuler.SetHexLowerCase(value, LayoutValues())) viewport()->update();
}

void TCustomKorHexEditor::SetRulerBytesPerUnit(int value) {
  if (!FOffsetRuler.SetRulerBytesPerUnit(value, LayoutValues())) return;
  UpdateColumnWidths();
  viewport()->update();
}

void TCustomKorHexEditor::SetRulerNumberBase(int value) {
  // Values outside 0..255 become 16 before the narrowing cast.
  if (value < 0 || value > 255) value = 16;
  if (FOffsetRuler.SetRulerNumberBase(static_cast<uint8_t>(value), LayoutValues()) && ShowRuler()) viewport()->update();
}

}  // namespace vexa
