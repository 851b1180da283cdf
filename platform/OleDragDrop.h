#pragma once
// OLE drag and drop on Qt's: a widget registered as a drop target hands its drag events to an
// IDropTarget, and DoDragDrop runs a QDrag over one of our data objects, asking an IDropSource
// whether to go on. Under the xcb platform this is XDND, so data travels to and from other X
// clients (file managers, editors, a second instance).
//
// Targets. RegisterDragDrop makes the widget accept drops and turns its drag events into calls:
//   QDragEnterEvent  DragEnter(data object, key state, screen point, effect)
//   QDragMoveEvent   DragOver(key state, screen point, effect); also every DragOverInterval ms
//                    while the pointer rests over the widget, as OLE's drag loop polls, so
//                    that a target can scroll towards an edge
//   QDragLeaveEvent  DragLeave()
//   QDropEvent       Drop(data object, key state, screen point, effect)
// The data object is the one behind the drag's QMimeData (DataObjectFromMimeData): our own
// object for a drag started in this process, an adapter over the other program's data
// otherwise. The key state holds MK_LBUTTON, MK_RBUTTON and MK_MBUTTON from the event's
// buttons and MK_SHIFT, MK_CONTROL and MK_ALT from its modifiers. Effect goes in as the actions
// the drag allows and comes out as the target's choice, limited to those; the event is
// accepted with that action when the call succeeds with an effect, and ignored otherwise. A
// DragEnter that answers anything but S_OK refuses the drag: the widget then gets no more
// moves and no drop from it. Nothing the target throws reaches Qt.
//
// Sources. DoDragDrop offers the data object through a TDataObjectMimeData (each format
// rendered only when the target asks) and runs QDrag::exec with the allowed effects. Key and
// mouse events during the drag go to the drop source's QueryContinueDrag first: Escape cancels
// unless the source says otherwise, and a source that answers DRAGDROP_S_CANCEL ends the drag.
// Every change of the action the target chose goes to GiveFeedback. When the object offers a
// virtual file ("FileGroupDescriptor" and "FileContents") and a folder for exported files is
// given, the drag also offers text/uri-list: asked for it, the adapter writes the file, under
// the descriptor's name, into a new folder inside the given one and answers its file: URL. So
// a file manager receives a real file.

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

#include "platform/Ole.h"

class QDrag;

namespace vexa {

inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = MakeHResult(0x80040102u);

// A window that takes part in drag and drop.
using HWND = QWidget*;

// How often DragOver is repeated while the pointer rests over a target, in milliseconds.
inline constexpr int DragOverInterval = 100;

// The MK_* key state of mouse buttons and keyboard modifiers.
uint32_t KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// DROPEFFECT_COPY, _MOVE and _LINK and Qt's copy, move and link actions.
DROPEFFECT EffectOf(Qt::DropActions actions);
Qt::DropActions DropActionsOf(DROPEFFECT effect);

// Makes window a drop target that calls target (which it holds a reference to until revoked or
// until the window goes). DRAGDROP_E_ALREADYREGISTERED when it already is one,
// DRAGDROP_E_INVALIDHWND for no window, E_INVALIDARG for no target.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
// Ends what RegisterDragDrop began (the window accepts drops again only if it did before).
// DRAGDROP_E_NOTREGISTERED when the window is no registered target, DRAGDROP_E_INVALIDHWND
// for no window.
HRESULT RevokeDragDrop(HWND window);
// The target registered for window, or nullptr.
IDropTarget* RegisteredDropTarget(HWND window);

// Keeps object alive while locked, whatever other holders release (one reference per lock);
// unlocking gives that reference back. Unlocking an object that is not locked does nothing.
HRESULT CoLockObjectExternal(IUnknown* object, bool lock, bool lastUnlockReleases);

// Where a drag comes from and where its exported file goes; both optional.
struct TDragOptions {
  // The drag's source object (QDropEvent::source() for targets in this process).
  QObject* Source = nullptr;
  // The folder in which the virtual file of a dragged data object is written when a target
  // asks for text/uri-list; empty: no file list is offered.
  QString FileExportFolder;
};

// Runs a drag of dataObject with the effects okEffects allows, until the user drops or
// cancels. DRAGDROP_S_DROP with the effect the target performed, or DRAGDROP_S_CANCEL with
// DROPEFFECT_NONE when the drag was cancelled or no target took it. E_INVALIDARG for a missing
// object or source or no allowed effect; E_UNEXPECTED without a GUI application.
HRESULT DoDragDrop(IDataObject* dataObject, IDropSource* dropSource, DROPEFFECT okEffects, DROPEFFECT& effect,
                   const TDragOptions& options = {});

// The loop that carries a drag to its end: QDrag::exec by default. Qt's offscreen platform has
// no drag loop (its exec returns at once), so tests of code that starts drags put one of
// their own in, which delivers drag events to widgets and answers the action taken. An empty
// function restores QDrag::exec.
using TDragLoop = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions allowed)>;
void SetDragLoop(TDragLoop loop);

}  // namespace vexa
