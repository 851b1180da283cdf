// Copy, cut and paste through the clipboard, the keys that run them, and the import that
// pastes and drops share: choosing a format, turning the data into bytes and writing them.

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>

#include "hexeditor/FormatSelDialog.h"
#include "hexeditor/ImportFormats.h"
#include "hexeditor/KorHexEditorEx.h"
#include "hexeditor/Messages.h"
#include "platform/OleClipboard.h"
#include "platform/ScopeExit.h"

namespace vexa {

// ---- what can be done -------------------------------------------------------------------------

bool TKorHexEditorEx::CanCopy() { return DataSize() >= 1 && SelectionLength() >= 1; }

// Cutting deletes bytes, so besides a selection to copy it needs an editable document whose size
// may change.
bool TKorHexEditorEx::CanCut() { return CanCopy() && !FReadOnlyView && !FNoSizeChange; }

bool TKorHexEditorEx::CanPaste() {
  if (FReadOnlyView) return false;
  ComPtr<IDataObject> object;
  if (FAILED(OleGetClipboard(object)) || !object) return false;
  DROPEFFECT effect = DROPEFFECT_COPY;
  // CanAcceptData also stores the format it found for the paste channel.
  if (CanAcceptData(object.Get(), chPaste, effect) != S_OK) return false;
  // With the size locked a paste only overwrites, and an empty document has nothing to overwrite.
  return !FNoSizeChange || DataSize() > 0;
}

// ---- copy, cut, paste -------------------------------------------------------------------------

bool TKorHexEditorEx::CopyToClipboard() {
  if (!CanCopy()) return false;
  PushBusyCursor();
  // The guard pops the busy cursor on every exit, including a throw from a later step.
  const TScopeExit popCursor([this] { PopBusyCursor(); });
  auto object = MakeComObject<TKorHDataObject>(FDataStorage.get(), FSelectionStart, SelectionLength(),
                                               ExtractFileName(FFileName), FClipboardAsHexText, FSwapNibbles != 0);
  // The object is kept so ReleaseClipboardData can tell whether the clipboard still holds it.
  FClipboardDataObject = object;
  OleCheck(OleSetClipboard(object.Get()));
  return true;
}

bool TKorHexEditorEx::CutToClipboard() {
  // Deletion follows only a successful copy, so a failed copy leaves the document unchanged.
  if (!CanCut() || !CopyToClipboard()) return false;
  PushBusyCursor();
  const TScopeExit popCursor([this] { PopBusyCursor(); });
  DeleteSelection(msgCutToClipboard);
  return true;
}

bool TKorHexEditorEx::PasteFromClipboard() {
  if (!CanPaste()) return false;
  ComPtr<IDataObject> object;
  // The clipboard is read again because CanPaste keeps no reference to the object it checked.
  if (FAILED(OleGetClipboard(object)) || !object) return false;
  DROPEFFECT effect = DROPEFFECT_COPY;
  return SUCCEEDED(ImportData(object.Get(), chPaste, effect));
}

void TKorHexEditorEx::ReleaseClipboardData(bool Flush) {
  // Nothing happens unless the clipboard still holds this control's object. Flush leaves its data
  // on the clipboard; otherwise the clipboard is emptied.
  if (!FClipboardDataObject || OleIsCurrentClipboard(FClipboardDataObject.Get()) != S_OK) return;
  if (Flush)
    OleCheck(OleFlushClipboard());
  else
    OleSetClipboard(nullptr);
}

void TKorHexEditorEx::ShortcutKey(uint16_t Key, TShiftState Shift) {
  // The base keys run first; then only Ctrl with no other modifier, together with C, X or V,
  // copies, cuts or pastes.
  TCustomKorHexEditor::ShortcutKey(Key, Shift);
  if (!ShiftIsExactly(Shift, ssCtrl)) return;
  switch (Key) {
    case 'C':
      if (CanCopy()) CopyToClipboard();
      break;
    case 'X':
      if (CanCut()) CutToClipboard();
      break;
    case 'V':
      if (CanPaste()) PasteFromClipboard();
      break;
    default: break;
  }
}

// ---- choosing the format ----------------------------------------------------------------------

HRESULT TKorHexEditorEx::CanAcceptData(IDataObject* DataObject, TKorHChannel Channel, DROPEFFECT& Effect) {
  HRESULT result = S_FALSE;
  if (!FReadOnlyView) {
    // The first format in AcceptedClipFormats order that the object offers wins and is stored for
    // the channel.
    const TFormatEnum offered(DataObject);
    for (const uint16_t format : AcceptedClipFormats(FSupportsOtherClipFormats)) {
      if (!offered.HasFormat(format)) continue;
      FChosenFormats[Channel] = format;
      result = S_OK;
      break;
    }
  }
  // A file-list move becomes a link, so ReadFileList gives the names instead of a file's contents.
  // The stored format stays as before when nothing matched.
  if (FChosenFormats[Channel] == CF_HDROP && Effect == DROPEFFECT_MOVE) Effect = DROPEFFECT_LINK;
  return result;
}

HRESULT TKorHexEditorEx::GetDataByFormat(IDataObject* DataObject, uint16_t Format, STGMEDIUM& Medium) {
  const TFormatEnum offered(DataObject);
  if (!offered.HasFormat(Format)) return E_FAIL;
  return DataObject->GetData(offered.GetFormatEtc(Format), Medium);
}

bool TKorHexEditorEx::SelectDataFormat(const TClipFormats& Formats, IDataObject* DataObject, bool& HexFlag,
                                       uint16_t& Format) {
  const TFormatEnum offered(DataObject);
  TClipFormats kept;
  // The order of Formats is kept; only the offered formats remain, and a single one is taken
  // without asking.
  for (const uint16_t format : Formats)
    if (offered.HasFormat(format)) kept.push_back(format);
  if (kept.empty()) return false;
  if (kept.size() == 1) {
    Format = kept.front();
    return true;
  }
  // With several formats the dialog picks one and may change HexFlag; its answer decides whether
  // the import goes on.
  return ShowFormatSelDialog(kept, HexFlag, Format);
}

// ---- the import -------------------------------------------------------------------------------

QByteArray TKorHexEditorEx::ReadImportedFile(const QString& FileName) {
  int64_t size = 0;
  const int fd = OpenDocumentFile(FileName, size);
  // The descriptor is closed on every exit, including the memory and read errors below.
  const TScopeExit closeFile([fd] { FileClose(fd); });
  QByteArray data;
  try {
    // A size too large to allocate becomes the editor's out-of-memory error.
    data = QByteArray(qsizetype(size), Qt::Uninitialized);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(msgOutOfMemory);
  }
  // Exactly the size the file had when it was opened: a file that grows meanwhile is not
  // followed, one that shrinks gives what it still holds.
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
    // A read interrupted by a signal is retried; any other error throws with the system message.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFOpenError(Format(msgCannotOpen, {FileName, SysErrorMessage(errno)}));
    if (n == 0) break;
    done += n;
  }
  // The unread tail is dropped when the file shrank, e.g. 100 bytes expected and 60 read leave 60.
  data.truncate(done);
  return data;
}

HRESULT TKorHexEditorEx::ReadFileList(HGLOBAL List, DROPEFFECT Effect, QByteArray& Data) {
  HRESULT result = E_FAIL;
  // An index of 0xFFFFFFFF asks for the number of files rather than a name.
  const uint32_t count = DragQueryFileA(List, 0xFFFFFFFF, nullptr, 0);
  for (uint32_t i = 0; i < count; ++i) {
    // Names as long as the file system allows, not cut to a fixed buffer.
    const uint32_t length = DragQueryFileA(List, i, nullptr, 0);
    // The length call counts no terminator, so the buffer holds one more byte; truncation keeps
    // only the characters actually copied.
    QByteArray name(qsizetype(length) + 1, '\0');
    name.truncate(DragQueryFileA(List, i, name.data(), length + 1));
    // For any effect but a link, the first file's contents are the data; a link collects every
    // name, each followed by a zero byte.
    if (Effect != DROPEFFECT_LINK) {
      Data = ReadImportedFile(QFile::decodeName(name));
      return S_OK;
    }
    Data.append(name).append('\0');
    result = S_OK;
  }
  return result;
}

HRESULT TKorHexEditorEx::ImportData(IDataObject* DataObject, TKorHChannel Channel, DROPEFFECT& Effect) {
  HRESULT result = E_FAIL;
  QByteArray data;
  PushBusyCursor();
  // The medium stays until the bytes are written: where no conversion was needed, the bytes
  // are the medium's block itself.
  STGMEDIUM medium;
  const void* block = nullptr;
  // The block is unlocked, the medium freed and the cursor popped on every exit, throws included.
  const TScopeExit release([&] {
    if (block) GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(medium);
    PopBusyCursor();
  });

  const TKorHClipFormatIds& ids = KorHClipFormats();
  uint16_t& chosen = FChosenFormats[Channel];
  bool selected = true;
  // Private and file-list formats are used as already chosen. Any other is picked afresh, possibly
  // through the dialog, which writes into the channel's stored format and FClipboardAsHexText.
  if (chosen != ids.Private && chosen != CF_HDROP)
    selected =
        SelectDataFormat(AcceptedClipFormats(FSupportsOtherClipFormats), DataObject, FClipboardAsHexText, chosen);
  // Data that cannot be had for want of memory is an error, not a quiet failure.
  const HRESULT fetched = selected ? GetDataByFormat(DataObject, chosen, medium) : E_FAIL;
  if (fetched == E_OUTOFMEMORY) throw EOutOfMemory(msgOutOfMemory);

  if (SUCCEEDED(fetched) && chosen == CF_HDROP) {
    result = ReadFileList(medium.hGlobal, Effect, data);
  } else if (SUCCEEDED(fetched)) {
    size_t size = 0;
    // Only global-memory media are locked; others leave block null and size 0 for MediumToBytes.
    if (medium.tymed == TYMED_HGLOBAL || medium.tymed == TYMED_MFPICT) {
      block = GlobalLock(medium.hGlobal);
      size = block ? GlobalSize(medium.hGlobal) : 0;
    }
    data = MediumToBytes(block, medium.hGlobal, chosen, FUnicodeBigEndian, size);
    if (!data.isEmpty()) {
      // Plain or OEM text pasted while FClipboardAsHexText is set is read as hex digits; a drop
      // keeps the bytes MediumToBytes gave.
      if ((chosen == CF_TEXT || chosen == CF_OEMTEXT) && Channel == chPaste && FClipboardAsHexText)
        data = PastedHexTextToBytes(data, FSwapNibbles != 0);
      result = S_OK;
    }
  }

  if (data.size() > MaxDataSize) throw EKorHexEditor(Format(msgDocumentTooLarge, {MaxDataSize}));
  // The length is cut to whole units, e.g. 7 bytes at 2 bytes per unit give 6; less than one unit
  // gives 0 and fails.
  const auto length = int32_t(data.size() / BytesPerUnit() * BytesPerUnit());
  if (data.isEmpty() || length < 1) {
    result = E_FAIL;
  } else if (result == S_OK) {
    // A paste counts as done once written; a drop takes its result from PlaceDroppedData, which
    // may refuse.
    if (Channel == chPaste)
      PasteData(data.constData(), length, msgPasteFromClipboard);
    else
      result = PlaceDroppedData(data.constData(), length, Effect);
  }
  // Any failure tells the drop source that nothing happened.
  if (result != S_OK) Effect = DROPEFFECT_NONE;
  return result;
}

// ---- writing the bytes ------------------------------------------------------------------------

void TKorHexEditorEx::PasteData(const void* Bytes, int32_t Length, const QString& Description) {
  // With no selection the caret moves back to a unit boundary, e.g. position 5 with 2-byte units
  // becomes 4.
  if (SelectionLength() == 0) {
    int32_t pos = CaretPosition();
    if (pos % BytesPerUnit() != 0) {
      pos = pos / BytesPerUnit() * BytesPerUnit();
      MoveCaretToPos(pos, CaretInCharField());
    }
    // With the size locked, the paste overwrites from the caret: the selection spans Length bytes,
    // cut at the data's end, e.g. position 8, Length 10 and size 12 select 8 to 11.
    if (FNoSizeChange) {
      SetSelStart(pos);
      SetSelEnd(int32_t(std::min<int64_t>(DataSize() - 1, int64_t(pos) + Length - 1)));
    }
  }
  ReplaceSelection(Bytes, Length, Description, true);
}

HRESULT TKorHexEditorEx::PlaceDroppedData(const void* Bytes, int32_t Length, DROPEFFECT Effect) {
  int32_t pos = DropPosition();
  if (pos < 0) return E_FAIL;
  // A drop anywhere from the selection's start to its end, both included, counts as on the
  // selection.
  const bool onSelection = SelectionLength() > 0 && pos >= FSelectionStart && pos <= FSelectionEnd;

  if (FDraggingFromSelf && Effect == DROPEFFECT_MOVE) {
    // A move inside the document keeps its size in the end: the size lock is suspended
    // between the deletion and the insertion.
    FNoSizeChangeSuspended = true;
    FDroppedOntoSelf = true;
    const TScopeExit resume([this] { FNoSizeChangeSuspended = false; });
    if (SelectionLength() > 0) {
      // Deletion shifts later bytes left, so a target after the start moves back by the
      // selection's length, e.g. selection 10–19 and target 30 give 20.
      if (pos > FSelectionStart) pos -= SelectionLength();
      DeleteSelection(QString());
    }
    if (pos < DataSize())
      InsertBuffer(Bytes, Length, pos, msgDataDropped, true);
    else
      AppendBuffer(Bytes, Length, msgDataDropped, true);
    return S_OK;
  }

  // Without the size lock, a drop past the end appends, one on the selection replaces it, and any
  // other inserts at the position.
  if (!NoSizeChangeInEffect()) {
    if (pos >= DataSize())
      AppendBuffer(Bytes, Length, msgDataDropped, true);
    else if (onSelection)
      ReplaceSelection(Bytes, Length, msgDataDropped, true);
    else
      InsertBuffer(Bytes, Length, pos, msgDataDropped, true);
  } else if (pos < DataSize()) {
    // With the size lock, bytes only overwrite: the selection, or Length bytes at the position. A
    // drop at or past the end writes nothing yet still returns S_OK.
    if (onSelection)
      ReplaceSelection(Bytes, Length, msgDataDropped, true);
    else
      ReplaceRange(Bytes, pos, Length, Length, msgDataDropped, false);
  }
  return S_OK;
}

}  // namespace vexa
