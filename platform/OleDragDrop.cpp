#include "platform/OleDragDrop.h"

#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <map>
#include <memory>
#include <new>
#include <utility>

#include "platform/OleMimeData.h"

namespace vexa {

uint32_t KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  uint32_t state = 0;
  if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
  if (buttons & Qt::RightButton) state |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
  if (modifiers & Qt::AltModifier) state |= MK_ALT;
  return state;
}

DROPEFFECT EffectOf(Qt::DropActions actions) {
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (actions & Qt::CopyAction) effect |= DROPEFFECT_COPY;
  if (actions & Qt::MoveAction) effect |= DROPEFFECT_MOVE;
  if (actions & Qt::LinkAction) effect |= DROPEFFECT_LINK;
  return effect;
}

Qt::DropActions DropActionsOf(DROPEFFECT effect) {
  Qt::DropActions actions;
  if (effect & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (effect & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (effect & DROPEFFECT_LINK) actions |= Qt::LinkAction;
  return actions;
}

namespace {

// The one action an effect stands for: the proposed one when the effect allows it, else copy,
// move and link in that order.
Qt::DropAction SingleAction(DROPEFFECT effect, Qt::DropAction proposed) {
  const Qt::DropActions actions = DropActionsOf(effect);
  if (proposed != Qt::IgnoreAction && actions.testFlag(proposed)) return proposed;
  for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
    if (actions.testFlag(action)) return action;
  return Qt::IgnoreAction;
}

// ---- targets ---------------------------------------------------------------------------------

// Watches a registered window's events and turns its drag events into calls of the target,
// which it holds until it goes: when the registration is revoked, or with the window.
class TDropTargetBridge : public QObject {
public:
  TDropTargetBridge(QWidget* window, IDropTarget* target)
      : FWindow(window), FTarget(target), FAcceptedDrops(window->acceptDrops()) {
    FRepeat.setInterval(DragOverInterval);
    connect(&FRepeat, &QTimer::timeout, this, [this] { Repeat(); });
    window->setAcceptDrops(true);
    window->installEventFilter(this);
  }
  // Revoked: the window accepts drops as it did before.
  void Revoke() {
    FWindow->removeEventFilter(this);
    FWindow->setAcceptDrops(FAcceptedDrops);
  }

  IDropTarget* Target() const { return FTarget.Get(); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != FWindow) return false;
    switch (event->type()) {
      case QEvent::DragEnter: Enter(*static_cast<QDragEnterEvent*>(event)); return true;
      case QEvent::DragMove: Over(*static_cast<QDragMoveEvent*>(event)); return true;
      case QEvent::DragLeave: Leave(); return true;
      case QEvent::Drop: Drop(*static_cast<QDropEvent*>(event)); return true;
      default: return false;
    }
  }

private:
  enum class TState { Idle, Active, Refused };

  // Takes the event's key state, point and allowed effects as the current ones.
  void Take(const QDropEvent& e) {
    FKeyState = KeyStateOf(e.buttons(), e.modifiers());
    const QPoint global = FWindow->mapToGlobal(e.position().toPoint());
    FPoint = POINTL{global.x(), global.y()};
    FAllowed = EffectOf(e.possibleActions());
  }

  // Accepts the event with the action the target chose among the allowed ones, or ignores it.
  void Answer(QDropEvent& e, HRESULT result, DROPEFFECT effect) {
    const Qt::DropAction action =
        SUCCEEDED(result) ? SingleAction(effect & FAllowed, e.proposedAction()) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
      e.ignore();
      return;
    }
    e.setDropAction(action);
    e.accept();
  }

  // Runs a call of the target; a target that throws has failed.
  template <class F>
  static HRESULT Call(F&& call) noexcept {
    try {
      return call();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  void Enter(QDragEnterEvent& e) {
    Reset();
    Take(e);
    DROPEFFECT effect = FAllowed;
    const HRESULT result = Call([&] {
      FData = DataObjectFromMimeData(e.mimeData());
      return FTarget->DragEnter(FData.Get(), FKeyState, FPoint, effect);
    });
    if (result != S_OK) {
      FState = TState::Refused;
      FData = nullptr;
      e.ignore();
      return;
    }
    FState = TState::Active;
    FRepeat.start();
    Answer(e, result, effect);
  }

  void Over(QDragMoveEvent& e) {
    if (FState != TState::Active) {
      e.ignore();
      return;
    }
    Take(e);
    DROPEFFECT effect = FAllowed;
    const HRESULT result = Call([&] { return FTarget->DragOver(FKeyState, FPoint, effect); });
    FRepeat.start();
    Answer(e, result, effect);
  }

  void Repeat() {
    if (FState != TState::Active) return;
    DROPEFFECT effect = FAllowed;
    Call([&] { return FTarget->DragOver(FKeyState, FPoint, effect); });
  }

  void Leave() {
    const bool active = FState == TState::Active;
    Reset();
    if (active) Call([&] { return FTarget->DragLeave(); });
  }

  void Drop(QDropEvent& e) {
    if (FState != TState::Active) {
      Reset();
      e.ignore();
      return;
    }
    // The drop may run a dialog with an event loop of its own: no more repeated moves.
    FRepeat.stop();
    Take(e);
    const ComPtr<IDataObject> data = std::exchange(FData, nullptr);
    FState = TState::Idle;
    DROPEFFECT effect = FAllowed;
    const HRESULT result = Call([&] { return FTarget->Drop(data.Get(), FKeyState, FPoint, effect); });
    Answer(e, result, effect);
  }

  void Reset() {
    FRepeat.stop();
    FState = TState::Idle;
    FData = nullptr;
  }

  QWidget* FWindow;
  ComPtr<IDropTarget> FTarget;
  bool FAcceptedDrops;
  TState FState = TState::Idle;
  ComPtr<IDataObject> FData;
  uint32_t FKeyState = 0;
  POINTL FPoint;
  DROPEFFECT FAllowed = DROPEFFECT_NONE;
  QTimer FRepeat;
};

// The bridges of the registered windows.
std::map<HWND, TDropTargetBridge*>& Bridges() {
  static std::map<HWND, TDropTargetBridge*> bridges;
  return bridges;
}

TDropTargetBridge* BridgeOf(HWND window) {
  const auto it = Bridges().find(window);
  return it == Bridges().end() ? nullptr : it->second;
}

}  // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (!window) return DRAGDROP_E_INVALIDHWND;
  if (!target) return E_INVALIDARG;
  if (BridgeOf(window)) return DRAGDROP_E_ALREADYREGISTERED;
  TDropTargetBridge* bridge = nullptr;
  try {
    bridge = new TDropTargetBridge(window, target);
    Bridges()[window] = bridge;
  } catch (const std::bad_alloc&) {
    if (bridge) {
      bridge->Revoke();
      delete bridge;
    }
    return E_OUTOFMEMORY;
  }
  // A window that goes takes its registration with it.
  QObject::connect(window, &QObject::destroyed, bridge, [window] {
    const auto it = Bridges().find(window);
    if (it == Bridges().end()) return;
    TDropTargetBridge* gone = it->second;
    Bridges().erase(it);
    delete gone;
  });
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  if (!window) return DRAGDROP_E_INVALIDHWND;
  TDropTargetBridge* bridge = BridgeOf(window);
  if (!bridge) return DRAGDROP_E_NOTREGISTERED;
  Bridges().erase(window);
  bridge->Revoke();
  delete bridge;
  return S_OK;
}

IDropTarget* RegisteredDropTarget(HWND window) {
  TDropTargetBridge* bridge = BridgeOf(window);
  return bridge ? bridge->Target() : nullptr;
}

HRESULT CoLockObjectExternal(IUnknown* object, bool lock, bool /*lastUnlockReleases*/) {
  if (!object) return E_INVALIDARG;
  static std::map<IUnknown*, int> locks;
  if (lock) {
    try {
      ++locks[object];
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    object->AddRef();
    return S_OK;
  }
  const auto it = locks.find(object);
  if (it == locks.end()) return S_OK;
  if (--it->second == 0) locks.erase(it);
  object->Release();
  return S_OK;
}

// ---- sources ---------------------------------------------------------------------------------

namespace {

// Our data object on a drag: what TDataObjectMimeData offers, and for an object with a virtual
// file also that file as text/uri-list, written into the export folder when first asked for.
class TDragMimeData : public TDataObjectMimeData {
public:
  TDragMimeData(IDataObject* object, const QString& exportFolder) : TDataObjectMimeData(object) {
    const QStringList offered = TDataObjectMimeData::formats();
    if (!exportFolder.isEmpty() && offered.contains(MimeOctetStream) && offered.contains(MimeSuggestedFileName)) {
      FExportFolder = exportFolder;
      FFormats = QStringList{MimeUriList} + offered;
    } else {
      FFormats = offered;
    }
  }

  QStringList formats() const override { return FFormats; }
  bool hasFormat(const QString& mimeType) const override { return FFormats.contains(mimeType); }

protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType == MimeUriList && !FExportFolder.isEmpty()) {
      // Qt asks from its event handling: nothing may be thrown back at it.
      try {
        const QString path = ExportedFile();
        if (!path.isEmpty()) return QUrl::fromLocalFile(path).toEncoded() + QByteArrayLiteral("\r\n");
      } catch (...) {
      }
      return {};
    }
    return TDataObjectMimeData::retrieveData(mimeType, type);
  }

private:
  // The exported file, written when it is not there (yet, or any more: a target moved it).
  QString ExportedFile() const {
    if (!FExported.isEmpty() && QFileInfo::exists(FExported)) return FExported;
    const QString name = QString::fromUtf8(TDataObjectMimeData::retrieveData(MimeSuggestedFileName, {}).toByteArray());
    const QVariant contents = TDataObjectMimeData::retrieveData(MimeOctetStream, {});
    // The name must name a file in the folder, nothing beside or above it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || !contents.isValid())
      return {};
    QTemporaryDir folder(QDir(FExportFolder).filePath(QStringLiteral("drag-XXXXXX")));
    if (!folder.isValid()) return {};
    folder.setAutoRemove(false);
    const QString path = folder.filePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    const QByteArray bytes = contents.toByteArray();
    if (file.write(bytes) != bytes.size() || !file.commit()) return {};
    FExported = path;
    return path;
  }

  QString FExportFolder;
  QStringList FFormats;
  mutable QString FExported;
};

// Shows the drop source the keys and buttons of a running drag. Installed once the drag loop
// runs, so that it sees them before the loop's own filter does.
class TDragSourceFilter : public QObject {
public:
  explicit TDragSourceFilter(IDropSource* source) : FSource(source) {}

protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    uint32_t keyState;
    bool escape = false;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        escape = event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape;
        keyState = KeyStateOf(QGuiApplication::mouseButtons(), key->modifiers());
        break;
      }
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        keyState = KeyStateOf(mouse->buttons(), mouse->modifiers());
        break;
      }
      default: return false;
    }
    HRESULT answer = S_OK;
    try {
      answer = FSource->QueryContinueDrag(escape, keyState);
    } catch (...) {
      answer = DRAGDROP_S_CANCEL;
    }
    if (answer == DRAGDROP_S_CANCEL) {
      // Escape cancels through the drag loop itself; anything else is cancelled here.
      if (!escape) QDrag::cancel();
      return !escape;
    }
    // A source that wants to go on despite Escape keeps it from the drag loop.
    return escape;
  }

private:
  IDropSource* FSource;
};

TDragLoop& DragLoop() {
  static TDragLoop loop;
  return loop;
}

}  // namespace

void SetDragLoop(TDragLoop loop) { DragLoop() = std::move(loop); }

HRESULT DoDragDrop(IDataObject* dataObject, IDropSource* dropSource, DROPEFFECT okEffects, DROPEFFECT& effect,
                   const TDragOptions& options) {
  effect = DROPEFFECT_NONE;
  if (!dataObject || !dropSource) return E_INVALIDARG;
  const Qt::DropActions allowed = DropActionsOf(okEffects);
  if (!allowed) return E_INVALIDARG;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return E_UNEXPECTED;
  // Both stay alive for the whole drag, whatever their other holders do meanwhile.
  const ComPtr<IDataObject> object(dataObject);
  const ComPtr<IDropSource> source(dropSource);
  Qt::DropAction action = Qt::IgnoreAction;
  try {
    // Qt deletes the drag when it is done with it (a target in another program may still
    // fetch the data after the loop has ended); the adapter keeps the object alive till then.
    QPointer<QDrag> drag = new QDrag(options.Source ? options.Source : QCoreApplication::instance());
    drag->setMimeData(new TDragMimeData(dataObject, options.FileExportFolder));
    QObject::connect(drag, &QDrag::actionChanged, drag, [source](Qt::DropAction chosen) {
      try {
        source->GiveFeedback(EffectOf(chosen));
      } catch (...) {
      }
    });
    TDragSourceFilter filter(dropSource);
    QTimer::singleShot(0, &filter, [&filter] { QCoreApplication::instance()->installEventFilter(&filter); });
    // Without a modifier the drag offers a copy: a target that takes the data away has to
    // ask for a move.
    const Qt::DropAction preferred = allowed.testFlag(Qt::CopyAction)   ? Qt::CopyAction
                                     : allowed.testFlag(Qt::MoveAction) ? Qt::MoveAction
                                                                        : Qt::LinkAction;
    if (const TDragLoop& loop = DragLoop()) {
      action = loop(*drag, allowed);
      if (drag) drag->deleteLater();
    } else {
      action = drag->exec(allowed, preferred);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  effect = EffectOf(action) & okEffects;
  if (effect == DROPEFFECT_NONE) return DRAGDROP_S_CANCEL;
  return DRAGDROP_S_DROP;
}

}  // namespace vexa
