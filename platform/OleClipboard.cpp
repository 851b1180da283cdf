/*
 * Carries out the OLE clipboard calls by swapping the QMimeData held under QClipboard::Clipboard.
 * Setting wraps the object in a TDataObjectMimeData. Getting and checking look through whatever
 * mime data is there. Flushing replaces our adapter with a fully rendered copy. Each call first
 * finds the clipboard, and each returns an allocation failure as E_OUTOFMEMORY.
 */
#include "platform/OleClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <new>

#include "platform/OleMimeData.h"

namespace vexa {

namespace {

// nullptr when the application is only a QCoreApplication, because QGuiApplication::clipboard
// needs a GUI application.
QClipboard* Clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// The adapter of ours the clipboard holds, or nullptr.
const TDataObjectMimeData* CurrentAdapter(QClipboard& clipboard) {
  return qobject_cast<const TDataObjectMimeData*>(clipboard.mimeData(QClipboard::Clipboard));
}

}  // namespace

HRESULT OleSetClipboard(IDataObject* object) {
  QClipboard* clipboard = Clipboard();
  if (!clipboard) return CLIPBRD_E_CANT_OPEN;
  try {
    // The clipboard takes over the new adapter, and the adapter holds the object until it is
    // replaced.
    if (object)
      clipboard->setMimeData(new TDataObjectMimeData(object), QClipboard::Clipboard);
    else
      clipboard->clear(QClipboard::Clipboard);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT OleGetClipboard(ComPtr<IDataObject>& result) {
  result = nullptr;
  QClipboard* clipboard = Clipboard();
  if (!clipboard) return CLIPBRD_E_CANT_OPEN;
  try {
    result = DataObjectFromMimeData(clipboard->mimeData(QClipboard::Clipboard));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT OleIsCurrentClipboard(IDataObject* object) {
  QClipboard* clipboard = Clipboard();
  if (!clipboard) return CLIPBRD_E_CANT_OPEN;
  const TDataObjectMimeData* adapter = CurrentAdapter(*clipboard);
  // Another program's data has no adapter of ours, so it answers S_FALSE, as does an adapter over
  // a different object.
  return object && adapter && adapter->DataObject() == object ? S_OK : S_FALSE;
}

HRESULT OleFlushClipboard() {
  QClipboard* clipboard = Clipboard();
  if (!clipboard) return CLIPBRD_E_CANT_OPEN;
  const TDataObjectMimeData* adapter = CurrentAdapter(*clipboard);
  // Another program's data or an empty clipboard stays as it is.
  if (!adapter) return S_OK;
  try {
    // Qt deletes the adapter, and with it our reference to the object, when the rendered data
    // takes its place.
    clipboard->setMimeData(adapter->Rendered().release(), QClipboard::Clipboard);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace vexa
