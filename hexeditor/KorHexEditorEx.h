#pragma once
// TKorHexEditorEx: the extended control. Publishes the settings for the stored layout and
// adds saving with a backup of the previous file, the print settings, and copy, cut and paste
// through the clipboard (Clipboard.cpp) with the import that drops share, and drag and drop
// of bytes (DragDrop.cpp).

#include <QByteArray>

#include <array>
#include <memory>

#include "hexeditor/DataObject.h"
#include "hexeditor/KorHexEditor.h"
#include "hexeditor/PrintOptions.h"
#include "platform/Ole.h"

class QTemporaryDir;

namespace vexa {

class TKorHDropTarget;

class TKorHexEditorEx : public TCustomKorHexEditor {
  Q_OBJECT
  Q_PROPERTY(int Cursor READ CursorId WRITE SetCursorId)
  Q_PROPERTY(int BorderStyle READ BorderStyle WRITE SetBorderStyle)
  Q_PROPERTY(vexa::TFont* Font READ Font WRITE SetFont)
  Q_PROPERTY(int BytesPerRow READ BytesPerRow WRITE SetBytesPerRow)
  Q_PROPERTY(int BytesPerColumn READ BytesPerColumn WRITE SetBytesPerColumn)
  Q_PROPERTY(int BytesPerUnit READ BytesPerUnit WRITE SetBytesPerUnit)
  Q_PROPERTY(int BytesPerBlock READ BytesPerBlock WRITE SetBytesPerBlock)
  Q_PROPERTY(bool SeparateBlocksInCharField READ SeparateBlocksInCharField WRITE SetSeparateBlocksInCharField)
  Q_PROPERTY(bool UnicodeChars READ UnicodeChars WRITE SetUnicodeChars)
  Q_PROPERTY(bool UnicodeBigEndian READ UnicodeBigEndian WRITE SetUnicodeBigEndian)
  Q_PROPERTY(int GutterWidth READ GutterWidth WRITE SetGutterWidth)
  Q_PROPERTY(bool ShowRuler READ ShowRuler WRITE SetShowRuler)
  Q_PROPERTY(QString OffsetFormat READ OffsetFormat WRITE SetOffsetFormat)
  Q_PROPERTY(bool HexLowerCase READ HexLowerCase WRITE SetHexLowerCase)
  Q_PROPERTY(int RulerBytesPerUnit READ RulerBytesPerUnit WRITE SetRulerBytesPerUnit)
  Q_PROPERTY(int RulerNumberBase READ RulerNumberBase WRITE SetRulerNumberBase)
  Q_PROPERTY(int Translation READ TranslationValue WRITE SetTranslationValue)
  Q_PROPERTY(bool SwapNibbles READ SwapNibblesValue WRITE SetSwapNibbles)
  Q_PROPERTY(bool InsertMode READ StoredInsertMode WRITE SetInsertMode)
  Q_PROPERTY(bool AllowInsertMode READ AllowInsertMode WRITE SetAllowInsertMode)
  Q_PROPERTY(bool NoSizeChange READ NoSizeChange WRITE SetNoSizeChange)
  Q_PROPERTY(bool ReadOnlyView READ ReadOnlyView WRITE SetReadOnlyView)
  Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
  Q_PROPERTY(bool CreateBackup READ CreateBackup WRITE SetCreateBackup)
  Q_PROPERTY(QString BackupExtension READ BackupExtension WRITE SetBackupExtension)
  Q_PROPERTY(QString Version READ Version WRITE SetVersion)
  Q_PROPERTY(vexa::TKorHColors* Colors READ Colors WRITE SetColors)
  Q_PROPERTY(int CaretKind READ CaretKindValue WRITE SetCaretKindValue)
  Q_PROPERTY(bool FocusFrame READ FocusFrame WRITE SetFocusFrame)
  Q_PROPERTY(bool DrawGridLines READ DrawGridLines WRITE SetDrawGridLines)
  Q_PROPERTY(bool DrawGutter3D READ DrawGutter3D WRITE SetDrawGutter3D)
  Q_PROPERTY(bool ShowPositionIfNotFocused READ ShowPositionIfNotFocused WRITE SetShowPositionIfNotFocused)
  Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
  Q_PROPERTY(bool GraySelectionIfNotFocused READ GraySelectionIfNotFocused WRITE SetGraySelectionIfNotFocused)
  Q_PROPERTY(int MaxUndo READ MaxUndo WRITE SetMaxUndo)
  Q_PROPERTY(bool ZoomOnWheel READ ZoomOnWheel WRITE SetZoomOnWheel)
  Q_PROPERTY(bool OleDragDrop READ OleDragDrop WRITE SetOleDragDrop)
  Q_PROPERTY(vexa::TKorHPrintOptions* PrintOptions READ PrintOptions WRITE SetPrintOptions)
  Q_PROPERTY(vexa::TFont* PrintFont READ PrintFont WRITE SetPrintFont)
  Q_PROPERTY(bool UseEditorFontForPrinting READ UseEditorFontForPrinting WRITE SetUseEditorFontForPrinting)
  Q_PROPERTY(bool ClipboardAsHexText READ ClipboardAsHexText WRITE SetClipboardAsHexText)
  Q_PROPERTY(bool SupportsOtherClipFormats READ SupportsOtherClipFormats WRITE SetSupportsOtherClipFormats)
  Q_PROPERTY(bool FlushClipboardAtShutDown READ FlushClipboardAtShutDown WRITE SetFlushClipboardAtShutDown)

public:
  explicit TKorHexEditorEx(QWidget* parent = nullptr);
  // Releases the clipboard data the control still owns first (FlushClipboardAtShutDown).
  ~TKorHexEditorEx() override;

  // Writes the buffer back to the bound file; raises "No filename specified" without one.
  void Save();

  bool CreateBackup() const { return FCreateBackup; }
  void SetCreateBackup(bool value) { FCreateBackup = value; }
  const QString& BackupExtension() const { return FBackupExtension; }
  void SetBackupExtension(const QString& value) { FBackupExtension = value; }

  void WriteBuffer(const void* Buffer, int32_t Pos, int32_t Count) override;
  // Whether data was written while undo recording was suspended.
  bool WrittenWhileSuspended() const { return FWrittenWhileSuspended; }

  // Translation as its ordinal (tkAsIs = 0 … tkCustom = 5) for the stored layout.
  int TranslationValue() const { return Translation(); }
  void SetTranslationValue(int value);
  bool SwapNibblesValue() const { return SwapNibbles() != 0; }

  int CursorId() const { return FCursorId; }
  void SetCursorId(int value);
  // 0 = no border, 1 = single line.
  int BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(int value);

  // The stored layout also holds "BookmarkBitmap" while a custom glyph strip is assigned:
  // the strip as base64 PNG text (Bookmarks.cpp). Empty text is the built-in strip; text
  // that is no 200 x 10 PNG raises the bookmark-bitmap message.
  void DefineProperties(TFiler& filer) override;
  QString BookmarkBitmapText() const;
  void SetBookmarkBitmapText(const QString& value);

  // ---- print options ----
  // Both objects are the control's own: assigning copies the given values into them, and a
  // stored layout reads into them without the setters.
  TKorHPrintOptions* PrintOptions() const { return FPrintOptions.get(); }
  void SetPrintOptions(TKorHPrintOptions* value) { FPrintOptions->Assign(value); }
  TFont* PrintFont() const { return FPrintFont.get(); }
  void SetPrintFont(TFont* value) {
    if (value) FPrintFont->Assign(*value);
    FUseEditorFontForPrinting = false;
  }
  bool UseEditorFontForPrinting() const { return FUseEditorFontForPrinting; }
  void SetUseEditorFontForPrinting(bool value) { FUseEditorFontForPrinting = value; }
  // ---- end of print options ----

  // ---- clipboard (Clipboard.cpp) ----
  // The two ways data comes in: dropped onto the control, or pasted from the clipboard.
  enum TKorHChannel { chDrop = 0, chPaste = 1 };

  // Copy renders text as hex digits; paste reads pasted text as hex digits. The format dialog
  // changes it when "Text" or "OEM Text" is confirmed.
  bool ClipboardAsHexText() const { return FClipboardAsHexText; }
  void SetClipboardAsHexText(bool value) { FClipboardAsHexText = value; }
  // Off: only the control's own format and file lists are taken.
  bool SupportsOtherClipFormats() const { return FSupportsOtherClipFormats; }
  void SetSupportsOtherClipFormats(bool value) { FSupportsOtherClipFormats = value; }
  // When the control goes while the clipboard still holds its data: on, the data stays on the
  // clipboard, rendered; off, the clipboard is emptied.
  bool FlushClipboardAtShutDown() const { return FFlushClipboardAtShutDown; }
  void SetFlushClipboardAtShutDown(bool value) { FFlushClipboardAtShutDown = value; }

  // Something selected to copy; to cut, also neither ReadOnlyView nor NoSizeChange.
  bool CanCopy();
  bool CanCut();
  // The clipboard offers an accepted format and the view is writable (with NoSizeChange, the
  // document is not empty either). Chooses the paste channel's format.
  bool CanPaste();
  // Copy places a snapshot of the selection on the clipboard (an OLE failure raises EOleError);
  // cut then deletes the selection as one undo step; paste imports what the clipboard holds.
  // Each answers whether it did so.
  bool CopyToClipboard();
  bool CutToClipboard();
  bool PasteFromClipboard();

  // S_OK when the data object offers an accepted format, which becomes the channel's chosen
  // format; S_FALSE otherwise and in the read-only view. A file list's move becomes a link.
  HRESULT CanAcceptData(IDataObject* DataObject, TKorHChannel Channel, DROPEFFECT& Effect);
  // Takes the data in the channel's chosen format (asking with the format dialog when that is
  // neither the control's own nor a file list and several accepted formats are offered),
  // turns it into bytes and writes them: pasted at the caret or over the selection, dropped
  // at the drop marker. S_OK when bytes were written; E_FAIL (Effect DROPEFFECT_NONE, the
  // document unchanged) otherwise. File errors, a refused undo step and EOutOfMemory raise.
  HRESULT ImportData(IDataObject* DataObject, TKorHChannel Channel, DROPEFFECT& Effect);
  // When the clipboard still holds this control's data: Flush renders it there for good,
  // otherwise the clipboard is emptied.
  void ReleaseClipboardData(bool Flush);

  uint16_t ChosenFormat(TKorHChannel Channel) const { return FChosenFormats[Channel]; }
  IDataObject* ClipboardDataObject() const { return FClipboardDataObject.Get(); }
  // ---- end of clipboard ----

  // ---- drag and drop (DragDrop.cpp) ----
  // On: the control's window takes drops, and dragging the selection starts a drag of it.
  // Set while a stored layout is read, it takes effect when the window is made (or when the
  // layout has been read, for a window made before).
  void SetOleDragDrop(bool value) override;
  void Loaded() override;
  // The effect the keys of a drag over the control ask for: from this control a move, or a
  // copy with Ctrl or in the read-only view; from elsewhere a copy, or a move with Shift
  // (a link for a file list). The effects the drag allows are not consulted. Answers S_OK.
  HRESULT ComputeDropEffect(uint32_t KeyState, DROPEFFECT& Effect);
  TKorHDropTarget* DropTarget() const { return FDropTarget; }
  // A drag this control started is running / ended in a move inside this control.
  bool DraggingFromSelf() const { return FDraggingFromSelf; }
  bool DroppedOntoSelf() const { return FDroppedOntoSelf; }
  // The private folder, made at the first drag, where a dragged selection becomes a file when
  // a file manager asks for one; it goes with the control. Empty when it cannot be made.
  QString DragExportFolder();
  // ---- end of drag and drop ----

protected:
  // ---- clipboard (Clipboard.cpp) ----
  // GetData with the entry the object itself lists for Format; E_FAIL when it lists none.
  HRESULT GetDataByFormat(IDataObject* DataObject, uint16_t Format, STGMEDIUM& Medium);
  // The entries of Formats the object offers, in order: none answers false, one is taken as it
  // is, several are put to the user (ShowFormatSelDialog).
  bool SelectDataFormat(const TClipFormats& Formats, IDataObject* DataObject, bool& HexFlag, uint16_t& Format);
  // Writes pasted bytes: over the selection, or at the caret (rounded down to a unit); with
  // NoSizeChange the bytes overwrite from there, as many as the data holds.
  void PasteData(const void* Bytes, int32_t Length, const QString& Description);
  // Writes dropped bytes at the drop marker: an internal move (a drag from this control with
  // DROPEFFECT_MOVE) deletes the selection and inserts the bytes; any other drop inserts,
  // appends or replaces the selection (with NoSizeChange: overwrites). E_FAIL without a marker.
  HRESULT PlaceDroppedData(const void* Bytes, int32_t Length, DROPEFFECT Effect);
  // The whole content of the first file of a pasted or dropped file list, opened as loading
  // opens a document (the same open error for what cannot be loaded).
  QByteArray ReadImportedFile(const QString& FileName);
  // The bytes a file list brings: the first file's content, or with DROPEFFECT_LINK every
  // name followed by a zero byte. S_OK once a file was read or a name taken.
  HRESULT ReadFileList(HGLOBAL List, DROPEFFECT Effect, QByteArray& Data);
  // Ctrl+C, Ctrl+X and Ctrl+V after the base control's shortcuts.
  void ShortcutKey(uint16_t Key, TShiftState Shift) override;

  // A drag that this control started is running; set by the drag source.
  bool FDraggingFromSelf = false;
  // Set by the import when such a drag ended in a move inside this control.
  bool FDroppedOntoSelf = false;
  // ---- end of clipboard ----

  void BeforeOverwriteFile() override;
  QString MakeBackup(const QString& Existing, bool ByCopy) override;
  // A double click selects the unit under the pointer, then fires OnDblClick (MouseEx.cpp).
  void DblClick() override;

  // ---- drag and drop (DragDrop.cpp) ----
  // The window is made: it is registered as a drop target while OleDragDrop is on. A stored
  // layout that was read meanwhile takes effect too.
  void CreateWnd() override;
  // The window goes: its registration ends.
  void DestroyWnd();
  // Drags the selection: a snapshot of it goes out as a copy, or a move unless the view is
  // read-only. A move inside the control becomes one "Data moved" undo step; a move to
  // elsewhere deletes the selection (which the size lock refuses with its message).
  void StartOleDrag() override;
  // ---- end of drag and drop ----

private:
  bool FCreateBackup = true;
  QString FBackupExtension = QStringLiteral(".bak");
  bool FBackupDue = false;
  bool FWrittenWhileSuspended = false;
  int FCursorId = crIBeam;
  int FBorderStyle = 1;

  // ---- print options fields ----
  std::unique_ptr<TKorHPrintOptions> FPrintOptions = std::make_unique<TKorHPrintOptions>();
  // A copy of the editor's font as it is when the control is made.
  std::unique_ptr<TFont> FPrintFont = [this] {
    auto font = std::make_unique<TFont>();
    if (Font()) font->Assign(*Font());
    return font;
  }();
  bool FUseEditorFontForPrinting = true;
  // ---- end of print options fields ----

  // ---- clipboard fields ----
  bool FClipboardAsHexText = false;
  bool FSupportsOtherClipFormats = true;
  bool FFlushClipboardAtShutDown = false;
  // The format each channel takes (index chDrop, chPaste); 0 until one was chosen.
  std::array<uint16_t, 2> FChosenFormats{};
  // The data object this control last placed on the clipboard.
  ComPtr<IDataObject> FClipboardDataObject;
  // ---- end of clipboard fields ----

  // ---- drag and drop fields ----
  TKorHDropTarget* FDropTarget = nullptr;
  std::unique_ptr<QTemporaryDir> FDragExportFolder;
  // ---- end of drag and drop fields ----
};

}  // namespace vexa
