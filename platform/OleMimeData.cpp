#include "platform/OleMimeData.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/CodePages.h"

namespace vexa {

namespace {

// ---- MIME types of registered formats --------------------------------------------------------

struct TMimeRegistry {
  std::mutex Lock;
  std::map<uint16_t, QString> ByFormat;
};

TMimeRegistry& MimeRegistry() {
  static TMimeRegistry registry;
  return registry;
}

QString RegisteredMimeType(uint16_t format) {
  TMimeRegistry& registry = MimeRegistry();
  std::lock_guard guard(registry.Lock);
  const auto it = registry.ByFormat.find(format);
  return it == registry.ByFormat.end() ? QString() : it->second;
}

uint16_t FormatOfRegisteredMimeType(const QString& mimeType) {
  TMimeRegistry& registry = MimeRegistry();
  std::lock_guard guard(registry.Lock);
  for (const auto& [format, type] : registry.ByFormat)
    if (type.compare(mimeType, Qt::CaseInsensitive) == 0) return format;
  return 0;
}

const QString WindowsMimePrefix = QStringLiteral("application/x-qt-windows-mime;value=\"");

// The registered name an application/x-qt-windows-mime type carries; empty for other types.
QString WindowsFormatName(const QString& mimeType) {
  if (!mimeType.startsWith(WindowsMimePrefix, Qt::CaseInsensitive) || !mimeType.endsWith(QLatin1Char('"'))) return {};
  return mimeType.mid(WindowsMimePrefix.size(), mimeType.size() - WindowsMimePrefix.size() - 1);
}

uint16_t RegisteredFormat(const char* name) { return uint16_t(RegisterClipboardFormatA(name)); }

// The MIME type a format of ours goes out under; empty when it is not offered.
QString OfferedMimeType(uint16_t format) {
  if (format == CF_TEXT) return MimeTextPlain;
  if (format < FirstRegisteredClipboardFormat) return {};
  if (format == RegisteredFormat(CFSTR_FILECONTENTS)) return MimeOctetStream;
  if (format == RegisteredFormat(CFSTR_FILEDESCRIPTOR)) return MimeSuggestedFileName;
  if (QString own = RegisteredMimeType(format); !own.isEmpty()) return own;
  const QString name = ClipboardFormatName(format);
  return name.isEmpty() ? QString() : WindowsFormatMimeType(name);
}

uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void AppendLE32(QByteArray& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.append(char(uint8_t(value >> (8 * i))));
}

// The block of a medium as bytes (a copy), or false when the medium holds no block.
bool MediumBytes(const STGMEDIUM& medium, QByteArray& bytes) {
  const size_t size = GlobalSize(medium.hGlobal);
  const void* data = GlobalLock(medium.hGlobal);
  if (!data) return false;
  bytes = QByteArray(static_cast<const char*>(data), qsizetype(size));
  GlobalUnlock(medium.hGlobal);
  return true;
}

// The first file name of a file group descriptor block, as UTF-8.
QByteArray DescriptorFileName(const QByteArray& block) {
  if (size_t(block.size()) < FileGroupDescriptorSize ||
      ReadLE32(reinterpret_cast<const uint8_t*>(block.constData())) < 1)
    return {};
  const auto* name = reinterpret_cast<const uint8_t*>(block.constData()) + FileDescriptorNameOffset;
  QString text;
  for (size_t i = 0; i < FileDescriptorNameSize && name[i]; ++i) text.append(QChar(AnsiToWideChar(name[i])));
  return text.toUtf8();
}

}  // namespace

QString WindowsFormatMimeType(const QString& name) { return WindowsMimePrefix + name + QLatin1Char('"'); }

void RegisterClipboardFormatMimeType(uint16_t format, const QString& mimeType) {
  TMimeRegistry& registry = MimeRegistry();
  std::lock_guard guard(registry.Lock);
  registry.ByFormat[format] = mimeType;
}

uint32_t GetUserDefaultLCID() {
  // Primary language identifiers of the languages a desktop commonly runs in; the default
  // sublanguage (1) is the language's main country.
  static const std::map<QLocale::Language, uint16_t> primary = {
      {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},
      {QLocale::Catalan, 0x03},    {QLocale::Chinese, 0x04},
      {QLocale::Czech, 0x05},      {QLocale::Danish, 0x06},
      {QLocale::German, 0x07},     {QLocale::Greek, 0x08},
      {QLocale::English, 0x09},    {QLocale::Spanish, 0x0A},
      {QLocale::Finnish, 0x0B},    {QLocale::French, 0x0C},
      {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E},
      {QLocale::Icelandic, 0x0F},  {QLocale::Italian, 0x10},
      {QLocale::Japanese, 0x11},   {QLocale::Korean, 0x12},
      {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14},
      {QLocale::Polish, 0x15},     {QLocale::Portuguese, 0x16},
      {QLocale::Romanian, 0x18},   {QLocale::Russian, 0x19},
      {QLocale::Croatian, 0x1A},   {QLocale::Slovak, 0x1B},
      {QLocale::Albanian, 0x1C},   {QLocale::Swedish, 0x1D},
      {QLocale::Thai, 0x1E},       {QLocale::Turkish, 0x1F},
      {QLocale::Indonesian, 0x21}, {QLocale::Ukrainian, 0x22},
      {QLocale::Slovenian, 0x24},  {QLocale::Estonian, 0x25},
      {QLocale::Latvian, 0x26},    {QLocale::Lithuanian, 0x27},
      {QLocale::Vietnamese, 0x2A}, {QLocale::Hindi, 0x39},
  };
  const auto it = primary.find(QLocale::system().language());
  return it == primary.end() ? 0x0409u : (0x0400u | it->second);
}

std::vector<QByteArray> LocalFilesFromUriList(const QByteArray& uriList) {
  std::vector<QByteArray> files;
  for (QByteArray line : uriList.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) continue;
    if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) continue;
    // The path's bytes as the URL encodes them, so that names that are not UTF-8 survive.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty() || path.contains('\0')) continue;
    files.push_back(path);
  }
  return files;
}

QByteArray HtmlAsUtf8(const QByteArray& html) {
  if (html.size() < 2) return html;
  const auto b0 = uint8_t(html[0]), b1 = uint8_t(html[1]);
  bool bigEndian;
  qsizetype start = 0;
  if (b0 == 0xFF && b1 == 0xFE) {
    bigEndian = false;
    start = 2;
  } else if (b0 == 0xFE && b1 == 0xFF) {
    bigEndian = true;
    start = 2;
  } else if (b0 != 0 && b1 == 0) {
    bigEndian = false;
  } else if (b0 == 0 && b1 != 0) {
    bigEndian = true;
  } else {
    return html;
  }
  const qsizetype units = (html.size() - start) / 2;
  QString text(units, Qt::Uninitialized);
  const auto* bytes = reinterpret_cast<const uint8_t*>(html.constData()) + start;
  for (qsizetype i = 0; i < units; ++i) {
    const uint8_t lo = bigEndian ? bytes[2 * i + 1] : bytes[2 * i];
    const uint8_t hi = bigEndian ? bytes[2 * i] : bytes[2 * i + 1];
    text[i] = QChar(char16_t(lo | hi << 8));
  }
  // A terminating zero unit is not part of the markup.
  while (!text.isEmpty() && text.back() == QChar(0)) text.chop(1);
  return text.toUtf8();
}

// ---- our data object as QMimeData ------------------------------------------------------------

TDataObjectMimeData::TDataObjectMimeData(IDataObject* object) : FObject(object) {
  ComPtr<IEnumFORMATETC> formats;
  if (!FObject || FAILED(FObject->EnumFormatEtc(DATADIR_GET, formats)) || !formats) return;
  FORMATETC entry;
  while (formats->Next(1, &entry, nullptr) == S_OK) {
    const QString mimeType = OfferedMimeType(entry.cfFormat);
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
  if (FAILED(FObject->GetData(entry.Format, medium))) return false;
  QByteArray block;
  const bool ok = MediumBytes(medium, block);
  ReleaseStgMedium(medium);
  if (!ok) return false;
  if (entry.Format.cfFormat == CF_TEXT) {
    const qsizetype zero = block.indexOf('\0');
    if (zero >= 0) block.truncate(zero);
  } else if (entry.MimeType == MimeSuggestedFileName) {
    block = DescriptorFileName(block);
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
      break;
    }
  } catch (...) {
  }
  return {};
}

std::unique_ptr<QMimeData> TDataObjectMimeData::Rendered() const {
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
  for (const QString& want : wanted)
    for (const QString& type : offered)
      if (type.compare(want, Qt::CaseInsensitive) == 0 || type.startsWith(want + QLatin1Char(';'), Qt::CaseInsensitive))
        return type;
  return {};
}

QString OfferedTextType(const QStringList& offered) {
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
  if (type == MimeQtImage) return qvariant_cast<QImage>(data.imageData());
  return QImage::fromData(data.data(type));
}

FORMATETC Entry(uint16_t format, uint32_t tymed) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed}; }

QByteArray ZeroTerminated(QByteArray bytes) {
  bytes.append('\0');
  return bytes;
}

// A Windows metafile without the placeable header some files start with, and its
// METAFILEPICT header (extent in 0.01 mm when the placeable header gives one).
QByteArray MetaFilePict(const QByteArray& wmf) {
  constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
  constexpr qsizetype PlaceableSize = 22;
  QByteArray bits = wmf;
  int32_t xExt = 0, yExt = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(wmf.constData());
  if (wmf.size() >= PlaceableSize && ReadLE32(p) == PlaceableKey) {
    auto s16 = [p](int at) { return int32_t(int16_t(p[at] | p[at + 1] << 8)); };
    const int32_t inch = int32_t(uint16_t(p[14] | p[15] << 8));
    if (inch > 0) {
      xExt = (s16(10) - s16(6)) * 2540 / inch;
      yExt = (s16(12) - s16(8)) * 2540 / inch;
    }
    bits = wmf.mid(PlaceableSize);
  }
  QByteArray block;
  block.reserve(qsizetype(MetaFilePictHeaderSize) + bits.size());
  AppendLE32(block, uint32_t(MM_ANISOTROPIC));
  AppendLE32(block, uint32_t(xExt));
  AppendLE32(block, uint32_t(yExt));
  block.append(bits);
  return block;
}

}  // namespace

TMimeDataObject::TMimeDataObject(const QMimeData* data) : FData(const_cast<QMimeData*>(data)) {
  if (!data) return;
  const QStringList offered = data->formats();
  auto add = [this](uint16_t format, uint32_t tymed, const QString& mimeType) {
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
    for (uint16_t format : {CF_UNICODETEXT, CF_LOCALE, CF_TEXT, CF_OEMTEXT}) add(format, TYMED_HGLOBAL, text);
  }
  if (const QString html = FirstOffered(offered, {MimeTextHtml}); !html.isEmpty())
    add(RegisteredFormat(CFSTR_HTMLFORMAT), TYMED_HGLOBAL, html);
  if (const QString rtf = FirstOffered(offered, RtfMimeTypes); !rtf.isEmpty())
    add(RegisteredFormat(CFSTR_RTF), TYMED_HGLOBAL, rtf);
  if (const QString list = FirstOffered(offered, {MimeUriList, MimeGnomeCopiedFiles}); !list.isEmpty()) {
    FFiles = LocalFilesFromUriList(data->data(list));
    if (!FFiles.empty()) add(CF_HDROP, TYMED_HGLOBAL, list);
  }
  if (const QString image = OfferedImageType(offered); !image.isEmpty()) {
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
    case CF_TEXT: block = ZeroTerminated(data.data(source.MimeType)); return true;
    case CF_UNICODETEXT: {
      const QString text = QString::fromUtf8(data.data(source.MimeType));
      block = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
      block.append(2, '\0');
      return true;
    }
    case CF_OEMTEXT: {
      const QString text = QString::fromUtf8(data.data(source.MimeType));
      block = QByteArray(text.size() + 1, '\0');
      qsizetype out = 0;
      for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character beyond 16 bits has no OEM form: one '?' for its two units.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        block[out++] = char(c.isSurrogate() ? DefaultCodePageChar : WideCharToOemChar(c.unicode()));
      }
      block.truncate(out + 1);
      return true;
    }
    case CF_LOCALE:
      block.clear();
      AppendLE32(block, GetUserDefaultLCID());
      return true;
    case CF_HDROP: return false;  // made from the file list by GetData
    case CF_BITMAP:
      // The picture as offered; a program in this process may hand Qt a QImage instead.
      if (source.MimeType == MimeQtImage) {
        const QImage image = DecodeImage(data, source.MimeType);
        if (image.isNull()) return false;
        QBuffer buffer(&block);
        buffer.open(QIODevice::WriteOnly);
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
      constexpr qsizetype FileHeaderSize = 14;
      if (!image.save(&buffer, "BMP") || file.size() <= FileHeaderSize) return false;
      block = file.mid(FileHeaderSize);
      return true;
    }
    case CF_METAFILEPICT: block = MetaFilePict(data.data(source.MimeType)); return true;
    default: break;
  }
  if (format == RegisteredFormat(CFSTR_HTMLFORMAT)) {
    block = ZeroTerminated(HtmlAsUtf8(data.data(source.MimeType)));
  } else if (format == RegisteredFormat(CFSTR_RTF)) {
    block = ZeroTerminated(data.data(source.MimeType));
  } else {
    block = data.data(source.MimeType);
  }
  return true;
}

HRESULT TMimeDataObject::GetData(const FORMATETC& format, STGMEDIUM& medium) {
  medium = STGMEDIUM{};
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
  if (format.lindex != -1 && format.lindex != 0) return DV_E_LINDEX;
  return S_OK;
}

HRESULT TMimeDataObject::GetCanonicalFormatEtc(const FORMATETC& in, FORMATETC& out) {
  out = in;
  out.ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT TMimeDataObject::SetData(const FORMATETC& /*format*/, STGMEDIUM& medium, bool release) {
  if (release) ReleaseStgMedium(medium);
  return E_NOTIMPL;
}

HRESULT TMimeDataObject::EnumFormatEtc(uint32_t direction, ComPtr<IEnumFORMATETC>& result) {
  result = nullptr;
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
  if (const auto* ours = qobject_cast<const TDataObjectMimeData*>(data)) return ComPtr<IDataObject>(ours->DataObject());
  return MakeComObject<TMimeDataObject>(data);
}

}  // namespace vexa
