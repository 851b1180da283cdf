#pragma once
// The control's message table.

#include <QString>

#include <array>

namespace vexa {

inline const QString msgDataBounds = QStringLiteral("Data position/length out of data bounds");
inline const QString msgCannotOpen = QStringLiteral("Cannot open %s.\r\n(%s.)");
inline const QString msgCancelled = QStringLiteral("Operation cancelled");
inline const QString msgSaveReadOnly = QStringLiteral("Cannot save readonly file %s.");
inline const QString msgNoFileName = QStringLiteral("No filename specified");
inline const QString msgDeleteBackup = QStringLiteral("Cannot delete previous backup %s. (%s)");
inline const QString msgCreateBackup = QStringLiteral("Cannot create backup %s. (%s)");
inline const QString msgUndoStorage = QStringLiteral("Cannot update undo storage");
inline const QString msgInvalidBytesPerLine = QStringLiteral("Invalid bytes per line argument");
inline const QString msgInvalidBytesPerColumn = QStringLiteral("Invalid bytes per column argument");
inline const QString msgUnitInUnicode = QStringLiteral("BytesPerUnit must be set to 2 in unicode mode");
inline const QString msgInvalidUnit = QStringLiteral("Invalid bytes per unit value %d, allowed: 1,2,4,8");
inline const QString msgOddUnicode = QStringLiteral("Cannot use unicode mode with odd-sized files");
inline const QString msgInvalidSelStart = QStringLiteral("Invalid selection start");
inline const QString msgInvalidSelEnd = QStringLiteral("Invalid selection end");
inline const QString msgDocumentTooLarge =
    QStringLiteral("The document cannot grow beyond %d bytes, the largest size the editor holds");
inline const QString msgOutOfMemory = QStringLiteral("Out of memory");

// Undo descriptions of the clipboard and of drops.
inline const QString msgCutToClipboard = QStringLiteral("Cut to clipboard");
inline const QString msgPasteFromClipboard = QStringLiteral("Paste from clipboard");
inline const QString msgDataDropped = QStringLiteral("Data dropped");
inline const QString msgDataMoved = QStringLiteral("Data moved");

// The format selection dialog: its captions and the names of the standard formats 1 to 16.
inline const QString msgSelectDataFormat = QStringLiteral("Select data format");
inline const QString msgHexText = QStringLiteral("Hex text");
inline const QString msgOK = QStringLiteral("OK");
inline const QString msgCancel = QStringLiteral("Cancel");
inline const std::array<QString, 16> StandardClipFormatNames = {
    QStringLiteral("Text"),
    QStringLiteral("Bitmap Picture"),
    QStringLiteral("Metafile Picture"),
    QStringLiteral("Microsoft Symbolic Link (SYLK) data"),
    QStringLiteral("Software Arts' Data Interchange Format"),
    QStringLiteral("Tagged Image File Format (TIFF) Picture"),
    QStringLiteral("OEM Text"),
    QStringLiteral("Device Independent Bitmap Picture"),
    QStringLiteral("Color Palete"),
    QStringLiteral("Pen Data"),
    QStringLiteral("RIFF Audio Data"),
    QStringLiteral("Wave Audio"),
    QStringLiteral("Unicode Text"),
    QStringLiteral("Enhanced Metafile Picture"),
    QStringLiteral("File List"),
    QStringLiteral("Text Locale"),
};

}  // namespace vexa
