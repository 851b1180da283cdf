// The document buffer: loading, saving, the chunked copy with progress, byte access, the
// changed-byte marks, the edit permission gate and the editing primitives.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hexeditor/KorHexEditor.h"
#include "hexeditor/Messages.h"
#include "platform/FileSaver.h"
#include "platform/ScopeExit.h"

namespace vexa {

namespace {

constexpr int32_t kCopyChunk = 61440;  // 0xF000

}  // namespace

// ---- the chunked copy -----------------------------------------------------------------------

void TCustomKorHexEditor::CopyWithProgress(TStream& Source, TStream& Dest, int32_t Count, TKorHProgressKind Kind) {
  if (Count == -1) Count = static_cast<int32_t>(static_cast<uint32_t>(Source.Size() - Source.Position()));
  bool cancel = false;
  int lastReported = 255;
  const QString name = FProgressName.isEmpty() ? FFileName : FProgressName;
  static uint8_t scratch[kCopyChunk];
  auto* memDest = dynamic_cast<TMemoryStream*>(&Dest);
  auto* memSource = dynamic_cast<TMemoryStream*>(&Source);
  int32_t remaining = Count;
  while (remaining > 0) {
    // Whole percentages, rounded to the nearest with ties to even.
    const int percent = static_cast<int>(std::nearbyint(double(Count - remaining) / double(Count) * 100.0));
    if (percent != lastReported || remaining <= kCopyChunk) {
      const int value = remaining <= kCopyChunk ? 100 : percent;
      lastReported = value;
      if (OnProgress) {
        OnProgress(this, Kind, name, static_cast<uint8_t>(value), cancel);
        if (cancel) throw EKorHexEditor(msgCancelled);
      }
    }
    const int32_t chunk = std::min(remaining, kCopyChunk);
    // A memory stream on either side serves as the chunk buffer itself, which saves a copy
    // of every byte; otherwise the chunk goes through the scratch buffer.
    if (memDest && memDest->Position() + chunk <= memDest->Size()) {
      memDest->CopyFrom(Source, chunk);
    } else if (memSource && memSource->Position() + chunk <= memSource->Size()) {
      Dest.WriteBuffer(memSource->Memory() + memSource->Position(), chunk);
      memSource->Seek(chunk, soCurrent);
    } else {
      Source.ReadBuffer(scratch, chunk);
      Dest.WriteBuffer(scratch, chunk);
    }
    remaining -= chunk;
  }
}

// ---- loading --------------------------------------------------------------------------------

int TCustomKorHexEditor::OpenDocumentFile(const QString& FileName, int64_t& Size) {
  const int fd = FileOpen(FileName, fmOpenRead | fmShareDenyNone);
  if (fd < 0) throw EFOpenError(Format(msgCannotOpen, {FileName, SysErrorMessage(GetLastError())}));
  struct stat st {};
  Size = ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : 0;
  // A file beyond the largest document is refused rather than cut short.
  if (Size > MaxDataSize) {
    FileClose(fd);
    throw EFOpenError(Format(msgCannotOpen, {FileName, SysErrorMessage(EFBIG)}));
  }
  return fd;
}

void TCustomKorHexEditor::CanOpenFile(const QString& FileName) {
  FFileIsReadOnly = true;
  int64_t size = 0;
  FileClose(OpenDocumentFile(FileName, size));
  const int rw = FileOpen(FileName, fmOpenReadWrite | fmShareExclusive);
  if (rw >= 0) {
    FileClose(rw);
    FFileIsReadOnly = false;
  }
}

void TCustomKorHexEditor::LoadFromFile(const QString& FileName) {
  CanOpenFile(FileName);
  TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
  FProgressName = FileName;
  try {
    LoadFromStream(stream);
  } catch (...) {
    FHasFileName = false;
    FProgressName.clear();
    throw;
  }
  FFileName = FileName;
  FHasFileName = true;
  FProgressName.clear();
}

void TCustomKorHexEditor::LoadFromStream(TStream& Stream) {
  FDataStorage->SetSize(0);
  UpdateGridSize();
  PushBusyCursor();
  const TScopeExit popCursor([this] { PopBusyCursor(); });

  std::exception_ptr error;
  try {
    Stream.SetPosition(0);
    const int64_t size = Stream.Size();
    if (size > MaxDataSize) throw EReadError(SysErrorMessage(EFBIG));
    FDataStorage->SetSize(size);
    FDataStorage->SetPosition(0);
    CopyWithProgress(Stream, *FDataStorage, -1, pkLoad);
    FDataStorage->SetPosition(0);
  } catch (...) {
    error = std::current_exception();
    // A cancelled or failed load leaves an empty document.
    FDataStorage->SetSize(0);
    FHasFileName = false;
  }
  if (!FUndoSuspended || error) ClearUndo();
  FChangedBytes.SetSize(0);
  UpdateGridSize();
  FModified = false;
  FSelecting = false;
  MoveColRow(2, 2, true, true);
  Changed();
  if (error) std::rethrow_exception(error);
}

void TCustomKorHexEditor::NewDocument(const QString& Name) {
  FDataStorage->SetSize(0);
  FFileName = Name.isEmpty() ? QStringLiteral("Untitled") : Name;
  ClearUndo();
  ResetSelection(false);
  FChangedBytes.SetSize(0);
  UpdateGridSize();
  FModified = false;
  FFileIsReadOnly = true;
  FHasFileName = false;
  MoveColRow(2, 2, true, true);
  Changed();
}

// ---- saving ---------------------------------------------------------------------------------

void TCustomKorHexEditor::SaveToStream(TStream& Stream) {
  // The copy counts in 32 bits: a larger buffer would be written short, or not at all.
  if (FDataStorage->Size() > INT32_MAX) RaiseWriteError(EFBIG);
  PushBusyCursor();
  try {
    FDataStorage->SetPosition(0);
    CopyWithProgress(*FDataStorage, Stream, -1, pkSave);
  } catch (...) {
    viewport()->update();
    PopBusyCursor();
    throw;
  }
  viewport()->update();
  PopBusyCursor();
}

void TCustomKorHexEditor::BeforeOverwriteFile() {
  if (FFileIsReadOnly) throw EFOpenError(Format(msgSaveReadOnly, {FFileName}));
}

QString TCustomKorHexEditor::MakeBackup(const QString&, bool) { return {}; }

// Every save of the control comes here. TFileSaver chooses how the data reaches the file
// (FileSaver.cpp): as a new file that replaces the old one in a single rename once it is
// complete, or, where a new file could not be all that the old one was (other hard links, a
// folder that cannot be written, an owner, group or attribute a new file cannot take), by
// overwriting the file in place. The backup of the bound file follows that route.
void TCustomKorHexEditor::SaveToFile(const QString& FileName, bool Rebind) {
  const bool overwritesBound = FileName == FFileName;
  if (overwritesBound) BeforeOverwriteFile();
  const int64_t size = FDataStorage->Size();
  TFileSaver saver(FileName);
  FProgressName = FileName;
  const TScopeExit clearName([this] { FProgressName.clear(); });

  // Overwriting in place destroys the previous content: its backup must be a copy made before
  // anything is written, and a save that fails is undone from it.
  if (overwritesBound && saver.Route() == srInPlace) saver.SetRestoreCopy(MakeBackup(saver.Target(), true));
  saver.Reserve(size);
  SaveToStream(saver.Stream());
  saver.Finish(size);
  // A new file replaces the old one: the old file becomes the backup (as a second name) only
  // now that the new data is complete, right before the new file takes the name.
  if (overwritesBound && saver.Route() == srReplace) MakeBackup(saver.Target(), false);
  saver.Commit();

  FHasFileName = true;
  if (Rebind) {
    FChangedBytes.SetSize(0);
    FModified = false;
    FFileIsReadOnly = false;
    FFileName = FileName;
    FDataStorage->SetPosition(0);
    ClearUndo();
  }
}

// ---- byte access and marks ------------------------------------------------------------------

uint8_t TCustomKorHexEditor::ByteAt(int32_t Pos) { return *FDataStorage->AddressOf(Pos, 1); }

void TCustomKorHexEditor::SetByteAt(int32_t Pos, uint8_t Value) { *FDataStorage->AddressOf(Pos, 1) = Value; }

void TCustomKorHexEditor::ReadBuffer(void* Buffer, int32_t Pos, int32_t Count) {
  const uint8_t* src = FDataStorage->AddressOf(Pos, Count);
  if (Count > 0) std::memcpy(Buffer, src, static_cast<size_t>(Count));
}

void TCustomKorHexEditor::WriteBuffer(const void* Buffer, int32_t Pos, int32_t Count) {
  uint8_t* dst = FDataStorage->AddressOf(Pos, Count);
  if (Count > 0) std::memmove(dst, Buffer, static_cast<size_t>(Count));
}

bool TCustomKorHexEditor::IsByteChanged(int32_t Pos) const {
  if (InsertMode()) return false;
  return FChangedBytes.Bits(Pos);
}

void TCustomKorHexEditor::SetByteChanged(int32_t Pos, bool Value) {
  if (InsertMode()) FChangedBytes.SetSize(0);
  if (!Value && Pos >= FChangedBytes.Size()) return;
  FChangedBytes.SetBits(Pos, Value);
}

void TCustomKorHexEditor::TruncateChangedBytes(int32_t Length) {
  if (FChangedBytes.Size() >= Length) FChangedBytes.SetSize(Length);
}

// ---- the edit gate --------------------------------------------------------------------------

bool TCustomKorHexEditor::EditAllowed(TKorHUndoRecordKind Kind, int32_t A, int32_t B) {
  bool allowed = DataSize() > 0 || Kind == rkInsert || Kind == rkAppend || Kind == rkAllData;
  if (allowed && NoSizeChangeInEffect()) {
    switch (Kind) {
      case rkRemove:
      case rkInsert:
      case rkAppend:
      case rkInsertNibble:
      case rkDeleteNibble: allowed = false; break;
      case rkReplace: allowed = A == B; break;
      default: break;
    }
  }
  if (!allowed && Kind == rkGroup) allowed = A <= UndoStepCount();
  return allowed;
}

void TCustomKorHexEditor::CheckGrowth(int64_t Delta) {
  if (Delta > 0 && DataSize() + Delta > MaxDataSize) throw EKorHexEditor(Format(msgDocumentTooLarge, {MaxDataSize}));
}

void TCustomKorHexEditor::ReserveGrowth(int64_t Delta) {
  // The capacity stays when the size goes back, so the change cannot run out of memory once
  // its step is recorded. An empty buffer holds nothing a failed change could lose.
  const int64_t size = DataSize();
  if (Delta <= 0 || size == 0) return;
  FDataStorage->SetSize(size + Delta);
  FDataStorage->SetSize(size);
}

void TCustomKorHexEditor::RecordUndo(TKorHUndoRecordKind Kind, int32_t Pos, int32_t Count, int32_t ReplCount,
                                     const QString& Description) {
  if (!EditAllowed(Kind, Count, ReplCount)) throw EKorHexEditor(msgUndoStorage);
  // A replacement records the old length as Count and the new one as ReplCount.
  const int64_t growth = Kind == rkInsert || Kind == rkAppend ? Count
                         : Kind == rkReplace                  ? int64_t(ReplCount) - Count
                                                              : 0;
  CheckGrowth(growth);
  ReserveGrowth(growth);
  if (!FUndoSuspended && !AddUndoRecord(Kind, Pos, Count, ReplCount, Description)) throw EKorHexEditor(msgUndoStorage);
  FModified = true;
}

void TCustomKorHexEditor::ClearUndo() { ClearUndoStorage(); }

// ---- editing primitives ---------------------------------------------------------------------

void TCustomKorHexEditor::InsertRaw(const void* Buffer, int32_t Count, int32_t Pos) {
  CheckGrowth(Count);
  const int32_t oldSize = DataSize();
  if (oldSize == 0) {
    FDataStorage->SetPosition(0);
    FChangedBytes.SetSize(0);
  }
  FDataStorage->SetSize(int64_t(oldSize) + Count);
  const int32_t newSize = DataSize();
  if (Pos < oldSize) FDataStorage->MoveBytes(Pos, Pos + Count, newSize - Pos - Count);
  if (Buffer) WriteBuffer(Buffer, Pos, Count);
  UpdateGridSize();
}

// Appending is inserting at the end.
void TCustomKorHexEditor::AppendRaw(const void* Buffer, int32_t Count) { InsertRaw(Buffer, Count, DataSize()); }

void TCustomKorHexEditor::ReplaceRaw(const void* Buffer, int32_t Pos, int32_t OldCount, int32_t NewCount) {
  FDataStorage->AddressOf(Pos, OldCount);
  if (NewCount > OldCount) {
    // Growing first: when the memory cannot be had, nothing has changed yet.
    InsertRaw(nullptr, NewCount - OldCount, Pos);
    WriteBuffer(Buffer, Pos, NewCount);
  } else {
    WriteBuffer(Buffer, Pos, NewCount);
    if (NewCount < OldCount) DeleteRange(Pos + NewCount, Pos + OldCount, -1, -1);
  }
}

void TCustomKorHexEditor::KeepCaretOnData() {
  if (DataSize() > 0 && !AcceptsCaretAt(CaretPosition(), Col(), CaretInCharField()))
    MoveCaretOnData(CaretPosition(), CaretInCharField());
}

bool TCustomKorHexEditor::AcceptsCaretAt(int32_t Pos, int ACol, bool InCharField) const {
  if (Pos < DataSize()) return true;
  return InsertMode() && Pos == DataSize() && (InCharField || FLayout.IsHighDigitCol(ACol));
}

void TCustomKorHexEditor::MoveCaretOnData(int32_t Pos, bool InCharField) {
  MoveCaretToPos(std::max(0, ClampedToData(Pos)), InCharField);
}

void TCustomKorHexEditor::InsertBuffer(const void* Buffer, int32_t Count, int32_t Pos, const QString& Description,
                                       bool MoveCaret) {
  FDataStorage->CheckPosition(Pos);
  if (Count < 0) throw EKorHexEditor(msgDataBounds);
  if (Count == 0) return;  // nothing to insert: no step, no selection
  RecordUndo(rkInsert, Pos, Count, 0, Description);
  InsertRaw(Buffer, Count, Pos);
  TruncateChangedBytes(Pos);
  if (isEnabled()) {
    SetSelection(Pos, Pos + Count - 1);
    if (MoveCaret) {
      MoveCaretToPos(Pos + Count - 1, CaretInCharField());
      SetSelection(Pos, Pos + Count - 1);
    }
    viewport()->update();
  }
  Changed();
}

void TCustomKorHexEditor::AppendBuffer(const void* Buffer, int32_t Count, const QString& Description, bool MoveCaret) {
  if (!Buffer || Count == 0) return;
  if (Count < 0) throw EKorHexEditor(msgDataBounds);
  const int32_t oldSize = DataSize();
  RecordUndo(rkAppend, oldSize, Count, 0, Description);
  TruncateChangedBytes(oldSize);
  AppendRaw(Buffer, Count);
  if (MoveCaret) MoveCaretToPos(oldSize, CaretInCharField());
  SetSelection(oldSize, oldSize + Count - 1);
  viewport()->update();
  Changed();
}

void TCustomKorHexEditor::ReplaceSelection(const void* Buffer, int32_t Count, const QString& Description,
                                           bool MoveCaret) {
  if (Count < 0) throw EKorHexEditor(msgDataBounds);
  if (SelectionLength() == 0) {
    InsertBuffer(Buffer, Count, CaretPosition(), Description, MoveCaret);
    return;
  }
  int32_t start = FSelectionStart;
  int32_t length = SelectionLength();
  if (NoSizeChangeInEffect()) {
    if (Count > length) Count = length;
    if (Count < length) length = Count;
  }
  RecordUndo(rkReplace, start, length, Count, Description);
  DeleteRange(start, start + length, -1, -1);
  InsertRaw(Buffer, Count, start);
  TruncateChangedBytes(start);
  if (MoveCaret && Count > 0) {
    MoveCaretToPos(start + Count - 1, CaretInCharField());
    SetSelection(start, start + Count - 1);
  } else if (MoveCaret) {
    // Replaced by nothing: where the bytes were, or on the new last byte when they ended the
    // data in overwrite mode.
    MoveCaretOnData(start, CaretInCharField());
  }
  KeepCaretOnData();
  viewport()->update();
  Changed();
}

int32_t TCustomKorHexEditor::ReplaceRange(const void* Buffer, int32_t Pos, int32_t OldCount, int32_t NewCount,
                                          const QString& Description, bool MoveCaret) {
  // Absolute values as given, computed wide: -2^31 has no 32-bit absolute value.
  const int64_t pos = std::abs(int64_t(Pos));
  const int64_t oldCount = std::abs(int64_t(OldCount));
  // The range lies in the data; a position past its end is refused even for nothing replaced
  // there (cutting the count to the data would make it negative).
  if (pos + oldCount - 1 < 0 || pos + oldCount - 1 > DataSize() || pos > DataSize() || NewCount < 0)
    throw EKorHexEditor(msgDataBounds);
  Pos = static_cast<int32_t>(pos);
  OldCount = static_cast<int32_t>(oldCount);
  if (OldCount > DataSize() - Pos) {
    if (NewCount == OldCount) NewCount = DataSize() - Pos;
    OldCount = DataSize() - Pos;
  }
  if (NoSizeChangeInEffect()) {
    const int32_t n = std::min(OldCount, NewCount);
    OldCount = NewCount = n;
  }
  RecordUndo(rkReplace, Pos, OldCount, NewCount, Description);
  if (!MoveCaret && !FUndoSuspended) SetUndoTopSelection(Pos, OldCount);
  if (OldCount == NewCount) {
    WriteBuffer(Buffer, Pos, NewCount);
  } else if (OldCount > NewCount) {
    DeleteRange(Pos, Pos + OldCount - NewCount, Col(), Row());
    WriteBuffer(Buffer, Pos, NewCount);
  } else {
    InsertRaw(nullptr, NewCount - OldCount, Pos);
    WriteBuffer(Buffer, Pos, NewCount);
  }
  TruncateChangedBytes(Pos);
  if (MoveCaret) MoveCaretOnData(Pos, CaretInCharField());
  KeepCaretOnData();
  viewport()->update();
  Changed();
  return NewCount;
}

// ---- busy cursor ----------------------------------------------------------------------------

void TCustomKorHexEditor::PushBusyCursor() {
  FBusyCursorStack.push_back(Screen->Cursor());
  Screen->SetCursor(crHourGlass);
}

void TCustomKorHexEditor::PopBusyCursor() {
  if (FBusyCursorStack.empty()) return;
  Screen->SetCursor(FBusyCursorStack.back());
  FBusyCursorStack.pop_back();
}

}  // namespace vexa
