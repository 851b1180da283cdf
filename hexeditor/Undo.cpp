// The control's side of the undo storage: recording through the gate's hooks, undoing the
// newest record, the single redo step, and putting the view state back.

#include <algorithm>
#include <optional>

#include "hexeditor/KorHexEditor.h"

namespace vexa {

namespace {

// What the storage reads from the control while it makes a record.
class TEditorUndoHost final : public TKorHUndoHost {
public:
  TEditorUndoHost(TCustomKorHexEditor& Editor, const TKorHUndoViewState& State) : FEditor(Editor), FState(State) {}
  int32_t UndoDataSize() override { return FEditor.DataSize(); }
  void UndoReadData(void* Buffer, int32_t Pos, int32_t Count) override { FEditor.ReadBuffer(Buffer, Pos, Count); }
  bool UndoByteChanged(int32_t Pos) override { return FEditor.IsByteChanged(Pos); }
  TKorHUndoViewState UndoViewState() override { return FState; }

private:
  TCustomKorHexEditor& FEditor;
  TKorHUndoViewState FState;
};

// What an edit does to the length at its position: Before bytes there become After bytes.
// Bookmarks behind them move with them (ShiftBookmarks); undoing the edit is the opposite
// change, After bytes back into Before.
struct TLengthChange {
  int32_t Before = 0;
  int32_t After = 0;
  TLengthChange Opposite() const { return {After, Before}; }
};

// As the gate receives an edit: Count bytes removed or inserted, or Count bytes replaced by
// ReplCount. Other kinds keep the length.
std::optional<TLengthChange> LengthChangeOf(int Kind, int32_t Count, int32_t ReplCount) {
  switch (Kind) {
    case rkRemove: return TLengthChange{Count, 0};
    case rkInsert: return TLengthChange{0, Count};
    case rkReplace: return TLengthChange{Count, ReplCount};
    default: return std::nullopt;
  }
}

// As an undo record keeps it: a replacement's record holds the new length as its count.
std::optional<TLengthChange> LengthChangeOf(const TKorHUndoHeader& H) {
  const int kind = H.Kind();
  return kind == rkReplace ? LengthChangeOf(kind, H.ReplCount, H.Count) : LengthChangeOf(kind, H.Count, 0);
}

// Moves the bookmarks behind an edit at Pos with the bytes the edit moves.
void MoveBookmarksWith(TCustomKorHexEditor& Editor, int32_t Pos, const TLengthChange& Change) {
  Editor.ShiftBookmarks(Pos + Change.Before, Change.After - Change.Before);
}

// The nibble step moved the data from Pos by half a byte: move it back, then the saved byte at
// Pos and the trailing spare byte are as before the step.
void RevertNibbleStep(TCustomKorHexEditor& Editor, bool Deleted, int32_t Pos, const uint8_t* Saved) {
  const int32_t size = Editor.DataSize();
  if (Pos < 0 || Pos >= size) return;
  if (Deleted) {
    Editor.AppendRaw(nullptr, 1);
    uint8_t* p = Editor.DataStorage().Memory();
    p[size] = 0;
    for (int32_t i = size; i > Pos; --i) p[i] = uint8_t(p[i - 1] << 4 | p[i] >> 4);
    p[Pos] >>= 4;
  } else {
    uint8_t* p = Editor.DataStorage().Memory();
    for (int32_t i = Pos; i < size - 1; ++i) p[i] = uint8_t(p[i] << 4 | p[i + 1] >> 4);
    p[size - 1] = uint8_t(p[size - 1] << 4);
  }
  Editor.WriteBuffer(Saved, Pos, 1);
  Editor.DataStorage().SetSize(Editor.DataSize() - 1);
  Editor.UpdateGridSize();
}

// Puts the bytes back as they were before the record's change; Data is the record's data area.
void RevertRecordData(TCustomKorHexEditor& Editor, const TKorHUndoHeader& H, const uint8_t* Data) {
  const int32_t pos = H.Position;
  switch (H.Kind()) {
    case rkChangeBytes:
    case rkConvert: Editor.WriteBuffer(Data, pos, H.Count); break;
    case rkRemove: Editor.InsertRaw(Data, H.Count, pos); break;
    case rkInsert: Editor.DeleteRange(pos, pos + H.Count, -1, -1); break;
    case rkReplace: Editor.ReplaceRaw(Data, pos, H.Count, H.ReplCount); break;
    case rkAppend:
      Editor.DataStorage().CheckPosition(pos);
      Editor.MoveColRow(2, 2, true, true);
      Editor.DataStorage().SetSize(pos);
      Editor.UpdateGridSize();
      break;
    case rkAllData:
      Editor.DataStorage().SetSize(H.Count);
      Editor.WriteBuffer(Data, 0, H.Count);
      Editor.UpdateGridSize();
      break;
    case rkInsertNibble:
    case rkDeleteNibble: RevertNibbleStep(Editor, H.Kind() == rkDeleteNibble, pos, Data); break;
    default: break;  // a cursor move restores the view state only
  }
}

}  // namespace

// ---- the hooks of the recording gate --------------------------------------------------------

void TCustomKorHexEditor::ClearUndoStorage() {
  FUndoStorage->Clear(true);
  FUndoSuspended = false;
}

bool TCustomKorHexEditor::AddUndoRecord(TKorHUndoRecordKind Kind, int32_t Pos, int32_t Count, int32_t ReplCount,
                                        const QString& Description) {
  TEditorUndoHost host(*this, CaptureUndoState());
  const bool recording = FUndoStorage->SuspendCount() < 1;
  if (!FUndoStorage->AddRecord(host, Kind, Pos, Count, ReplCount, Description)) return false;
  if (!recording) return true;
  // The data has not changed yet: bookmarks move to where their bytes are going.
  if (const auto change = LengthChangeOf(Kind, Count, ReplCount)) MoveBookmarksWith(*this, Pos, *change);
  return true;
}

void TCustomKorHexEditor::SetUndoTopSelection(int32_t Pos, int32_t Count) { FUndoStorage->SetTopSelection(Pos, Count); }

int32_t TCustomKorHexEditor::UndoStepCount() const { return FUndoStorage->RecordCount(); }

void TCustomKorHexEditor::RecordUndoGroup(int32_t Count, const QString& Description) {
  RecordUndo(rkGroup, 0, Count, 0, Description);
}

int32_t TCustomKorHexEditor::SuspendUndo() {
  const int32_t n = FUndoStorage->Suspend();
  FUndoSuspended = n > 0;
  return n;
}

int32_t TCustomKorHexEditor::ResumeUndo() {
  const int32_t n = FUndoStorage->Resume();
  FUndoSuspended = n > 0;
  return n;
}

bool TCustomKorHexEditor::CanUndo() { return !FReadOnlyView && FUndoStorage->CanUndo(); }

bool TCustomKorHexEditor::CanRedo() { return !FReadOnlyView && FUndoStorage->CanRedo(); }

QString TCustomKorHexEditor::RedoDescription() const {
  return FUndoStorage->CanRedo() ? FUndoStorage->LastUndoneDescription() : QString();
}

// ---- the view state -------------------------------------------------------------------------

TKorHUndoViewState TCustomKorHexEditor::CaptureUndoState() {
  TKorHUndoViewState state;
  state.CaretPosition = GetPosAtCell(Col(), Row());
  if (FCaretInCharField) {
    state.Flags |= rfCharField;
  } else {
    int c, r;
    GetCellAtPos(state.CaretPosition, false, c, r);
    if (c != Col()) state.Flags |= rfSecondNibble;
  }
  if (FInsertMode) state.Flags |= rfInsertMode;
  if (UnicodeChars()) state.Flags |= rfUnicode;
  if (FUnicodeBigEndian) state.Flags |= rfUnicodeBigEndian;
  if (FModified) state.Flags |= rfModified;
  state.Translation = static_cast<uint8_t>(FTranslation);
  state.BytesPerUnit = BytesPerUnit();
  state.SelectionStart = FSelectionStart;
  state.SelectionEnd = FSelectionEnd;
  state.SelectionAnchor = FSelectionAnchor;
  return state;
}

// The display settings come back first: the caret's cell depends on the Unicode mode, and a
// caret on the append point needs insert mode.
//
// This runs after the data has changed, so it must not raise: a step that stopped here would
// stay on the stack and change the data again at the next undo. A setting the layout cannot
// take now is skipped (Unicode mode after the row or column length became odd, a unit that
// does not fit the mode), and the caret is kept on the data.
void TCustomKorHexEditor::RestoreUndoState(uint32_t Flags, int32_t CaretPos, uint8_t TranslationOrd, int32_t Unit) {
  const bool unicodeFits = BytesPerRow() % 2 == 0 && BytesPerColumn() % 2 == 0 && DataSize() % 2 == 0;
  if (!(Flags & rfUnicode) || unicodeFits) SetUnicodeChars(Flags & rfUnicode);
  SetUnicodeBigEndian(Flags & rfUnicodeBigEndian);
  const auto translation = static_cast<TKorHTranslationKind>(std::clamp<int>(TranslationOrd, tkAsIs, tkCustom));
  if (UnicodeChars())
    FTranslation = translation;
  else
    SetTranslation(translation);
  const bool unitFits = UnicodeChars() ? Unit == 2 : (Unit == 1 || Unit == 2 || Unit == 4 || Unit == 8);
  if (unitFits) SetBytesPerUnit(Unit);
  SetInsertMode(Flags & rfInsertMode);

  const bool inChar = (Flags & rfCharField) != 0;
  const int32_t pos = std::clamp(CaretPos, 0, std::max(0, InsertMode() ? DataSize() : DataSize() - 1));
  int c, r;
  GetCellAtPos(pos, inChar, c, r);
  if (!inChar && pos < DataSize() && (Flags & rfSecondNibble)) ++c;
  MoveColRow(c, r, true, true);
}

void TCustomKorHexEditor::RestoreUndoSelection(int32_t Start, int32_t End, int32_t Anchor, bool SeekWithoutEnd) {
  if (End == -1 && SeekWithoutEnd) {
    Seek(Start, 0);
    return;
  }
  SetSelectionFields(Anchor, Start, End);
  viewport()->update();
}

// ---- undo -----------------------------------------------------------------------------------

// Moves the applied step between the stack and the redo slot. Should that fail for memory
// once the data has changed, the history is dropped: a step left in place would be applied
// a second time.
void TCustomKorHexEditor::TakeOffStack(const std::function<void()>& Move) {
  try {
    Move();
  } catch (...) {
    FUndoStorage->Clear(true);
    FUndoSuspended = false;
    throw;
  }
}

std::unique_ptr<TKorHRedoBlock> TCustomKorHexEditor::BuildRedoBlock(const TKorHUndoHeader& Header) {
  auto block = std::make_unique<TKorHRedoBlock>();
  const int kind = Header.Kind();
  block->Flags = 1u << kind;
  block->Position = Header.Position;
  block->Count = Header.Count;
  block->ReplCount = Header.ReplCount;
  auto copy = [&](int32_t from, int32_t count) {
    block->Data.resize(static_cast<size_t>(std::max(count, 0)));
    if (count > 0) ReadBuffer(block->Data.data(), from, count);
  };
  switch (kind) {
    case rkChangeBytes:
      copy(Header.Position, Header.Count);
      if (IsByteChanged(Header.Position)) block->Flags |= rfByteChanged;
      if (Header.Count == 2 && IsByteChanged(Header.Position + 1)) block->Flags |= rfNextByteChanged;
      break;
    case rkInsert:
    case rkReplace:
    case rkConvert: copy(Header.Position, Header.Count); break;
    case rkAppend: copy(Header.Position, DataSize() - Header.Position); break;
    case rkInsertNibble:
    case rkDeleteNibble:
    case rkAllData:
      copy(0, DataSize());
      block->Count = DataSize();
      break;
    default: break;
  }
  const TKorHUndoViewState state = CaptureUndoState();
  block->Flags |= state.Flags & rfStateMask;
  block->CaretPosition = state.CaretPosition;
  block->Translation = state.Translation;
  block->BytesPerUnit = state.BytesPerUnit;
  block->SelectionStart = state.SelectionStart;
  block->SelectionEnd = state.SelectionEnd;
  block->SelectionAnchor = state.SelectionAnchor;
  block->Bookmarks = BookmarkSnapshot();
  return block;
}

void TCustomKorHexEditor::Undo() {
  TKorHUndoStorage& storage = *FUndoStorage;
  if (!storage.CanUndo()) {
    storage.Clear(false);
    FUndoSuspended = false;
    return;
  }
  if (storage.Size() < kUndoHeaderSize) {
    storage.Clear(true);
    return;
  }
  UndoTopRecord();
}

void TCustomKorHexEditor::UndoTopRecord() {
  TKorHUndoStorage& storage = *FUndoStorage;
  TKorHUndoHeader h;
  QString description;
  if (!storage.ReadTopHeader(h, description)) {
    storage.Clear(true);
    return;
  }
  const int kind = h.Kind();
  if (kind == rkGroup) {
    storage.RemoveTopRecord();
    for (int32_t i = 0; i < h.Count; ++i) Undo();
    storage.DiscardRedo();
    return;
  }
  if (kind == kUndoNoKind) {
    storage.RemoveTopRecord();
    return;
  }
  // The saved bytes must lie inside the record; a damaged one empties the storage.
  int32_t saved = 0;
  if (kind == rkChangeBytes || kind == rkRemove || kind == rkConvert || kind == rkAllData) saved = h.Count;
  if (kind == rkReplace) saved = h.ReplCount;
  const int64_t area = int64_t(h.Length) - (kUndoHeaderSize - 1) - 4;
  if (saved < 0 || h.Count < 0 || h.ReplCount < 0 || saved > area) {
    storage.Clear(true);
    return;
  }
  // A step completes whole or changes nothing: everything that can fail (reading the redo
  // copy, growing the buffer, checking positions) comes before the first change, and the
  // redo step replaces the previous one only once the data has changed.
  std::unique_ptr<TKorHRedoBlock> redo = BuildRedoBlock(h);
  const uint8_t* data = storage.TopData();
  const int32_t pos = h.Position;

  RevertRecordData(*this, h, data);
  if (kind != rkChangeBytes && kind != rkCursorMove) TruncateChangedBytes(pos);
  // Bookmarks moved by the change go back (the record holds the new length as its count).
  if (const auto change = LengthChangeOf(h)) MoveBookmarksWith(*this, pos, change->Opposite());

  RestoreUndoState(h.Flags, h.CaretPosition, h.Translation, h.BytesPerUnit);
  int32_t start, end, anchor;
  if (storage.TopSelection(start, end, anchor))
    RestoreUndoSelection(start, end, anchor, true);
  else
    ResetSelection(true);
  // The marks come back after the insert mode, whose change clears them.
  if (kind == rkChangeBytes || kind == rkInsertNibble || kind == rkDeleteNibble) {
    SetByteChanged(pos, h.Flags & rfByteChanged);
    if (kind == rkChangeBytes && h.Count == 2) SetByteChanged(pos + 1, h.Flags & rfNextByteChanged);
  }
  FModified = (h.Flags & rfModified) != 0;
  storage.SetRedoBlock(std::move(redo));
  TakeOffStack([&] { storage.RemoveTopRecord(); });
  viewport()->update();
  Changed();
}

// ---- redo -----------------------------------------------------------------------------------

bool TCustomKorHexEditor::Redo() {
  TKorHUndoStorage& storage = *FUndoStorage;
  if (!storage.RedoBlock()) return false;
  const TKorHRedoBlock& b = *storage.RedoBlock();
  const int kind = b.Kind();
  const int32_t pos = b.Position;
  const uint8_t* data = b.Data.data();
  const auto dataCount = static_cast<int32_t>(b.Data.size());

  switch (kind) {
    case rkChangeBytes: WriteBuffer(data, pos, b.Count); break;
    case rkRemove: DeleteRange(pos, pos + b.Count, -1, -1); break;
    case rkInsert: InsertRaw(data, b.Count, pos); break;
    case rkReplace:
    case rkConvert: ReplaceRaw(data, pos, kind == rkReplace ? b.ReplCount : b.Count, b.Count); break;
    case rkAppend: AppendRaw(data, dataCount); break;
    case rkInsertNibble:
    case rkDeleteNibble:
    case rkAllData:
      FDataStorage->SetSize(b.Count);
      WriteBuffer(data, 0, b.Count);
      UpdateGridSize();
      break;
    default: break;
  }
  if (kind != rkChangeBytes && kind != rkCursorMove) TruncateChangedBytes(pos);

  RestoreBookmarkSnapshot(b.Bookmarks);
  RestoreUndoState(b.Flags, b.CaretPosition, b.Translation, b.BytesPerUnit);
  RestoreUndoSelection(b.SelectionStart, b.SelectionEnd, b.SelectionAnchor, false);
  SetByteChanged(pos, b.Flags & rfByteChanged);
  if (kind == rkChangeBytes && b.Count == 2) SetByteChanged(pos + 1, b.Flags & rfNextByteChanged);
  FModified = (b.Flags & rfModified) != 0;

  TakeOffStack([&] { storage.RestoreLastUndone(); });
  storage.DiscardRedo();
  viewport()->update();
  Changed();
  return true;
}

}  // namespace vexa
