#pragma once
// The conversions between the payloads Linux programs exchange under MIME types and the
// blocks Windows programs find under clipboard formats: text in its three code pages and the
// locale, file lists, HTML markup, metafiles and the name of a virtual file. Plain functions
// on bytes, used by the QMimeData adapters (OleMimeData.h) both ways.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace vexa {

// The LCID of the user's language (its primary language with the default sublanguage, as a
// Windows program would find in CF_LOCALE); 0x0409 (English, United States) for a language
// without one.
uint32_t GetUserDefaultLCID();

// The local files a text/uri-list (or x-special/gnome-copied-files) text names, as bytes in
// the file system's encoding: file: URLs without a host or with "localhost", percent escapes
// decoded byte by byte. Other URLs and comment lines are skipped.
std::vector<QByteArray> LocalFilesFromUriList(const QByteArray& uriList);

// The markup of a text/html payload as UTF-8: UTF-16 (with a byte order mark, or recognised
// by a zero in the first character's high byte) is converted, anything else kept as it is.
QByteArray HtmlAsUtf8(const QByteArray& html);

// UTF-8 text as the CF_UNICODETEXT block (UTF-16 in the machine's order, with a zero unit at
// the end) and as the CF_OEMTEXT block (code page 437, '?' for what it lacks, with a zero
// byte at the end).
QByteArray UnicodeTextBlock(const QByteArray& utf8);
QByteArray OemTextBlock(const QByteArray& utf8);

// A Windows metafile as a TYMED_MFPICT block: the METAFILEPICT header (MM_ANISOTROPIC, the
// extent in 0.01 mm when a placeable header gives one) and the metafile without the placeable
// header some files start with.
QByteArray MetaFilePictFromWmf(const QByteArray& wmf);

// The first file name of a file group descriptor block, as UTF-8; empty for a block too short
// or without files.
QByteArray FileGroupDescriptorName(const QByteArray& block);

}  // namespace vexa
