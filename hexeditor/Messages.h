/*
 * Holds every text the control raises or shows as an inline constant, so each unit that includes
 * the header shares one definition. Texts with %s, %d or %x placeholders are templates that
 * callers fill through Format(), handing their values in placeholder order, as the offset format
 * parser and the radix conversions do.
 */
#pragma once
// The control's message table: every text the control and its widget-free units raise or
// show, in one place (formatted with Format() where they hold placeholders).

#include <QString>

#include <array>

namespace vexa {

inline const QString msgDataBounds = QStringLiteral("Data position/length out of data bounds");
// Two placeholders: the first, then the second on its own line in parentheses, as the CRLF places
// it.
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
// The offset format parser fills it with the rejected unit taken modulo 256.
inline const QString msgInvalidUnit = QStringLiteral("Invalid bytes per unit value %d, allowed: 1,2,4,8");
inline const QString msgOddUnicode = QStringLiteral("Cannot use unicode mode with odd-sized files");
inline const QString msgInvalidSelStart = QStringLiteral("Invalid selection start");
inline const QString msgInvalidSelEnd = QStringLiteral("Invalid selection end");
// The %d takes the largest size the document may reach.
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
// Standard format n sits at index n - 1, so the sixteen entries cover formats 1 to 16.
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

// Offset formats, radix conversions and the ruler (OffsetFormat.h).
inline const QString msgOffsetMissingChar = QStringLiteral("Missing char in offset format: %s");
// %xh prints the radix in hex with a trailing h; the parser passes the radix read from the format
// modulo 256, so a format 11: shows as 11h.
inline const QString msgOffsetInvalidRadix = QStringLiteral("Invalid radix in offset format (%xh), allowed: 02h..10h");
// Raised by the ruler's unit setter for any value other than -1, 1, 2, 4 or 8.
inline const QString msgInvalidRulerUnit = QStringLiteral("Invalid ruler bytes per unit value %d, allowed: -1,1,2,4,8");
// FromRadixText fills it with the offending character, upper-cased if it is a letter, or both
// UTF-16 units of a surrogate pair, and the radix in hex.
inline const QString msgRadixInvalidChar = QStringLiteral("Invalid character %s, cannot convert using radix %xh");
// ToRadixText/FromRadixText work in bases 2 to 16 only.
inline const QString msgInvalidRadix = QStringLiteral("Invalid radix %d, allowed: 2..16");

// Characters, bookmarks and the enumerated settings of the stored layout.
inline const QString msgTranslationInUnicode = QStringLiteral("Translations cannot be used in unicode mode");
inline const QString msgInvalidBookmarkIndex = QStringLiteral("Invalid bookmark index");
inline const QString msgInvalidBookmarkBitmap = QStringLiteral("Invalid bookmark bitmap (must be 10 x 200 px)");
inline const QString msgInvalidCaretKind = QStringLiteral("Invalid caret kind %d");
inline const QString msgInvalidTranslation = QStringLiteral("Invalid translation %d");
inline const QString msgInvalidPrintFlag = QStringLiteral("Invalid print flag %s");
// Two %s placeholders, both filled by the caller.
inline const QString msgCannotAssign = QStringLiteral("Cannot assign a %s to a %s");

}  // namespace vexa
