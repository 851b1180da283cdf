/*
 * Keeps the undo history as one byte buffer of variable-length records stacked back to back, each
 * starting and ending with its total length, so the oldest can be cut from the front and the
 * newest found from the back. AddRecord works out through PlanRecord what a record of each kind
 * copies from the document via the host, writes header, data area, optional description and
 * selection and the closing length, then trims the oldest records beyond FMaxUndo. ReadTopHeader,
 * TopData and TopSelection decode the newest record; RemoveTopRecord pops it into FLastUndone for
 * the single redo step, and RestoreLastUndone pushes it back. SetRedoBlock must come before
 * RemoveTopRecord, because its DiscardRedo would erase the popped copy.
 */
#include "hexeditor/UndoStorage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vexa {

namespace {

// Where the header's fields stand in a record (the layout is in UndoStorage.h), and where the
// selection stands counted back from the record's end (before the closing length).
enum : int {
  // Integers take four bytes each except the one-byte translation at 24, so the unit ends at 29,
  // where the data area begins.
  kLengthAt = 0,
  kFlagsAt = 4,
  kCaretAt = 8,
  kPositionAt = 12,
  kCountAt = 16,
  kReplCountAt = 20,
  kTranslationAt = 24,
  kUnitAt = 25,
  kDataOffset = 29,
};
// A record with a selection ends start, end, anchor, closing length, each four bytes; without one,
// the closing length alone ends it.
enum : int { kSelStartBack = 16, kSelEndBack = 12, kSelAnchorBack = 8, kClosingLengthBack = 4 };

// Writes little-endian whatever the host byte order, so stored records read back identically
// through GetInt; negative values go through uint32_t and come back unchanged.
void PutInt(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}

int32_t GetInt(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void EncodeHeader(uint8_t* Rec, const TKorHUndoHeader& H) {
  PutInt(Rec + kLengthAt, H.Length);
  PutInt(Rec + kFlagsAt, static_cast<int32_t>(H.Flags));
  PutInt(Rec + kCaretAt, H.CaretPosition);
  PutInt(Rec + kPositionAt, H.Position);
  PutInt(Rec + kCountAt, H.Count);
  PutInt(Rec + kReplCountAt, H.ReplCount);
  Rec[kTranslationAt] = H.Translation;
  PutInt(Rec + kUnitAt, H.BytesPerUnit);
}

TKorHUndoHeader DecodeHeader(const uint8_t* Rec) {
  TKorHUndoHeader h;
  h.Length = GetInt(Rec + kLengthAt);
  h.Flags = static_cast<uint32_t>(GetInt(Rec + kFlagsAt));
  h.CaretPosition = GetInt(Rec + kCaretAt);
  h.Position = GetInt(Rec + kPositionAt);
  h.Count = GetInt(Rec + kCountAt);
  h.ReplCount = GetInt(Rec + kReplCountAt);
  h.Translation = Rec[kTranslationAt];
  h.BytesPerUnit = GetInt(Rec + kUnitAt);
  return h;
}

// UTF-8 of at most MaxChars characters and MaxBytes bytes, cut at a character boundary.
QByteArray Utf8Cut(const QString& Text, int MaxChars, int MaxBytes) {
  // The group text's length is stored in one byte, so both limits are 255; text longer in UTF-8
  // loses one UTF-16 unit from its end per pass until it fits.
  QString s = Text.left(MaxChars);
  QByteArray bytes = s.toUtf8();
  while (bytes.size() > MaxBytes) {
    s.chop(1);
    bytes = s.toUtf8();
  }
  return bytes;
}

// What a record of a kind holds: its stored count and replaced count, the bytes it copies from
// the document into its data area, and a group's cut description.
struct TRecordPlan {
  int32_t RecCount = 0;
  int32_t RecRepl = 0;
  int32_t CopyPos = 0;
  int32_t CopyCount = 0;
  QByteArray GroupText;
};

// For example, a replacement at Pos 10 of Count 3 bytes by ReplCount 5 stores count 5 and replaced
// count 3 and copies the 3 old bytes, which undo writes back over the 5 new ones.
TRecordPlan PlanRecord(TKorHUndoRecordKind Kind, int32_t Pos, int32_t Count, int32_t ReplCount, int32_t DataSize,
                       const QString& Description) {
  TRecordPlan plan;
  plan.RecCount = Count;
  plan.CopyPos = Pos;
  switch (Kind) {
    case rkChangeBytes:
    case rkRemove:
    case rkConvert: plan.CopyCount = Count; break;
    case rkReplace:
      plan.RecCount = ReplCount;
      plan.RecRepl = Count;
      plan.CopyCount = Count;
      break;
    case rkInsertNibble:
    // A nibble step keeps only the byte at Pos; undo shifts the rest back by half a byte.
    case rkDeleteNibble: plan.CopyCount = 1; break;
    case rkAllData:
      plan.CopyPos = 0;
      // Takes a snapshot of the whole document, so Pos and Count do not matter for this kind.
      plan.RecCount = plan.CopyCount = DataSize;
      break;
    case rkGroup: plan.GroupText = Utf8Cut(Description, 255, 255); break;
    default: break;
  }
  return plan;
}

// What follows a record's data area: the description and its length (when there is one), the
// selection triple (when there is one) and the closing length.
void WriteRecordTail(uint8_t* Tail, const QByteArray& Description, const TKorHUndoViewState* Selection,
                     int32_t Length) {
  if (!Description.isEmpty()) {
    std::memcpy(Tail, Description.constData(), static_cast<size_t>(Description.size()));
    Tail += Description.size();
    PutInt(Tail, static_cast<int32_t>(Description.size()));
    Tail += 4;
  }
  if (Selection) {
    PutInt(Tail, Selection->SelectionStart);
    PutInt(Tail + 4, Selection->SelectionEnd);
    PutInt(Tail + 8, Selection->SelectionAnchor);
    Tail += 12;
  }
  PutInt(Tail, Length);
}

}  // namespace

// Flags carry one bit per kind next to the state bits; the lowest kind bit set wins, and no kind
// bit gives kUndoNoKind.
int RecordKindOf(uint32_t Flags) {
  for (int k = 0; k < kUndoNoKind; ++k)
    if (Flags & (1u << k)) return k;
  return kUndoNoKind;
}

QString UndoKindDescription(int Kind) {
  switch (Kind) {
    case rkChangeBytes: return QStringLiteral("Change byte(s)");
    case rkRemove: return QStringLiteral("Remove data");
    case rkInsert: return QStringLiteral("Insert buffer");
    case rkReplace: return QStringLiteral("Replace");
    case rkAppend: return QStringLiteral("Append buffer");
    case rkInsertNibble: return QStringLiteral("Insert nibble");
    case rkDeleteNibble: return QStringLiteral("Delete nibble");
    case rkConvert: return QStringLiteral("Convert");
    case rkCursorMove: return QStringLiteral("Cursor movement");
    case rkGroup: return QStringLiteral("Multiple modification");
    case rkAllData: return QStringLiteral("All data saved");
    default: return QString();
  }
}

void TKorHUndoStorage::SetSize(int64_t NewSize) {
  TMemoryStream::SetSize(NewSize);
  // A buffer too short for even one header can hold no record, so the count follows the size down
  // to zero.
  if (NewSize < kUndoHeaderSize) FRecordCount = 0;
}

int32_t TKorHUndoStorage::ReadInt(int64_t Offset) const { return GetInt(Memory() + Offset); }

void TKorHUndoStorage::WriteInt(int64_t Offset, int32_t Value) { PutInt(Memory() + Offset, Value); }

// ---- recording ------------------------------------------------------------------------------

bool TKorHUndoStorage::AddRecord(TKorHUndoHost& Host, TKorHUndoRecordKind Kind, int32_t Pos, int32_t Count,
                                 int32_t ReplCount, const QString& Description) {
  // While suspended nothing is stored, yet the call reports success so the edit goes ahead
  // unrecorded.
  if (FSuspendCount >= 1) return true;
  if (Count < 0 || ReplCount < 0) return false;
  // A group joins records that exist; one over more would undo into nothing.
  if (Kind == rkGroup && Count > FRecordCount) return false;

  const int32_t dataSize = Host.UndoDataSize();
  const TRecordPlan plan = PlanRecord(Kind, Pos, Count, ReplCount, dataSize, Description);
  // Copies must lie wholly inside the document; the 64-bit sum keeps Pos plus Count from
  // overflowing.
  if (plan.CopyCount > 0 && (plan.CopyPos < 0 || int64_t(plan.CopyPos) + plan.CopyCount > dataSize)) return false;
  // The data area is never empty: a kind that copies nothing still takes one zero byte, and a
  // group takes its length byte plus its text.
  const int64_t area = Kind == rkGroup ? 1 + plan.GroupText.size() : std::max<int64_t>(plan.CopyCount, 1);

  const TKorHUndoViewState state = Host.UndoViewState();
  uint32_t flags = (1u << Kind) | (state.Flags & rfStateMask);
  // A negative anchor means no selection, and then the 12 selection bytes are left out.
  const bool hasSelection = state.SelectionAnchor >= 0;
  if (hasSelection) flags |= rfHasSelection;
  const QByteArray description = Description.isEmpty() ? QByteArray() : Description.toUtf8();
  if (!Description.isEmpty()) flags |= rfHasDescription;

  // For example, changing two bytes with a selection and no description gives 29 + 2 + 4 + 12 = 47
  // bytes.
  const int64_t length =
      kDataOffset + area + 4 + (hasSelection ? 12 : 0) + (Description.isEmpty() ? 0 : description.size() + 4);
  const int64_t start = Size();
  // Records store lengths as 32-bit integers, so the buffer must not outgrow INT32_MAX; on failure
  // nothing has been written.
  if (start + length > INT32_MAX || !TryGrow(start + length)) return false;

  uint8_t* rec = Memory() + start;
  // Zeroing leaves the spare byte of an empty data area and unread bytes defined.
  std::memset(rec, 0, static_cast<size_t>(length));
  try {
    if (plan.CopyCount > 0) Host.UndoReadData(rec + kDataOffset, plan.CopyPos, plan.CopyCount);
    if (Kind == rkChangeBytes || Kind == rkInsertNibble || Kind == rkDeleteNibble) {
      if (Host.UndoByteChanged(Pos)) flags |= rfByteChanged;
      if (Kind == rkChangeBytes && Count == 2 && Host.UndoByteChanged(Pos + 1)) flags |= rfNextByteChanged;
    }
  } catch (...) {
    // A failed host read shrinks the buffer back to where the record began, so earlier records and
    // the redo step stay untouched.
    TMemoryStream::SetSize(start);
    return false;
  }
  if (Kind == rkGroup) {
    rec[kDataOffset] = static_cast<uint8_t>(plan.GroupText.size());
    std::memcpy(rec + kDataOffset + 1, plan.GroupText.constData(), static_cast<size_t>(plan.GroupText.size()));
  }
  TKorHUndoHeader header;
  header.Length = static_cast<int32_t>(length);
  header.Flags = flags;
  // A cursor move records the target position as its caret, which SetTopSelection below writes
  // again.
  header.CaretPosition = Kind == rkCursorMove ? Pos : state.CaretPosition;
  header.Position = Pos;
  header.Count = plan.RecCount;
  header.ReplCount = plan.RecRepl;
  header.Translation = state.Translation;
  header.BytesPerUnit = state.BytesPerUnit;
  EncodeHeader(rec, header);
  WriteRecordTail(rec + kDataOffset + area, description, hasSelection ? &state : nullptr, static_cast<int32_t>(length));

  // The record is in place: only now does the rest of the storage change.
  DiscardRedo();
  // Any new record ends the redo step, which refers to a state this edit has left behind.
  FDescription = Description.isEmpty() ? UndoKindDescription(Kind) : Description;
  ++FRecordCount;
  SetPosition(Size());
  // The newest record is always kept, even when it alone exceeds FMaxUndo; zero or less means no
  // limit.
  TrimBefore(static_cast<int32_t>(length));
  if (Kind == rkCursorMove) SetTopSelection(Pos, Count);
  return true;
}

bool TKorHUndoStorage::TryGrow(int64_t NewSize) {
  try {
    TMemoryStream::SetSize(NewSize);
    return true;
  } catch (const EOutOfMemory&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void TKorHUndoStorage::TrimBefore(int32_t NewLength) {
  if (FMaxUndo <= 0) return;
  while (FRecordCount > 1 && Size() - NewLength > FMaxUndo) {
    const int64_t older = Size() - NewLength;
    // Checks the oldest record's leading length before dropping it; a value out of range keeps
    // only the newest record, moved to the front.
    if (older < 4 || ReadInt(0) < kUndoHeaderSize || ReadInt(0) > older) {
      // Damaged: nothing sound lies in front of the newest record.
      std::memmove(Memory(), Memory() + older, static_cast<size_t>(NewLength));
      TMemoryStream::SetSize(NewLength);
      FRecordCount = 1;
      break;
    }
    DropOldestRecord();
  }
  SetPosition(Size());
}

void TKorHUndoStorage::DropOldestRecord() {
  if (Size() < 4) {
    SetSize(0);
    FRecordCount = 0;
    return;
  }
  const int32_t length = ReadInt(0);
  if (length < kUndoHeaderSize || length > Size()) {
    SetSize(0);
    FRecordCount = 0;
    return;
  }
  // Moves the remaining records to the front; the count drops by one but never below zero.
  std::memmove(Memory(), Memory() + length, static_cast<size_t>(Size() - length));
  SetSize(Size() - length);
  if (FRecordCount > 0) --FRecordCount;
}

void TKorHUndoStorage::SetTopSelection(int32_t Pos, int32_t Count) {
  if (!CanUndo()) return;
  TKorHUndoHeader header;
  QString description;
  if (!ReadTopHeader(header, description)) return;
  // Adding a selection grows the record by 12 bytes at its end: the old closing length's slot
  // becomes the selection start, so the new length is written at both ends.
  if (!(header.Flags & rfHasSelection)) {
    const int64_t start = Size() - header.Length;
    try {
      TMemoryStream::SetSize(Size() + 12);
    } catch (const EOutOfMemory&) {
      return;  // the record still undoes the change, only without the selection
    }
    header.Flags |= rfHasSelection;
    header.Length += 12;
    WriteInt(start + kFlagsAt, static_cast<int32_t>(header.Flags));
    WriteInt(start + kLengthAt, header.Length);
    WriteInt(Size() - kClosingLengthBack, header.Length);
  }
  const int64_t start = Size() - header.Length;
  WriteInt(start + kCaretAt, Pos);
  WriteInt(Size() - kSelStartBack, Pos);
  // End is inclusive and -1 means none: Pos 4 with Count 3 gives End 6, Count 0 gives -1.
  WriteInt(Size() - kSelEndBack, Count == 0 ? -1 : Pos + Count - 1);
  WriteInt(Size() - kSelAnchorBack, Pos);
  SetPosition(Size());
}

// ---- reading the newest record --------------------------------------------------------------

bool TKorHUndoStorage::ReadTopHeader(TKorHUndoHeader& Header, QString& Description) {
  Description.clear();
  if (Size() < kUndoHeaderSize + 4) return false;
  // The closing length locates the newest record; the leading length it points to must match, or
  // the record counts as damaged.
  const int32_t length = ReadInt(Size() - kClosingLengthBack);
  if (length < kUndoHeaderSize + 4 || length > Size()) return false;
  const int64_t start = Size() - length;
  Header = DecodeHeader(Memory() + start);
  if (Header.Length != length) return false;
  if (Header.Flags & rfHasDescription) {
    // The description's length stands just before the selection, or before the closing length
    // without one, and its bytes just before that; a length that reaches into the header is
    // ignored.
    int64_t at = Size() - 8 - ((Header.Flags & rfHasSelection) ? 12 : 0);
    if (at >= start + kUndoHeaderSize) {
      const int32_t d = ReadInt(at);
      if (d >= 0 && at - d >= start + kUndoHeaderSize)
        Description = QString::fromUtf8(reinterpret_cast<const char*>(Memory() + at - d), d);
    }
  }
  SetPosition(start + kUndoHeaderSize);
  return true;
}

const uint8_t* TKorHUndoStorage::TopData() {
  if (Size() < kUndoHeaderSize + 4) return nullptr;
  const int32_t length = ReadInt(Size() - kClosingLengthBack);
  if (length < kUndoHeaderSize + 4 || length > Size()) return nullptr;
  return Memory() + Size() - length + kDataOffset;
}

bool TKorHUndoStorage::TopSelection(int32_t& Start, int32_t& End, int32_t& Anchor) {
  TKorHUndoHeader header;
  QString description;
  if (!ReadTopHeader(header, description) || !(header.Flags & rfHasSelection)) return false;
  Start = ReadInt(Size() - kSelStartBack);
  End = ReadInt(Size() - kSelEndBack);
  Anchor = ReadInt(Size() - kSelAnchorBack);
  return true;
}

void TKorHUndoStorage::RemoveTopRecord() {
  if (Size() < kUndoHeaderSize) {
    Clear(false);
    return;
  }
  const int32_t length = ReadInt(Size() - kClosingLengthBack);
  if (length < kUndoHeaderSize || length > Size()) {
    Clear(false);
    return;
  }
  // The whole record, both lengths included, is kept so RestoreLastUndone can put it back byte for
  // byte.
  FLastUndone.assign(Memory() + Size() - length, Memory() + Size());
  FLastUndoneDescription = FDescription;
  SetSize(Size() - length);
  if (FRecordCount > 0) --FRecordCount;
  if (Size() < kUndoHeaderSize) {
    Clear(false);
    return;
  }
  TKorHUndoHeader header;
  QString description;
  if (!ReadTopHeader(header, description)) {
    Clear(false);
    return;
  }
  if (header.Kind() == rkGroup) {
    const uint8_t* data = TopData();
    // A group's data area starts with its text length; the text is used only if it ends before the
    // closing length.
    const int n = data[0];
    if (n > 0 && kDataOffset + 1 + n <= header.Length - 4)
      description = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), n);
  }
  FDescription = description.isEmpty() ? UndoKindDescription(header.Kind()) : description;
  SetPosition(Size());
}

// ---- clearing and the redo step -------------------------------------------------------------

void TKorHUndoStorage::Clear(bool DiscardRedoStep) {
  SetSize(0);
  FRecordCount = 0;
  // Clearing also ends any suspension, so recording starts again at once.
  FSuspendCount = 0;
  FDescription.clear();
  if (DiscardRedoStep) DiscardRedo();
}

void TKorHUndoStorage::DiscardRedo() {
  FRedoBlock.reset();
  FLastUndone.clear();
  FLastUndone.shrink_to_fit();
  FLastUndoneDescription.clear();
}

void TKorHUndoStorage::SetRedoBlock(std::unique_ptr<TKorHRedoBlock> Block) {
  DiscardRedo();
  FRedoBlock = std::move(Block);
}

// An empty copy puts nothing back, but the description still returns to the one saved with the
// undone record.
void TKorHUndoStorage::RestoreLastUndone() {
  if (!FLastUndone.empty()) {
    const int64_t start = Size();
    TMemoryStream::SetSize(start + int64_t(FLastUndone.size()));
    std::memcpy(Memory() + start, FLastUndone.data(), FLastUndone.size());
    ++FRecordCount;
    SetPosition(Size());
    FLastUndone.clear();
    FLastUndone.shrink_to_fit();
  }
  FDescription = FLastUndoneDescription;
}

}  // namespace vexa
