// What other programs hand us through the clipboard and drops, read by the MIME adapter: file
// lists (DragQueryFileA over any block), uri-lists, html in UTF-16 or UTF-8, and every format a
// foreign QMimeData yields for text, markup, files, metafiles, sounds and registered formats.

#include <QMimeData>
#include <QStringDecoder>

#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Ole.h"
#include "platform/OleMimeData.h"
#include "platform/OleMimePayloads.h"

using namespace vexa;

namespace {

// Every name of a file list, read both ways, agrees with its length and holds no zero.
void CheckFileList(HDROP drop) {
  const uint32_t count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t length = DragQueryFileA(drop, i, nullptr, 0);
    FUZZ_CHECK(length > 0, "name %u of %u is empty", i, count);
    std::vector<char> name(length + 1, 'X');
    FUZZ_CHECK(DragQueryFileA(drop, i, name.data(), length + 1) == length, "name %u copied short", i);
    FUZZ_CHECK(name[length] == 0 && std::strlen(name.data()) == length, "name %u holds a zero", i);
  }
  FUZZ_CHECK(DragQueryFileA(drop, count, nullptr, 0) == 0, "a name beyond the list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    fuzz::StartOffscreenApplication();
    return true;
  }();
  (void)started;
  fuzz::Input in(data, size);
  static const QStringList types = {"text/plain",    "text/plain;charset=utf-8",
                                    "text/html",     "text/rtf",
                                    "text/uri-list", "x-special/gnome-copied-files",
                                    "image/x-wmf",   "image/x-emf",
                                    "audio/wav",     "application/x-qt-windows-mime;value=\"RegEdit_HexData\""};
  const QString type = types[in.Byte() % types.size()];
  const QByteArray payload = in.Rest();

  // The payload as a file list block, the way a program on Windows would hand one over.
  HGLOBAL block = GlobalAllocCopy(payload.constData(), size_t(payload.size()));
  CheckFileList(block);
  GlobalFree(block);

  for (const QByteArray& file : LocalFilesFromUriList(payload))
    FUZZ_CHECK(!file.isEmpty() && !file.contains('\0'), "a file name that cannot be");
  const QByteArray html = HtmlAsUtf8(payload);
  if (html != payload) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString decoded = utf8(html);  // decoding is what finds the errors
    (void)decoded;
    FUZZ_CHECK(!utf8.hasError(), "converted html is no UTF-8");
  }

  QMimeData mime;
  mime.setData(type, payload);
  auto object = MakeComObject<TMimeDataObject>(&mime);
  ComPtr<IEnumFORMATETC> formats;
  FUZZ_CHECK(object->EnumFormatEtc(DATADIR_GET, formats) == S_OK, "no format list");
  FORMATETC entry;
  while (formats->Next(1, &entry, nullptr) == S_OK) {
    STGMEDIUM medium;
    const HRESULT got = object->GetData(entry, medium);
    if (FAILED(got)) {
      FUZZ_CHECK(medium.hGlobal == nullptr, "a failed request left a block");
      continue;
    }
    const size_t n = GlobalSize(medium.hGlobal);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(medium.hGlobal));
    FUZZ_CHECK(bytes != nullptr && medium.tymed == entry.tymed, "format %u: no block of the listed medium",
               entry.cfFormat);
    switch (entry.cfFormat) {
      case CF_TEXT:
      case CF_OEMTEXT: FUZZ_CHECK(n >= 1 && bytes[n - 1] == 0, "text without its zero"); break;
      case CF_UNICODETEXT:
        FUZZ_CHECK(n >= 2 && n % 2 == 0 && bytes[n - 1] == 0 && bytes[n - 2] == 0, "Unicode text malformed");
        break;
      case CF_LOCALE: FUZZ_CHECK(n == 4, "locale of %zu bytes", n); break;
      case CF_HDROP: CheckFileList(medium.hGlobal); break;
      case CF_METAFILEPICT: FUZZ_CHECK(n >= MetaFilePictHeaderSize, "metafile picture without header"); break;
      default: break;
    }
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(medium);
  }
  return 0;
}
