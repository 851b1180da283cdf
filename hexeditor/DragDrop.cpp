// Drag and drop of bytes. With OleDragDrop on, the control's window is a drop target: data
// dragged over it shows the drop marker and is imported there on the drop. Dragging the
// selection runs a drag of a snapshot of it, which this control, another one or another
// program may take; a move inside the control becomes one undo step, a move elsewhere deletes
// the selection. A file manager receives the selection as a file named after the document.

#include "hexeditor/DragDrop.h"

#include <QDir>
#include <QTemporaryDir>

#include "hexeditor/DataObject.h"
#include "hexeditor/KorHexEditorEx.h"
#include "hexeditor/Messages.h"
#include "platform/Forms.h"
#include "platform/ScopeExit.h"

namespace vexa {

// ---- the drop target --------------------------------------------------------------------------

TKorHDropTarget::TKorHDropTarget(TKorHexEditorEx* Editor) : FEditor(Editor) { AddRef(); }

void TKorHDropTarget::SetRegistered(bool On) {
  if (On == FRegistered || !FEditor) return;
  FRegistered = On;
  if (On) {
    FRegisteredWindow = FEditor->viewport();
    OleCheck(RegisterDragDrop(FRegisteredWindow, this));
    OleCheck(CoLockObjectExternal(this, true, false));
  } else {
    // A window that is gone took its registration with it.
    if (FRegisteredWindow) OleCheck(RevokeDragDrop(FRegisteredWindow));
    OleCheck(CoLockObjectExternal(this, false, true));
  }
}

void TKorHDropTarget::Destroy() {
  try {
    SetRegistered(false);
  } catch (...) {
    // The window is going anyway; what it still holds goes with it.
  }
  FEditor = nullptr;
  Release();
}

HRESULT TKorHDropTarget::DragEnter(IDataObject* DataObject, uint32_t KeyState, POINTL Point, DROPEFFECT& Effect) {
  HRESULT accepted = E_UNEXPECTED;
  try {
    if (FEditor) accepted = FEditor->CanAcceptData(DataObject, TKorHexEditorEx::chDrop, Effect);
  } catch (...) {
    accepted = E_UNEXPECTED;
  }
  if (accepted != S_OK) {
    Effect = DROPEFFECT_NONE;
    return accepted;
  }
  return DragOver(KeyState, Point, Effect);
}

HRESULT TKorHDropTarget::DragOver(uint32_t KeyState, POINTL Point, DROPEFFECT& Effect) {
  HRESULT result = E_UNEXPECTED;
  try {
    if (FEditor) {
      FEditor->ComputeDropEffect(KeyState, Effect);
      const QPoint client = FEditor->viewport()->mapFromGlobal(QPoint(Point.x, Point.y));
      FEditor->MoveDropMarker(client.x(), client.y());
      result = S_OK;
    }
  } catch (...) {
    result = E_UNEXPECTED;
  }
  if (result != S_OK) Effect = DROPEFFECT_NONE;
  return result;
}

HRESULT TKorHDropTarget::DragLeave() {
  if (FEditor) Guarded([this] { FEditor->HideDropMarker(); });
  return S_OK;
}

HRESULT TKorHDropTarget::Drop(IDataObject* DataObject, uint32_t KeyState, POINTL /*Point*/, DROPEFFECT& Effect) {
  if (!FEditor) {
    Effect = DROPEFFECT_NONE;
    return E_UNEXPECTED;
  }
  HRESULT result = E_FAIL;
  try {
    if (FEditor->CanAcceptData(DataObject, TKorHexEditorEx::chDrop, Effect) == S_FALSE) {
      Effect = DROPEFFECT_NONE;
      result = S_FALSE;
    } else {
      FEditor->ComputeDropEffect(KeyState, Effect);
      result = FEditor->ImportData(DataObject, TKorHexEditorEx::chDrop, Effect);
    }
  } catch (const std::exception& e) {
    Application->HandleException(e);
    result = E_FAIL;
    Effect = DROPEFFECT_NONE;
  } catch (...) {
    Application->HandleException(std::runtime_error("Unknown error"));
    result = E_FAIL;
    Effect = DROPEFFECT_NONE;
  }
  Guarded([this] { FEditor->HideDropMarker(); });
  return result;
}

// ---- the drop source --------------------------------------------------------------------------

HRESULT TKorHDropSource::QueryContinueDrag(bool EscapePressed, uint32_t KeyState) {
  if (EscapePressed) return DRAGDROP_S_CANCEL;
  if (!(KeyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT TKorHDropSource::GiveFeedback(DROPEFFECT Effect) {
  switch (Effect & 7) {
    case DROPEFFECT_NONE:
    case DROPEFFECT_COPY:
    case DROPEFFECT_MOVE: return DRAGDROP_S_USEDEFAULTCURSORS;
    default: return E_INVALIDARG;
  }
}

// ---- the control's side -----------------------------------------------------------------------

void TKorHexEditorEx::SetOleDragDrop(bool value) {
  if (value == FOleDragDrop) return;
  FOleDragDrop = value;
  if (!IsLoading() && FDropTarget) FDropTarget->SetRegistered(value);
}

void TKorHexEditorEx::CreateWnd() {
  TCustomKorHexEditor::CreateWnd();
  if (FDropTarget) FDropTarget->SetRegistered(FOleDragDrop);
}

void TKorHexEditorEx::Loaded() {
  TCustomKorHexEditor::Loaded();
  if (FWindowCreated && FDropTarget) FDropTarget->SetRegistered(FOleDragDrop);
}

void TKorHexEditorEx::DestroyWnd() {
  if (!IsLoading() && FDropTarget) FDropTarget->SetRegistered(false);
}

HRESULT TKorHexEditorEx::ComputeDropEffect(uint32_t KeyState, DROPEFFECT& Effect) {
  if (FDraggingFromSelf) {
    Effect = FReadOnlyView || (KeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  } else {
    Effect = (KeyState & MK_SHIFT) && !FReadOnlyView ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    if (FChosenFormats[chDrop] == CF_HDROP && Effect == DROPEFFECT_MOVE) Effect = DROPEFFECT_LINK;
  }
  return S_OK;
}

QString TKorHexEditorEx::DragExportFolder() {
  if (!FDragExportFolder) {
    FDragExportFolder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("vexa-drag-XXXXXX")));
  }
  return FDragExportFolder->isValid() ? FDragExportFolder->path() : QString();
}

void TKorHexEditorEx::StartOleDrag() {
  FDraggingFromSelf = true;
  FDroppedOntoSelf = false;
  FDragRunning = true;
  ComPtr<TKorHDataObject> object;
  ComPtr<TKorHDropSource> source;
  const TScopeExit endDrag([this] {
    FDraggingFromSelf = false;
    FDroppedOntoSelf = false;
    FDragRunning = false;
    HideDropMarker();
  });

  object = MakeComObject<TKorHDataObject>(FDataStorage.get(), FSelectionStart, SelectionLength(),
                                          ExtractFileName(FFileName), FClipboardAsHexText, FSwapNibbles != 0);
  source = MakeComObject<TKorHDropSource>();
  const DROPEFFECT allowed = FReadOnlyView ? DROPEFFECT_COPY : DROPEFFECT_COPY | DROPEFFECT_MOVE;
  DROPEFFECT effect = DROPEFFECT_NONE;
  const HRESULT result = DoDragDrop(object.Get(), source.Get(), allowed, effect, {this, DragExportFolder()});
  if (object->PerformedEffectSet()) effect = object->PerformedEffect();
  // Dropped and cancelled are success codes; a failure raises.
  OleCheck(result);
  if (result == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE) {
    if (FDroppedOntoSelf)
      RecordUndoGroup(2, msgDataMoved);
    else
      DeleteSelection(QString());
  }
}

}  // namespace vexa
