#pragma once
// The OLE clipboard on QClipboard (the X11 CLIPBOARD selection under the xcb platform).
// A data object placed here goes out through a TDataObjectMimeData, which renders each format
// only when a program asks for it; whatever another program put on the clipboard comes back
// as a TMimeDataObject (OleMimeData.h has the MIME mapping). All four run on the GUI thread
// and answer CLIPBRD_E_CANT_OPEN when there is no GUI application.

#include "platform/Ole.h"

namespace vexa {

// Places object on the clipboard, replacing what was there; nullptr empties the clipboard.
HRESULT OleSetClipboard(IDataObject* object);
// The data object the clipboard holds now: the very object this process placed there, or an
// adapter over another program's data (an object without formats when the clipboard is
// empty).
HRESULT OleGetClipboard(ComPtr<IDataObject>& result);
// S_OK when the clipboard still holds object (placed with OleSetClipboard and not since
// replaced by this or another program), S_FALSE otherwise.
HRESULT OleIsCurrentClipboard(IDataObject* object);
// Renders every format of the object this process placed on the clipboard into plain
// clipboard data, which other programs can still paste after the object is gone (and a
// clipboard manager keeps after the program ends), and releases the object. Does nothing when
// the clipboard holds no object of ours.
HRESULT OleFlushClipboard();

}  // namespace vexa
