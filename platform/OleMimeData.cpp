/*
 * Translates between OLE data objects and Qt's QMimeData in both directions. TDataObjectMimeData
 * lists an object's formats once, at construction, under the MIME types OfferedMimeType maps them
 * to. It renders a format through GetData only when Qt asks for it, or all of them at once in
 * Rendered. TMimeDataObject goes the other way: its constructor picks, for each clipboard format
 * it can supply, the offered MIME type that feeds it, and GetData turns that type's bytes into a
 * global-memory block on demand. DataObjectFromMimeData chooses between handing back our own
 * object and wrapping foreign data.
 */
#include "platform/OleMimeData.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/OleMimePayloads.h"

namespace vexa {

namespace {

const QString WindowsMimePrefix = QStringLiteral("application/x-qt-windows-mime;value=\"");

// The registered name an application/x-qt-windows-mime type carries; empty for other types.
QString WindowsFormatName(const QString& mimeType) {
  // The type must start with the prefix (case ignored) and end with the closing quote. For a name
  // of three characters, mid starts right after the prefix and takes size minus prefix minus one
  // characters, which is those three.
  if (!mimeType.startsWith(WindowsMimePrefix, Qt::CaseInsensitive) || !mimeType.endsWith(QLatin1Char('"'))) return {};
  return mimeType.mid(WindowsMimePrefix.size(), mimeType.size() - WindowsMimePrefix.size() - 1);
}

// Narrows the registration result to the 16-bit cfFormat width; 0 stays 0.
uint16_t RegisteredFormat(const char* name) { return uint16_t(RegisterClipboardFormatA(name)); }

// The MIME type a format of ours goes out under; empty when it is not offered.
QString OfferedMimeType(uint16_t format) {
  if (format == CF_TEXT) return MimeTextPlain;
  // Of the predefined formats, only CF_TEXT is offered; all the others below the registered range
  // are dropped.
  if (format < FirstRegisteredClipboardFormat) return {};
  if (format == RegisteredFormat(CFSTR_FILECONTENTS)) return MimeOctetStream;
  if (format == RegisteredFormat(CFSTR_FILEDESCRIPTOR)) return MimeSuggestedFileName;
  // A format registered for a MIME type of its own goes out under that type. Any other registered
  // format goes out under its name, wrapped as a Windows MIME type.
  if (QString own = RegisteredMimeType(format); !own.isEmpty()) return own;
  const QString name = ClipboardFormatName(format);
  return name.isEmpty() ? QString() : WindowsFormatMimeType(name);
}

// The block of a medium as bytes (a copy), or false when the medium holds no block.
bool MediumBytes(const STGMEDIUM& medium, QByteArray& bytes) {
  const size_t size = GlobalSize(medium.hGlobal);
  const void* data = GlobalLock(medium.hGlobal);
  // A block that will not lock yields false and leaves bytes as they were.
  if (!data) return false;
  // The copy keeps the bytes valid after the lock is released and the medium freed.
  bytes = QByteArray(static_cast<const char*>(data), qsizetype(size));
  GlobalUnlock(medium.hGlobal);
  return true;
}

}  // namespace

QString WindowsFormatMimeType(const QString& name) { return WindowsMimePrefix + name + QLatin1Char('"'); }

// ---- our data object as QMimeData ------------------------------------------------------------

TDataObjectMimeData::TDataObjectMimeData(IDataObject* object) : FObject(object) {
  ComPtr<IEnumFORMATETC> formats;
  // Formats are read only here, so a format the object adds later is never offered. An object that
  // fails, or gives no enumerator, leaves the adapter without formats.
  if (!FObject || FAILED(FObject->EnumFormatEtc(DATADIR_GET, formats)) || !formats) return;
  FORMATETC entry;
  while (formats->Next(1, &entry, nullptr) == S_OK) {
    const QString mimeType = OfferedMimeType(entry.cfFormat);
    // The first entry for a MIME type wins, so several FORMATETCs mapping to one type (say CF_TEXT
    // on two media) yield a single entry.
    if (mimeType.isEmpty() || FFormats.contains(mimeType)) continue;
    FEntries.push_back({mimeType, entry});
    FFormats.append(mimeType);
  }
}

TDataObjectMimeData::~TDataObjectMimeData() = default;

QStringList TDataObjectMimeData::formats() const { return FFormats; }

bool TDataObjectMimeData::hasFormat(const QString& mimeType) const { return FFormats.contains(mimeType); }

bool TDataObjectMimeData::Render(const TEntry& entry, QByteArray& payload) const {
  STGMEDIUM medium;
  // Each call asks the object again; nothing is cached between requests.
  if (FAILED(FObject->GetData(entry.Format, medium))) return false;
  QByteArray block;
  const bool ok = MediumBytes(medium, block);
  // The medium is released whether or not its block could be read.
  ReleaseStgMedium(medium);
  if (!ok) return false;
  if (entry.Format.cfFormat == CF_TEXT) {
    // CF_TEXT carries a terminating zero that MIME plain text does not, so the bytes are cut at
    // the first zero: a 4-byte block of "ab" plus two zeros becomes the 2 bytes "ab".
    const qsizetype zero = block.indexOf('\0');
    if (zero >= 0) block.truncate(zero);
  } else if (entry.MimeType == MimeSuggestedFileName) {
    // The descriptor block is reduced to the file name that goes out as the suggested file name.
    block = FileGroupDescriptorName(block);
  }
  payload = std::move(block);
  return true;
}

QVariant TDataObjectMimeData::retrieveData(const QString& mimeType, QMetaType /*type*/) const {
  // Qt calls in here from its event handling: nothing may be thrown back at it.
  try {
    for (const TEntry& entry : FEntries) {
      if (entry.MimeType != mimeType) continue;
      QByteArray payload;
      if (Render(entry, payload)) return payload;
      // Only the first entry of that type is tried; a failed render answers an invalid QVariant.
      break;
    }
  } catch (...) {
  }
  return {};
}

std::unique_ptr<QMimeData> TDataObjectMimeData::Rendered() const {
  // Formats that fail to render are left out, so the result may offer fewer types than formats()
  // lists.
  auto rendered = std::make_unique<QMimeData>();
  for (const TEntry& entry : FEntries) {
    QByteArray payload;
    if (Render(entry, payload)) rendered->setData(entry.MimeType, payload);
  }
  return rendered;
}

// ---- a foreign QMimeData as data object --------------------------------------------------------

namespace {

const QStringList RtfMimeTypes = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                  QStringLiteral("text/richtext")};
const QStringList WmfMimeTypes = {QStringLiteral("image/x-wmf"), QStringLiteral("image/wmf"),
                                  QStringLiteral("application/x-openoffice-wmf")};
const QStringList EmfMimeTypes = {QStringLiteral("image/x-emf"), QStringLiteral("image/emf"),
                                  QStringLiteral("application/x-openoffice-emf")};
const QStringList WaveMimeTypes = {QStringLiteral("audio/wav"), QStringLiteral("audio/x-wav"),
                                   QStringLiteral("audio/wave"), QStringLiteral("audio/vnd.wave")};
const QString TiffMimeType = QStringLiteral("image/tiff");

// The first offered type that is one of wanted; a type with parameters (after ';') counts
// for its bare form.
QString FirstOffered(const QStringList& offered, const QStringList& wanted) {
  // The order of wanted decides, not the order of offered. For wanted {a, b} and offered {b,
  // a;charset=x}, the result is a;charset=x.
  for (const QString& want : wanted)
    for (const QString& type : offered)
      if (type.compare(want, Qt::CaseInsensitive) == 0 || type.startsWith(want + QLatin1Char(';'), Qt::CaseInsensitive))
        return type;
  return {};
}

QString OfferedTextType(const QStringList& offered) {
  // UTF-8 plain text is preferred. The type returned is the spelling in this list, not the one
  // offered.
  for (const QString& type : {MimeTextPlainUtf8, MimeTextPlain})
    if (offered.contains(type, Qt::CaseInsensitive)) return type;
  return {};
}

// The picture an image MIME type offers best: lossless and common types first, then any
// other type QImage reads, and Qt's own image of a program in this process last.
QString OfferedImageType(const QStringList& offered) {
  static const QStringList preferred = {QStringLiteral("image/png"), QStringLiteral("image/bmp"),
                                        QStringLiteral("image/x-bmp"), QStringLiteral("image/x-ms-bmp")};
  if (QString type = FirstOffered(offered, preferred); !type.isEmpty()) return type;
  const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  for (const QString& type : offered)
    if (type.startsWith(QLatin1String("image/"), Qt::CaseInsensitive) && readable.contains(type.toLatin1().toLower()))
      return type;
  return offered.contains(MimeQtImage) ? MimeQtImage : QString();
}

QImage DecodeImage(const QMimeData& data, const QString& type) {
  // MimeQtImage is read through imageData rather than decoded from bytes.
  if (type == MimeQtImage) return qvariant_cast<QImage>(data.imageData());
  return QImage::fromData(data.data(type));
}

// lindex -1 asks for all of the data, and the null ptd means no target device.
FORMATETC Entry(uint16_t format, uint32_t tymed) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed}; }

QByteArray ZeroTerminated(QByteArray bytes) {
  bytes.append('\0');
  return bytes;
}

}  // namespace

TMimeDataObject::TMimeDataObject(const QMimeData* data) : FData(const_cast<QMimeData*>(data)) {
  if (!data) return;
  const QStringList offered = data->formats();
  // add keeps the first source for each format, so the order of the steps below sets priority. A
  // format offered under its own type wins over the same format derived from text, HTML, images
  // and so on.
  auto add = [this](uint16_t format, uint32_t tymed, const QString& mimeType) {
    // Format 0, a registration that failed, is skipped.
    if (format == 0 || Find(format)) return;
    FSources.push_back({Entry(format, tymed), mimeType});
  };
  // Formats that travel under a type of their own.
  for (const QString& type : offered) {
    if (const uint16_t own = FormatOfRegisteredMimeType(type)) add(own, TYMED_HGLOBAL, type);
    const QString name = WindowsFormatName(type);
    if (!name.isEmpty()) add(uint16_t(RegisterClipboardFormatA(name.toLatin1().constData())), TYMED_HGLOBAL, type);
  }
  if (const QString text = OfferedTextType(offered); !text.isEmpty()) {
    // All four text formats come from the one text type; CF_LOCALE gives the user's locale rather
    // than text.
    for (uint16_t format : {CF_UNICODETEXT, CF_LOCALE, CF_TEXT, CF_OEMTEXT}) add(format, TYMED_HGLOBAL, text);
  }
  if (const QString html = FirstOffered(offered, {MimeTextHtml}); !html.isEmpty())
    add(RegisteredFormat(CFSTR_HTMLFORMAT), TYMED_HGLOBAL, html);
  if (const QString rtf = FirstOffered(offered, RtfMimeTypes); !rtf.isEmpty())
    add(RegisteredFormat(CFSTR_RTF), TYMED_HGLOBAL, rtf);
  if (const QString list = FirstOffered(offered, {MimeUriList, MimeGnomeCopiedFiles}); !list.isEmpty()) {
    // CF_HDROP is offered only when the list names at least one local file; the list is kept for
    // GetData.
    FFiles = LocalFilesFromUriList(data->data(list));
    if (!FFiles.empty()) add(CF_HDROP, TYMED_HGLOBAL, list);
  }
  if (const QString image = OfferedImageType(offered); !image.isEmpty()) {
    // Both bitmap formats come from the same picture type.
    add(CF_BITMAP, TYMED_GDI, image);
    add(CF_DIB, TYMED_HGLOBAL, image);
  }
  if (const QString tiff = FirstOffered(offered, {TiffMimeType}); !tiff.isEmpty()) add(CF_TIFF, TYMED_HGLOBAL, tiff);
  if (const QString wmf = FirstOffered(offered, WmfMimeTypes); !wmf.isEmpty()) add(CF_METAFILEPICT, TYMED_MFPICT, wmf);
  if (const QString emf = FirstOffered(offered, EmfMimeTypes); !emf.isEmpty()) add(CF_ENHMETAFILE, TYMED_ENHMF, emf);
  if (const QString wave = FirstOffered(offered, WaveMimeTypes); !wave.isEmpty()) add(CF_WAVE, TYMED_HGLOBAL, wave);
}

const TMimeDataObject::TSource* TMimeDataObject::Find(uint16_t format) const {
  for (const TSource& source : FSources)
    if (source.Format.cfFormat == format) return &source;
  return nullptr;
}

bool TMimeDataObject::Render(const TSource& source, const QMimeData& data, QByteArray& block) const {
  const uint16_t format = source.Format.cfFormat;
  switch (format) {
    // ZeroTerminated appends the zero that text, HTML and RTF blocks end with.
    case CF_TEXT: block = ZeroTerminated(data.data(source.MimeType)); return true;
    case CF_UNICODETEXT: block = UnicodeTextBlock(data.data(source.MimeType)); return true;
    case CF_OEMTEXT: block = OemTextBlock(data.data(source.MimeType)); return true;
    case CF_LOCALE: {
      // The locale id goes out as four little-endian bytes.
      const uint32_t lcid = qToLittleEndian(GetUserDefaultLCID());
      block = QByteArray(reinterpret_cast<const char*>(&lcid), sizeof lcid);
      return true;
    }
    case CF_HDROP: return false;  // made from the file list by GetData
    case CF_BITMAP:
      // The picture as offered; a program in this process may hand Qt a QImage instead.
      if (source.MimeType == MimeQtImage) {
        const QImage image = DecodeImage(data, source.MimeType);
        if (image.isNull()) return false;
        QBuffer buffer(&block);
        buffer.open(QIODevice::WriteOnly);
        // A QImage has no bytes of its own, so it is handed out encoded as PNG.
        return image.save(&buffer, "PNG");
      }
      block = data.data(source.MimeType);
      return !block.isEmpty();
    case CF_DIB: {
      const QImage image = DecodeImage(data, source.MimeType);
      if (image.isNull()) return false;
      QByteArray file;
      QBuffer buffer(&file);
      buffer.open(QIODevice::WriteOnly);
      // A BMP file begins with a 14-byte file header that a DIB block lacks. For example, a
      // 1078-byte file yields a 1064-byte block that starts at the info header.
      constexpr qsizetype FileHeaderSize = 14;
      if (!image.save(&buffer, "BMP") || file.size() <= FileHeaderSize) return false;
      block = file.mid(FileHeaderSize);
      return true;
    }
    case CF_METAFILEPICT: block = MetaFilePictFromWmf(data.data(source.MimeType)); return true;
    default: break;
  }
  // The registered formats are looked up on each render, after the fixed formats have been tried.
  if (format == RegisteredFormat(CFSTR_HTMLFORMAT)) {
    block = ZeroTerminated(HtmlAsUtf8(data.data(source.MimeType)));
  } else if (format == RegisteredFormat(CFSTR_RTF)) {
    block = ZeroTerminated(data.data(source.MimeType));
  } else {
    // Formats under their own type or a Windows MIME type pass the offered bytes through
    // unchanged.
    block = data.data(source.MimeType);
  }
  return true;
}

HRESULT TMimeDataObject::GetData(const FORMATETC& format, STGMEDIUM& medium) {
  medium = STGMEDIUM{};
  // QueryGetData has checked the aspect, format, medium and index, so the Find below always finds
  // a source.
  const HRESULT accepted = QueryGetData(format);
  if (FAILED(accepted)) return accepted;
  const TSource& source = *Find(format.cfFormat);
  if (!FData) return E_UNEXPECTED;
  try {
    HGLOBAL handle;
    if (format.cfFormat == CF_HDROP) {
      handle = MakeDropFiles(FFiles);
    } else {
      QByteArray block;
      if (!Render(source, *FData, block)) return DV_E_FORMATETC;
      handle = GlobalAllocCopy(block.constData(), size_t(block.size()));
    }
    if (!handle) return E_OUTOFMEMORY;
    // The medium takes the offered tymed rather than the requested one, which may name several.
    medium.tymed = source.Format.tymed;
    medium.hGlobal = handle;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
  return S_OK;
}

HRESULT TMimeDataObject::GetDataHere(const FORMATETC& /*format*/, STGMEDIUM& /*medium*/) { return E_NOTIMPL; }

HRESULT TMimeDataObject::QueryGetData(const FORMATETC& format) {
  if (format.dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  const TSource* source = Find(format.cfFormat);
  if (!source) return DV_E_FORMATETC;
  if (!(format.tymed & source->Format.tymed)) return DV_E_TYMED;
  // Both -1 and 0 count as the whole data.
  if (format.lindex != -1 && format.lindex != 0) return DV_E_LINDEX;
  return S_OK;
}

HRESULT TMimeDataObject::GetCanonicalFormatEtc(const FORMATETC& in, FORMATETC& out) {
  out = in;
  out.ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT TMimeDataObject::SetData(const FORMATETC& /*format*/, STGMEDIUM& medium, bool release) {
  // A medium handed over for release is freed even though the data is refused.
  if (release) ReleaseStgMedium(medium);
  return E_NOTIMPL;
}

HRESULT TMimeDataObject::EnumFormatEtc(uint32_t direction, ComPtr<IEnumFORMATETC>& result) {
  result = nullptr;
  // Only the get direction is listed, since this object accepts no data.
  if (direction != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> entries;
  for (const TSource& source : FSources) entries.push_back(source.Format);
  return SHCreateStdEnumFmtEtc(uint32_t(entries.size()), entries.data(), result);
}

HRESULT TMimeDataObject::DAdvise(const FORMATETC& /*format*/, uint32_t /*advf*/, IAdviseSink* /*sink*/,
                                 uint32_t& /*connection*/) {
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT TMimeDataObject::DUnadvise(uint32_t /*connection*/) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT TMimeDataObject::EnumDAdvise(ComPtr<IEnumSTATDATA>& result) {
  result = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

ComPtr<IDataObject> DataObjectFromMimeData(const QMimeData* data) {
  // Our own adapter hands back the very object it wraps, so data that stays in this process
  // reaches the original object and is not converted.
  if (const auto* ours = qobject_cast<const TDataObjectMimeData*>(data)) return ComPtr<IDataObject>(ours->DataObject());
  return MakeComObject<TMimeDataObject>(data);
}

}  // namespace vexa
