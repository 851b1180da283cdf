// The control's keyboard: the key table that moves the caret, switches fields, deletes and
// toggles insert mode, and the character entry that turns typed hex digits and characters
// into bytes. Every caret move goes through the grid's cell check (which extends or ends the
// selection); every change of the data goes through the editing primitives.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "hexeditor/KorHexEditor.h"

namespace vexa {

namespace {

// WithButtons keeps only these modifier and button bits; any other flags of a shift state are
// dropped before comparing.
constexpr TShiftState kModifiers = TShiftState(ssShift) | ssCtrl | ssAlt;
constexpr TShiftState kButtons = TShiftState(ssLeft) | ssRight | ssMiddle;

// The shift state with the mouse buttons that are down now, for exact comparisons.
TShiftState WithButtons(TShiftState Shift) {
  // The live button state is added, so a key pressed while a mouse button is held never counts as
  // plain or exact.
  if (IsMouseButtonDown(mbLeft)) Shift |= ssLeft;
  if (IsMouseButtonDown(mbRight)) Shift |= ssRight;
  if (IsMouseButtonDown(mbMiddle)) Shift |= ssMiddle;
  return Shift & (kModifiers | kButtons);
}

bool IsNone(TShiftState Shift) { return WithButtons(Shift) == TShiftState(); }
bool IsExactly(TShiftState Shift, TShiftState Wanted) { return WithButtons(Shift) == Wanted; }
bool HasCtrl(TShiftState Shift) { return Shift.testFlag(ssCtrl); }

}  // namespace

// ---- key-down -----------------------------------------------------------------------------

void TCustomKorHexEditor::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Ctrl+digit and Ctrl+Shift+digit are bookmark keys: the character the same press
  // delivers is never typed, whatever becomes of the key.
  FBookmarkKeyDown = Key >= '0' && Key <= '9' && HasCtrl(Shift) && !Shift.testFlag(ssAlt);
  // The handler may cancel the key by setting it to zero; the bookmark flag is already set by then
  // and still stops the character.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  if (Key == 0) return;
  HandleKey(Key, Shift);
  ShortcutKey(Key, Shift);
}

void TCustomKorHexEditor::HandleKey(uint16_t Key, TShiftState Shift) {
  // A plain key in overwrite mode ends the selection before anything else.
  if (IsNone(Shift) && Key != VK_SHIFT && !InsertMode()) ResetSelection(true);
  const bool ctrl = HasCtrl(Shift);
  switch (Key) {
    case VK_BACK: KeyBackspace(Shift); break;
    case VK_LEFT: KeyLeft(Shift); break;
    case VK_RIGHT: KeyRight(Shift); break;
    case VK_UP:
      // Rows 0 and 1 are fixed, so row 2 is the first data row; Ctrl+Up and Ctrl+Down do nothing.
      if (!ctrl && Row() - 1 >= 2) MoveColRow(Col(), Row() - 1, true, true);
      break;
    case VK_DOWN:
      if (!ctrl && Row() + 1 < RowCount()) MoveColRow(Col(), Row() + 1, true, true);
      break;
    case VK_PRIOR: KeyPageUp(Shift); break;
    case VK_NEXT: KeyPageDown(Shift); break;
    case VK_HOME: KeyHome(Shift); break;
    case VK_END: KeyEnd(Shift); break;
    case VK_TAB:
      if (IsNone(Shift) || IsExactly(Shift, ssShift)) SwitchField();
      break;
    case 'T':
      if (ctrl) SwitchField();
      break;
    case VK_SHIFT:
      // FSelecting makes Left and Right step by whole units and round to unit starts.
      if (IsExactly(Shift, ssShift) || IsExactly(Shift, TShiftState(ssShift) | ssCtrl)) FSelecting = true;
      break;
    case VK_INSERT:
      if (IsNone(Shift)) SetInsertMode(!InsertMode());
      break;
    case VK_DELETE: KeyDelete(Shift); break;
    default:
      // Digits of the main keyboard: Ctrl+Shift sets or clears a bookmark, Ctrl jumps to it.
      if (Key >= '0' && Key <= '9') {
        const uint8_t index = static_cast<uint8_t>(Key - '0');
        if (IsExactly(Shift, TShiftState(ssShift) | ssCtrl))
          SetBookmark(index, CaretPosition(), CaretInCharField());
        else if (IsExactly(Shift, ssCtrl))
          GotoBookmark(index);
      }
      break;
  }
}

void TCustomKorHexEditor::KeyBackspace(TShiftState Shift) {
  // Backspace deletes only in the insert mode of an editable view; otherwise it moves left as the
  // Left key does, and Ctrl+Backspace does nothing.
  if (InsertMode() && !FReadOnlyView) {
    if (SelectionLength() > 0)
      DeleteSelection(QString());
    else
      DeleteAtCaret(true, QString());
  } else if (!HasCtrl(Shift)) {
    StepLeft();
  }
}

void TCustomKorHexEditor::KeyLeft(TShiftState Shift) {
  // Ctrl jumps to column 2, the row's first data column, whatever the field; Ctrl+Right jumps to
  // the last column.
  if (HasCtrl(Shift))
    MoveColRow(2, Row(), true, true);
  else
    StepLeft();
}

void TCustomKorHexEditor::KeyRight(TShiftState Shift) {
  if (HasCtrl(Shift))
    MoveColRow(ColCount() - 1, Row(), true, true);
  else
    StepRight();
}

void TCustomKorHexEditor::KeyPageUp(TShiftState Shift) {
  const int visible = VisibleRowCount();
  if (HasCtrl(Shift)) {
    MoveColRow(Col(), TopRow(), true, true);
    return;
  }
  // The caret and the top row move up by the same visible - 1 rows, neither above row 2. Example:
  // with 20 visible rows, Row 30 and TopRow 25 give row 11 and top row 6.
  const int target = std::max(2, Row() - visible + 1);
  SetTopRow(std::max(2, TopRow() - visible + 1));
  MoveColRow(Col(), target, true, true);
}

void TCustomKorHexEditor::KeyPageDown(TShiftState Shift) {
  const int visible = VisibleRowCount();
  const int lastRow = RowCount() - 1;
  if (HasCtrl(Shift)) {
    MoveColRow(Col(), std::min(lastRow, TopRow() + visible - 1), true, true);
    return;
  }
  const int target = std::min(lastRow, Row() + visible - 1);
  // The top row stops at RowCount - visible, so the last page fills the window. Example: 100 rows,
  // 20 visible, TopRow 75: min(80, 94) gives 80.
  SetTopRow(std::min(std::max(2, RowCount() - visible), TopRow() + visible - 1));
  MoveColRow(Col(), target, true, true);
}

void TCustomKorHexEditor::KeyHome(TShiftState Shift) {
  // The field is read before the move; Ctrl also goes to row 2.
  const int firstCol = CaretInCharField() ? FLayout.FirstCharCol() : 2;
  MoveColRow(firstCol, HasCtrl(Shift) ? 2 : Row(), true, true);
}

void TCustomKorHexEditor::KeyEnd(TShiftState Shift) {
  const bool inChar = CaretInCharField();
  if (HasCtrl(Shift)) {
    MoveCaretToPos(InsertMode() ? DataSize() : DataSize() - 1, inChar);
    return;
  }
  // GetPosAtCell makes CaretInCharField follow column 2's hex field, so inChar is read beforehand.
  // Example: 16 bytes per row, row starting at 32: 48 - 1 = 47, clamped to 39 (overwrite) or 40
  // (insert) in a 40-byte document.
  const int32_t pos = ClampedToData(GetPosAtCell(2, Row() + 1) - 1);
  int c, r;
  GetCellAtPos(pos, inChar, c, r);
  // In the hex field, c + 1 is the byte's second digit column, so End lands on the last digit.
  MoveColRow(inChar ? c : c + 1, r, true, true);
}

void TCustomKorHexEditor::KeyDelete(TShiftState Shift) {
  if (FReadOnlyView) return;
  // In overwrite mode only Ctrl+Delete deletes; in insert mode Delete works with any modifiers.
  if (!InsertMode() && !IsExactly(Shift, ssCtrl)) return;
  if (SelectionLength() > 0)
    DeleteSelection(QString());
  else
    DeleteAtCaret(false, QString());
}

void TCustomKorHexEditor::SwitchField() { MoveColRow(std::max(2, GetOtherFieldCol(Col())), Row(), true, true); }

int32_t TCustomKorHexEditor::ClampedToData(int32_t Pos) {
  // Example with 10 bytes: 12 becomes 10 in insert mode and 9 in overwrite mode.
  if (Pos >= DataSize()) return InsertMode() ? DataSize() : DataSize() - 1;
  return Pos;
}

// Left and Right step by a unit while selecting and over Unicode characters; otherwise the
// caret walks the hex field nibble by nibble.
void TCustomKorHexEditor::StepLeft() {
  const bool inChar = CaretInCharField();
  const int32_t pos = CaretPosition();
  const int32_t step = (FSelecting || (UnicodeChars() && inChar)) ? BytesPerUnit() : 1;
  if (inChar) {
    MoveCaretToPos(std::max(0, pos - step), true);
  } else if (FSelecting) {
    // Rounds down to a unit start. Example: 4-byte units, pos 9: 9 - 4 = 5, then 4.
    MoveCaretToPos(std::max(0, pos - step) / BytesPerUnit() * BytesPerUnit(), false);
  } else if ((Col() - 2) % 2 == 1) {
    MoveColRow(Col() - 1, Row(), true, true);
  } else if (pos > 0) {
    // From a first digit, the caret goes to the previous byte's second digit; at position 0 it
    // stays.
    int c, r;
    GetCellAtPos(pos - 1, false, c, r);
    MoveColRow(c + 1, r, true, true);
  }
}

void TCustomKorHexEditor::StepRight() {
  const bool inChar = CaretInCharField();
  const int32_t pos = CaretPosition();
  const int32_t step = (FSelecting || (UnicodeChars() && inChar)) ? BytesPerUnit() : 1;
  if (inChar) {
    MoveCaretToPos(ClampedToData(pos + step), true);
  } else if (FSelecting) {
    // Example: 2-byte units, pos 3: 3 + 2 = 5, rounded down to 4.
    MoveCaretToPos(ClampedToData((pos + step) / BytesPerUnit() * BytesPerUnit()), false);
  } else if ((Col() - 2) % 2 == 0 && pos != DataSize()) {
    MoveColRow(Col() + 1, Row(), true, true);
  } else if (pos + 1 < DataSize() || (pos + 1 == DataSize() && InsertMode())) {
    MoveCaretToPos(pos + 1, false);
  }
}

// ---- shortcuts of the extended control ------------------------------------------------------

void TCustomKorHexEditor::ShortcutKey(uint16_t Key, TShiftState Shift) {
  const bool ctrlOnly = IsExactly(Shift, ssCtrl);
  switch (Key) {
    case 'A':
      if (ctrlOnly) SelectAll();
      break;
    case 'Z':
      // Ctrl+Z undoes and Ctrl+Shift+Z redoes, each only when there is a step to take.
      if (ctrlOnly && CanUndo())
        Undo();
      else if (IsExactly(Shift, TShiftState(ssShift) | ssCtrl) && CanRedo())
        Redo();
      break;
    default: break;
  }
}

bool TCustomKorHexEditor::ShiftIsExactly(TShiftState Shift, TShiftState Wanted) { return IsExactly(Shift, Wanted); }

void TCustomKorHexEditor::SelectAll() {
  if (DataSize() == 0) return;
  // The caret moves first: every caret move passes the cell check, which may end or extend the
  // selection, so setting the selection afterwards keeps all bytes selected.
  MoveCaretToPos(InsertMode() ? DataSize() : DataSize() - 1, CaretInCharField());
  SetSelection(0, DataSize() - 1);
}

// ---- character entry ------------------------------------------------------------------------

void TCustomKorHexEditor::KeyPress(char& Key) {
  // The character of a bookmark key is not typed.
  if (std::exchange(FBookmarkKeyDown, false)) return;
  if (OnKeyPress) OnKeyPress(this, Key);
  // In a read-only view, and for characters in the mask set, the key is ignored silently, without
  // InvalidKey.
  if (FReadOnlyView || FMaskedChars[static_cast<uint8_t>(Key)]) return;
  const int32_t pos = CaretPosition();
  // Overwrite mode cannot type at or past the end of the data.
  if (pos >= DataSize() && !InsertMode()) return;
  // The caret's column tells the field, also in an empty document, where the character
  // field's first cell is a valid place to type into.
  if (FLayout.IsCharCol(Col()))
    TypeCharacter(Key, pos);
  else
    TypeHexDigit(Key, pos);
}

void TCustomKorHexEditor::InvalidKey() {
  if (OnInvalidKey) OnInvalidKey(this);
}

void TCustomKorHexEditor::TypeHexDigit(char Key, int32_t Pos) {
  const int value = HexDigitValue(Key);
  if (value < 0) {
    InvalidKey();
    return;
  }
  if (!InsertMode()) ResetSelection(true);
  const bool hasSelection = SelectionLength() > 0;
  // At the append point there is no byte, so its old value counts as 0.
  const uint8_t old = Pos < DataSize() ? ByteAt(Pos) : 0;
  // With SwapNibbles the first hex column of a byte shows (and types) the low nibble.
  const int firstNibbleCol = 2 + 2 * (Pos % BytesPerRow());
  // Example: SwapNibbles 1, byte 0 in columns 2 and 3: typing in column 3 gives 3 - 1 = 2, the
  // high nibble. The value 0xA over 0x3C gives 0xAC as the high nibble and 0x3A as the low one.
  const bool highNibble = Col() - FSwapNibbles == firstNibbleCol || hasSelection;
  const uint8_t updated = highNibble ? uint8_t(value * 16 + (old & 0x0F)) : uint8_t(value + (old & 0xF0));

  // True on the first digit column of a unit; with 2-byte units that is every fourth column from
  // column 2.
  const bool unitStart = (Col() - 2) % (2 * BytesPerUnit()) == 0;
  // In insert mode a digit typed there inserts a whole new unit holding that digit, with zeros
  // elsewhere; a digit typed anywhere else overwrites.
  if (InsertMode() && (unitStart || hasSelection)) {
    std::vector<uint8_t> unit(BytesPerUnit(), 0);
    unit[0] = FSwapNibbles ? uint8_t(value) : uint8_t(value << 4);
    if (DataSize() == 0)
      AppendBuffer(unit.data(), BytesPerUnit(), QString(), false);
    else if (hasSelection)
      ReplaceSelection(unit.data(), BytesPerUnit(), QString(), false);
    else
      InsertBuffer(unit.data(), BytesPerUnit(), Pos, QString(), false);
  } else {
    // Overwriting past the data changes nothing and does not advance the caret.
    if (Pos >= DataSize()) return;
    ChangeByte(old, updated, QString(), Row(), Col(), Pos);
  }
  // Cleared so that the synthetic Right below steps one digit rather than a unit; that key also
  // passes through OnKeyDown.
  FSelecting = false;
  uint16_t right = VK_RIGHT;
  KeyDown(right, TShiftState());
}

void TCustomKorHexEditor::TypeCharacter(char Key, int32_t Pos) {
  const uint8_t typed = static_cast<uint8_t>(Key);
  const uint8_t translated = TypedCharToByte(typed);
  // The mask is checked against the translated byte here; KeyPress already checked the typed one.
  if (FMaskedChars[translated]) {
    InvalidKey();
    return;
  }
  std::vector<uint8_t> unit(BytesPerUnit(), 0);
  if (UnicodeChars()) {
    const auto wide = TypedCharToUnicodeBytes(typed, FUnicodeBigEndian, FMaskedChars);
    if (!wide) {
      InvalidKey();
      return;
    }
    unit[0] = (*wide)[0];
    unit[1] = (*wide)[1];
  } else {
    unit[0] = translated;
  }
  if (!InsertMode()) ResetSelection(true);

  const int32_t size = DataSize();
  const uint8_t oldByte = Pos < size ? ByteAt(Pos) : 0;
  // The low half comes from Pos and the high half from Pos + 1, the order ChangeUnicodeChar
  // expects; the value is 0 when fewer than two bytes remain.
  const uint16_t oldWide = Pos + 1 < size ? uint16_t(ByteAt(Pos) | ByteAt(Pos + 1) << 8) : 0;

  if (InsertMode()) {
    // In order: a selection is replaced, the end is appended to (moving the caret), a unit start
    // gets an insertion, and inside a unit the byte at Pos is overwritten with the unit's first
    // byte.
    if (SelectionLength() > 0)
      ReplaceSelection(unit.data(), BytesPerUnit(), QString(), false);
    else if (Pos == size)
      AppendBuffer(unit.data(), BytesPerUnit(), QString(), true);
    else if (Pos % BytesPerUnit() == 0)
      InsertBuffer(unit.data(), BytesPerUnit(), Pos, QString(), false);
    else
      ChangeByte(oldByte, unit[0], QString(), Row(), Col(), Pos);
    FSelecting = false;
  } else if (UnicodeChars()) {
    ChangeUnicodeChar(oldWide, uint16_t(unit[0] | unit[1] << 8), QString(), Row(), Col(), Pos);
  } else {
    ChangeByte(oldByte, translated, QString(), Row(), Col(), Pos);
  }
  uint16_t right = VK_RIGHT;
  KeyDown(right, TShiftState());
}

// ---- dialog keys ----------------------------------------------------------------------------

void TCustomKorHexEditor::AnswerDialogCode(TMessage& Message) {
  TCustomGrid::WndProc(Message);
  // These bits are added to the grid's answer; when WantTabs is off, the Tab bit is cleared
  // whatever the grid answered.
  Message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
  if (FWantTabs)
    Message.Result |= DLGC_WANTTAB;
  else
    Message.Result &= ~DLGC_WANTTAB;
}

}  // namespace vexa
