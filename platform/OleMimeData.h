#pragma once
// Where our data objects meet Qt's QMimeData, so that data really travels between the editor
// and Linux programs through the clipboard and drag and drop. Each clipboard format maps to
// the MIME type Linux programs use for it.
//
// Going out (a data object of ours offered to other programs), rendered only when a program
// asks for it:
//   CF_TEXT                       text/plain: the block's bytes up to its terminating zero
//   "FileContents"                application/octet-stream: the block
//   "FileGroupDescriptor"         application/x-kde-suggestedfilename: the first file's name,
//                                 UTF-8 (a file manager that pastes data as a new file, such
//                                 as Dolphin, suggests it)
//   a format given a MIME type    that type: the block
//   with RegisterClipboardFormatMimeType
//   any other registered format   application/x-qt-windows-mime;value="NAME": the block (the
//                                 name Qt gives such formats on Windows)
//
// Coming in (another program's QMimeData, seen as a data object), the formats a Windows
// program would find, derived from the MIME types offered:
//   text/plain (UTF-8)            CF_UNICODETEXT (UTF-16), CF_LOCALE (the user's locale),
//                                 CF_TEXT (the UTF-8 bytes as they are: the desktop's code page
//                                 is UTF-8), CF_OEMTEXT (code page 437); each zero-terminated
//   text/html                     "HTML Format": the markup as UTF-8 (a browser's UTF-16 is
//                                 converted), zero-terminated
//   text/rtf, application/rtf,    "Rich Text Format": the markup, zero-terminated
//   text/richtext
//   text/uri-list,                CF_HDROP: the local files (file: URLs of this host) as a file
//   x-special/gnome-copied-files  list, in the file system's byte encoding; offered only when
//                                 at least one local file is listed
//   any image QImage reads        CF_BITMAP (TYMED_GDI: the picture as offered) and CF_DIB
//   (image/png, image/bmp,        (the bitmap as a BMP file without its 14-byte file header)
//   image/jpeg …)
//   image/tiff                    also CF_TIFF: the file as offered
//   image/x-wmf, image/wmf,       CF_METAFILEPICT (TYMED_MFPICT: the metafile without its
//   application/x-openoffice-wmf  placeable header)
//   image/x-emf, image/emf,       CF_ENHMETAFILE (TYMED_ENHMF)
//   application/x-openoffice-emf
//   audio/wav, audio/x-wav,       CF_WAVE
//   audio/wave, audio/vnd.wave
//   a type given to a format      that format: the bytes as offered
//   with RegisterClipboardFormatMimeType, or
//   application/x-qt-windows-mime;value="NAME"
// Linux offers nothing that becomes CF_PALETTE, CF_RIFF, CF_SYLK, CF_DIF or CF_PENDATA.

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Ole.h"

namespace vexa {

inline const QString MimeTextPlain = QStringLiteral("text/plain");
inline const QString MimeTextPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");
inline const QString MimeTextHtml = QStringLiteral("text/html");
inline const QString MimeUriList = QStringLiteral("text/uri-list");
inline const QString MimeGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
inline const QString MimeOctetStream = QStringLiteral("application/octet-stream");
inline const QString MimeSuggestedFileName = QStringLiteral("application/x-kde-suggestedfilename");
inline const QString MimeQtImage = QStringLiteral("application/x-qt-image");
// A registered format NAME travels as application/x-qt-windows-mime;value="NAME".
QString WindowsFormatMimeType(const QString& name);

// One of our data objects offered as QMimeData: the formats it enumerates, under their MIME
// types, each rendered by the object's GetData only when asked for. The adapter holds a
// reference to the object and releases it when Qt deletes the adapter (when another program
// takes the clipboard, for example).
class TDataObjectMimeData : public QMimeData {
  Q_OBJECT

public:
  explicit TDataObjectMimeData(IDataObject* object);
  ~TDataObjectMimeData() override;

  IDataObject* DataObject() const { return FObject.Get(); }
  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;
  // A plain QMimeData holding every offered format rendered now, which no longer needs the
  // data object. Formats the object fails to render are left out.
  std::unique_ptr<QMimeData> Rendered() const;

protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
  struct TEntry {
    QString MimeType;
    FORMATETC Format;
  };
  // The MIME payload of an entry; false when the object does not render it.
  bool Render(const TEntry& entry, QByteArray& payload) const;

  ComPtr<IDataObject> FObject;
  std::vector<TEntry> FEntries;
  QStringList FFormats;
};

// Another program's QMimeData seen as a data object, with the formats derived from the MIME
// types it offers (see above). The format list is fixed when the adapter is made; the data is
// fetched from the QMimeData only when GetData asks, and GetData fails with E_UNEXPECTED once
// Qt has deleted it. A null QMimeData gives an object without formats.
class TMimeDataObject : public TInterfacedObject<IDataObject> {
public:
  explicit TMimeDataObject(const QMimeData* data);

  HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) override;
  HRESULT GetDataHere(const FORMATETC& format, STGMEDIUM& medium) override;
  HRESULT QueryGetData(const FORMATETC& format) override;
  HRESULT GetCanonicalFormatEtc(const FORMATETC& in, FORMATETC& out) override;
  HRESULT SetData(const FORMATETC& format, STGMEDIUM& medium, bool release) override;
  HRESULT EnumFormatEtc(uint32_t direction, ComPtr<IEnumFORMATETC>& result) override;
  HRESULT DAdvise(const FORMATETC& format, uint32_t advf, IAdviseSink* sink, uint32_t& connection) override;
  HRESULT DUnadvise(uint32_t connection) override;
  HRESULT EnumDAdvise(ComPtr<IEnumSTATDATA>& result) override;

  // The local files a file list carries, in the file system's byte encoding.
  const std::vector<QByteArray>& Files() const { return FFiles; }

private:
  struct TSource {
    FORMATETC Format;
    QString MimeType;  // where the data comes from
  };
  const TSource* Find(uint16_t format) const;
  // The block of a format: false when the data cannot be had.
  bool Render(const TSource& source, const QMimeData& data, QByteArray& block) const;

  QPointer<QMimeData> FData;
  std::vector<TSource> FSources;
  std::vector<QByteArray> FFiles;
};

// The data object behind a QMimeData: the object itself when data is one of our adapters,
// otherwise a new TMimeDataObject over data.
ComPtr<IDataObject> DataObjectFromMimeData(const QMimeData* data);

}  // namespace vexa
