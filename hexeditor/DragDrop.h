#pragma once
// Drag and drop of bytes: the drop target of the extended control and the drop source of the
// drags it starts. The control's side (registration, the drop effect, running a drag of the
// selection) is in DragDrop.cpp too.

#include <QPointer>
#include <QWidget>

#include "platform/OleDragDrop.h"

namespace vexa {

class TKorHexEditorEx;

// The control's drop target, made with the control. It keeps one reference on itself so that
// the references the drag and drop bridge takes and gives back never free it; the control
// ends it with Destroy, which unregisters it and gives that reference back. Whoever still
// holds it after that finds it detached: it refuses every drag.
class TKorHDropTarget : public TInterfacedObject<IDropTarget> {
public:
  explicit TKorHDropTarget(TKorHexEditorEx* Editor);

  // Registers the control's window (its viewport, which takes the drag events) as a drop
  // target, or unregisters the window registered before; nothing when already so. A failure
  // raises EOleError.
  void SetRegistered(bool On);
  bool Registered() const { return FRegistered; }
  HWND RegisteredWindow() const { return FRegisteredWindow; }
  TKorHexEditorEx* Editor() const { return FEditor; }
  // Unregisters, detaches from the control and drops the target's own reference.
  void Destroy();

  // Refused data (no accepted format, a read-only view) answers S_FALSE with no effect; any
  // other drag shows the drop marker under the point and answers the effect the keys ask for.
  HRESULT DragEnter(IDataObject* DataObject, uint32_t KeyState, POINTL Point, DROPEFFECT& Effect) override;
  HRESULT DragOver(uint32_t KeyState, POINTL Point, DROPEFFECT& Effect) override;
  HRESULT DragLeave() override;
  // Imports the data at the drop marker. An error of the import is shown, and answered with
  // E_FAIL and no effect; the marker is hidden in any case.
  HRESULT Drop(IDataObject* DataObject, uint32_t KeyState, POINTL Point, DROPEFFECT& Effect) override;

private:
  TKorHexEditorEx* FEditor;
  QPointer<QWidget> FRegisteredWindow;
  bool FRegistered = false;
};

// The source side of the control's drags; a new one for every drag.
class TKorHDropSource : public TInterfacedObject<IDropSource> {
public:
  // Escape cancels; a released left button drops; anything else goes on.
  HRESULT QueryContinueDrag(bool EscapePressed, uint32_t KeyState) override;
  // The standard cursors for none, copy and move; E_INVALIDARG for anything else.
  HRESULT GiveFeedback(DROPEFFECT Effect) override;
};

}  // namespace vexa
