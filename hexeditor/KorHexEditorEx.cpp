#include "hexeditor/KorHexEditorEx.h"

#include <QFileInfo>
#include <QFrame>
#include <QTemporaryDir>
#include <cerrno>

#include "hexeditor/DragDrop.h"
#include "hexeditor/Messages.h"
#include "platform/FileSaver.h"

namespace vexa {

TKorHexEditorEx::TKorHexEditorEx(QWidget* parent)
    : TCustomKorHexEditor(parent), FDropTarget(new TKorHDropTarget(this)) {}

TKorHexEditorEx::~TKorHexEditorEx() {
  Guarded([this] { ReleaseClipboardData(FFlushClipboardAtShutDown); });
  Guarded([this] { DestroyWnd(); });
  FDropTarget->Destroy();
}

void TKorHexEditorEx::Save() {
  if (!FHasFileName) throw EKorHexEditor(msgNoFileName);
  SaveToFile(FFileName, true);
}

void TKorHexEditorEx::WriteBuffer(const void* Buffer, int32_t Pos, int32_t Count) {
  TCustomKorHexEditor::WriteBuffer(Buffer, Pos, Count);
  FModified = true;
  if (FUndoSuspended) FWrittenWhileSuspended = true;
}

// A backup is due when the document was changed and the bound file exists; the save makes it
// (MakeBackup) once it knows how the file will be written.
void TKorHexEditorEx::BeforeOverwriteFile() {
  TCustomKorHexEditor::BeforeOverwriteFile();
  FBackupDue = FCreateBackup && FModified && (DataSize() > 0 || FileExists(FFileName)) && FileExists(FFileName);
}

QString TKorHexEditorEx::MakeBackup(const QString& Existing, bool ByCopy) {
  if (!FBackupDue) return {};
  FBackupDue = false;
  const QString backupName = FFileName + FBackupExtension;
  if (FileExists(backupName) && !DeleteFile(backupName))
    throw EKorHexEditor(Format(msgDeleteBackup, {backupName, SysErrorMessage(GetLastError())}));
  // The backup is the previous file itself under a second name: nothing is copied, and its
  // owner, mode and attributes stay with it. A file about to be overwritten in place needs a
  // copy instead, and so does a backup name on another file system or one without links.
  bool made = !ByCopy && CreateHardLink(backupName, Existing);
  if (!made) {
    const int err = GetLastError();
    if (ByCopy || err == EXDEV || err == EPERM || err == EMLINK || err == EOPNOTSUPP)
      made = CopyFile(Existing, backupName);
  }
  if (!made) {
    int err = GetLastError();
    if (err == EEXIST && QFileInfo(backupName).isDir()) err = EISDIR;
    throw EKorHexEditor(Format(msgCreateBackup, {backupName, SysErrorMessage(err)}));
  }
  return backupName;
}

void TKorHexEditorEx::SetTranslationValue(int value) {
  if (value < tkAsIs || value > tkCustom) throw EKorHexEditor(Format(msgInvalidTranslation, {value}));
  SetTranslation(static_cast<TKorHTranslationKind>(value));
}

void TKorHexEditorEx::SetCursorId(int value) {
  FCursorId = value;
  setCursor(QCursor(CursorShape(value)));
  viewport()->setCursor(QCursor(CursorShape(value)));
}

void TKorHexEditorEx::SetBorderStyle(int value) {
  FBorderStyle = value;
  setFrameShape(value == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
}

// A double click selects the unit under the pointer.
void TKorHexEditorEx::DblClick() {
  SelectUnitAtPointer();
  TCustomKorHexEditor::DblClick();
}

}  // namespace vexa
