/*
 * Registers the control's clipboard formats once per process, defines the byte layout of every
 * block the data object hands out, and implements that data object and its format enumerator. A
 * TKorHDataObject copies the selected bytes when it is built. GetData checks a request with
 * QueryGetData, sizes a global block with BlockSize and fills it through RenderBlock, which
 * dispatches to the free Write functions for the format. SetData only records a performed drop
 * effect. The enumerator walks a fixed list of four entries with a cursor.
 */
#include "hexeditor/DataObject.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "hexeditor/Messages.h"
#include "hexeditor/Translation.h"
#include "platform/CodePages.h"
#include "platform/Ole.h"
#include "platform/SysUtils.h"

namespace vexa {

// ---- Registered formats --------------------------------------------------------------------

namespace {

// Each name is registered in KorHClipFormatNames order, and the struct is filled positionally from
// the same indices, so the two lists must stay in step. Only the first id, the private format,
// gets a MIME type.
TKorHClipFormatIds RegisterKorHClipFormats() {
  std::array<uint16_t, KorHClipFormatNames.size()> ids{};
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = uint16_t(RegisterClipboardFormatA(KorHClipFormatNames[i]));
  RegisterClipboardFormatMimeType(ids[0], QString::fromLatin1(PrivateClipboardMimeType));
  return {ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], ids[7]};
}

}  // namespace

const TKorHClipFormatIds& KorHClipFormats() {
  // Function-local static: registration runs on the first call only, and every later call returns
  // the same ids.
  static const TKorHClipFormatIds ids = RegisterKorHClipFormats();
  return ids;
}

namespace {

// Initialises OLE and registers the formats when the program starts, and uninitialises OLE
// when it ends.
struct TKorHDataTransferModule {
  TKorHDataTransferModule() {
    OleInitialize(nullptr);
    KorHClipFormats();
  }
  ~TKorHDataTransferModule() { OleUninitialize(); }
};
// A namespace-scope object, so its constructor runs during this file's static initialisation and
// its destructor at program exit, pairing OleInitialize with OleUninitialize.
const TKorHDataTransferModule DataTransferModule;

// Least significant byte first; for example 0x00010001 is stored as 01 00 01 00.
void PutLE32(uint8_t* dest, uint32_t value) {
  for (int i = 0; i < 4; ++i) dest[i] = uint8_t(value >> (8 * i));
}

uint32_t GetLE32(const uint8_t* src) {
  return uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16 | uint32_t(src[3]) << 24;
}

}  // namespace

// ---- Private format ------------------------------------------------------------------------

size_t PrivateBlockSize(int32_t count) { return PrivateBlockHeaderSize + size_t(count > 0 ? count : 0); }

// A negative count is written as zero. For example, count 3 writes magic at 0, version at 4, the
// count at 8 and the bytes at 12 to 14: 15 bytes in all.
void WritePrivateBlock(const uint8_t* data, int32_t count, uint8_t* dest) {
  const int32_t n = count > 0 ? count : 0;
  std::memcpy(dest, PrivateBlockMagic.data(), PrivateBlockMagic.size());
  PutLE32(dest + 4, PrivateBlockVersion);
  PutLE32(dest + 8, uint32_t(n));
  if (n > 0) std::memcpy(dest + PrivateBlockHeaderSize, data, size_t(n));
}

std::optional<std::span<const uint8_t>> PrivateBlockBytes(const void* block, size_t size) {
  if (!block || size < PrivateBlockHeaderSize) return std::nullopt;
  const auto* bytes = static_cast<const uint8_t*>(block);
  if (std::memcmp(bytes, PrivateBlockMagic.data(), PrivateBlockMagic.size()) != 0) return std::nullopt;
  if (GetLE32(bytes + 4) != PrivateBlockVersion) return std::nullopt;
  const auto count = static_cast<int32_t>(GetLE32(bytes + 8));
  // Read as signed, so a stored count with its top bit set is refused. Subtracting the header is
  // safe because size was checked against it above; for example, size 20 allows a count of at most
  // 8.
  if (count < 0 || size_t(count) > size - PrivateBlockHeaderSize) return std::nullopt;
  return std::span<const uint8_t>(bytes + PrivateBlockHeaderSize, size_t(count));
}

// ---- Text ----------------------------------------------------------------------------------

namespace {

// For example, bytes 41 42 00 43 with count 4 give 2; with no zero byte the whole count is used.
size_t RawTextLength(const uint8_t* data, int32_t count) {
  if (count <= 0) return 0;
  const void* zero = std::memchr(data, 0, size_t(count));
  return zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size_t(count);
}

}  // namespace

size_t TextBlockSize(const uint8_t* data, int32_t count, bool hexText) {
  // Two digits per byte plus the NUL, so count 3 gives 7 bytes.
  if (hexText) return 2 * size_t(count > 0 ? count : 0) + 1;
  return RawTextLength(data, count) + 1;
}

void WriteTextBlock(const uint8_t* data, int32_t count, bool hexText, bool swapNibbles, uint8_t* dest) {
  if (hexText) {
    BytesToHexText(data, reinterpret_cast<char*>(dest), count, swapNibbles, HexTextDigits);
    return;
  }
  const size_t length = RawTextLength(data, count);
  if (length > 0) std::memcpy(dest, data, length);
  dest[length] = 0;
}

// ---- Virtual file --------------------------------------------------------------------------

QString VirtualFileName(const QString& fileName) {
  // For example "data.tar.gz" becomes "data.tar", while ".bashrc" keeps its leading dot because
  // dot is 0.
  QString bare = ExtractFileName(fileName);
  // A leading dot starts a hidden file's name, not an extension.
  const qsizetype dot = bare.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) bare.truncate(dot);
  QString name = Format(VirtualFileNameFormat, {bare});
  if (name.size() > MaxVirtualNameLength) {
    qsizetype keep = MaxVirtualNameLength;
    // If the last kept unit is a high surrogate, cutting there would split a pair, so the name is
    // cut one unit shorter.
    if (name.at(keep - 1).isHighSurrogate()) --keep;
    name.truncate(keep);
  }
  return name;
}

uint64_t CurrentFileTime() {
  // FILETIME counts from 1601-01-01; the Unix epoch lies 11644473600 seconds later.
  constexpr uint64_t EpochOffset = 116444736000000000ull;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Milliseconds times 10000 gives 100-nanosecond ticks; the offset is 11644473600 seconds times
  // 10^7.
  return EpochOffset + uint64_t(ms) * 10000u;
}

void WriteFileGroupDescriptor(const QString& name, int32_t count, uint64_t lastWriteTime, uint8_t* dest) {
  // Zeroing first leaves every unset field at zero, and also the name's terminator, which the loop
  // never writes because it stops one byte short of the name field.
  std::memset(dest, 0, FileGroupDescriptorSize);
  PutLE32(dest + 0, 1);                               // cItems
  PutLE32(dest + 4, FD_FILESIZE | FD_WRITESTIME);     // dwFlags
  PutLE32(dest + 60, uint32_t(lastWriteTime));        // ftLastWriteTime, low part
  PutLE32(dest + 64, uint32_t(lastWriteTime >> 32));  // ftLastWriteTime, high part
  PutLE32(dest + 68, 0);                              // nFileSizeHigh
  // nFileSizeLow; the size never needs the high part because count is a 32-bit value.
  PutLE32(dest + 72, uint32_t(count > 0 ? count : 0));
  uint8_t* out = dest + FileDescriptorNameOffset;
  size_t written = 0;
  for (qsizetype i = 0; i < name.size() && written < FileDescriptorNameSize - 1; ++i) {
    const QChar c = name.at(i);
    if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
      // A surrogate pair takes one byte, the default character, rather than one per half.
      out[written++] = DefaultCodePageChar;
      ++i;
      continue;
    }
    out[written++] = WideCharToAnsiChar(c.unicode());
  }
}

std::optional<DROPEFFECT> DropEffectFromBlock(const void* block, size_t size) {
  if (!block || size < 4) return std::nullopt;
  // Only the first four bytes are read; a longer block is accepted.
  return GetLE32(static_cast<const uint8_t*>(block));
}

// ---- Data object ---------------------------------------------------------------------------

TKorHDataObject::TKorHDataObject(TStream* stream, int64_t start, int32_t count, const QString& fileName, bool hexText,
                                 bool swapNibbles)
    : FHexText(hexText), FSwapNibbles(swapNibbles) {
  // An empty object keeps FBytes null, so Bytes() is nullptr and every format renders zero data
  // bytes.
  if (!stream || count <= 0) return;
  // A memory stream's block, filled as a load fills the document: in the page size that the
  // system delivers faster at the moment.
  auto bytes = std::make_unique<TMemoryStream>();
  // The stream's position is restored both after the copy and when it throws, and the members are
  // set only once the copy has succeeded.
  const int64_t position = stream->Position();
  try {
    stream->SetPosition(start);
    bytes->CopyFrom(*stream, count);
  } catch (...) {
    stream->SetPosition(position);
    throw;
  }
  stream->SetPosition(position);
  FBytes = std::move(bytes);
  FCount = count;
  FVirtualName = VirtualFileName(fileName);
}

TKorHDataObject::~TKorHDataObject() = default;

// Must agree with RenderBlock for each format, since GetData allocates exactly this many bytes and
// RenderBlock writes into them unchecked.
size_t TKorHDataObject::BlockSize(uint16_t format) const {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  if (format == ids.Private) return PrivateBlockSize(FCount);
  if (format == CF_TEXT) return TextBlockSize(Bytes(), FCount, FHexText);
  if (format == ids.FileGroupDescriptor) return FileGroupDescriptorSize;
  if (format == ids.FileContents) return size_t(FCount);
  return 0;
}

void TKorHDataObject::RenderBlock(uint16_t format, uint8_t* dest) const {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  if (format == ids.Private) {
    WritePrivateBlock(Bytes(), FCount, dest);
  } else if (format == CF_TEXT) {
    WriteTextBlock(Bytes(), FCount, FHexText, FSwapNibbles, dest);
  } else if (format == ids.FileGroupDescriptor) {
    // The time is taken at render time, so each request for the descriptor carries the moment of
    // that request.
    WriteFileGroupDescriptor(FVirtualName, FCount, CurrentFileTime(), dest);
  } else if (format == ids.FileContents) {
    if (FCount > 0) std::memcpy(dest, Bytes(), size_t(FCount));
  }
}

HRESULT TKorHDataObject::GetData(const FORMATETC& format, STGMEDIUM& medium) {
  // Cleared first so that a refused request leaves no handle for the caller to release.
  medium = STGMEDIUM{};
  const HRESULT accepted = QueryGetData(format);
  if (FAILED(accepted)) return accepted;
  const size_t size = BlockSize(format.cfFormat);
  // GMEM_ZEROINIT means that any byte a renderer skips reads as zero.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (!block) return E_OUTOFMEMORY;
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  // Any failure after the allocation, including a failed lock, frees the block, resets the medium
  // and answers E_OUTOFMEMORY.
  try {
    auto* dest = static_cast<uint8_t*>(GlobalLock(block));
    if (!dest) throw std::bad_alloc();
    RenderBlock(format.cfFormat, dest);
    GlobalUnlock(block);
  } catch (...) {
    GlobalFree(block);
    medium = STGMEDIUM{};
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TKorHDataObject::GetDataHere(const FORMATETC& /*format*/, STGMEDIUM& /*medium*/) { return DV_E_FORMATETC; }

HRESULT TKorHDataObject::QueryGetData(const FORMATETC& format) {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  if (format.dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  // tymed is a bit mask, so a request that also allows other media still passes as long as it
  // allows a global block.
  if (!(format.tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
  // lindex -1 or 0 is accepted for every format; any other index only for FileContents. For
  // example, CF_TEXT with lindex 1 gets DV_E_LINDEX.
  if (format.lindex != -1 && format.lindex != 0 && format.cfFormat != ids.FileContents) return DV_E_LINDEX;
  const uint16_t f = format.cfFormat;
  if (f != ids.Private && f != CF_TEXT && f != ids.FileGroupDescriptor && f != ids.FileContents) return DV_E_FORMATETC;
  return S_OK;
}

HRESULT TKorHDataObject::GetCanonicalFormatEtc(const FORMATETC& in, FORMATETC& out) {
  // No device-specific variants are rendered, so the canonical form is the request with its target
  // device removed.
  out = in;
  out.ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT TKorHDataObject::SetData(const FORMATETC& format, STGMEDIUM& medium, bool release) {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  HRESULT result = E_NOTIMPL;
  // Only the two drop-effect formats in a global block are taken; anything else answers E_NOTIMPL.
  // With release set, the medium is freed on every path, refused ones included.
  if ((format.cfFormat == ids.PerformedDropEffect || format.cfFormat == ids.LogicalPerformedDropEffect) &&
      medium.tymed == TYMED_HGLOBAL) {
    // A block too small to hold the effect is refused rather than read past its end.
    result = DV_E_STGMEDIUM;
    // The block's real size bounds the read in DropEffectFromBlock.
    const size_t size = GlobalSize(medium.hGlobal);
    if (const void* block = GlobalLock(medium.hGlobal)) {
      if (const std::optional<DROPEFFECT> effect = DropEffectFromBlock(block, size)) {
        FPerformedEffect = *effect;
        FPerformedEffectSet = true;
        result = S_OK;
      }
      GlobalUnlock(medium.hGlobal);
    }
  }
  if (release) ReleaseStgMedium(medium);
  return result;
}

HRESULT TKorHDataObject::EnumFormatEtc(uint32_t direction, ComPtr<IEnumFORMATETC>& result) {
  result = nullptr;
  // Only the get direction is enumerated; each call returns a fresh enumerator starting at cursor
  // 0.
  if (direction != DATADIR_GET) return E_NOTIMPL;
  try {
    result = MakeComObject<TKorHEnumFormatETC>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TKorHDataObject::DAdvise(const FORMATETC& /*format*/, uint32_t /*advf*/, IAdviseSink* /*sink*/,
                                 uint32_t& /*connection*/) {
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT TKorHDataObject::DUnadvise(uint32_t /*connection*/) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT TKorHDataObject::EnumDAdvise(ComPtr<IEnumSTATDATA>& result) {
  result = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

// ---- Format enumerator ---------------------------------------------------------------------

std::array<FORMATETC, TKorHEnumFormatETC::EntryCount> TKorHEnumFormatETC::Entries() {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  std::array<FORMATETC, EntryCount> entries;
  // Same order and same four formats that QueryGetData accepts and BlockSize sizes.
  const uint16_t formats[EntryCount] = {ids.Private, CF_TEXT, ids.FileGroupDescriptor, ids.FileContents};
  for (uint32_t i = 0; i < EntryCount; ++i)
    entries[i] = FORMATETC{formats[i], nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  return entries;
}

// A cursor above 4 is clamped, giving an enumerator that is already exhausted.
TKorHEnumFormatETC::TKorHEnumFormatETC(uint32_t cursor) : FEntries(Entries()), FCursor(std::min(cursor, EntryCount)) {}

HRESULT TKorHEnumFormatETC::Next(uint32_t count, FORMATETC* entries, uint32_t* fetched) {
  if (fetched) *fetched = 0;
  if (count > 0 && !entries) return E_POINTER;
  uint32_t copied = 0;
  while (copied < count && FCursor < EntryCount) entries[copied++] = FEntries[FCursor++];
  if (fetched) *fetched = copied;
  return copied == count ? S_OK : S_FALSE;
}

HRESULT TKorHEnumFormatETC::Skip(uint32_t count) {
  // EntryCount - FCursor cannot wrap because the cursor never exceeds 4. Skipping past the end
  // answers S_FALSE and leaves the cursor where it was; for example, cursor 2 with Skip(3).
  if (count > EntryCount - FCursor) return S_FALSE;
  FCursor += count;
  return S_OK;
}

HRESULT TKorHEnumFormatETC::Reset() {
  FCursor = 0;
  return S_OK;
}

HRESULT TKorHEnumFormatETC::Clone(ComPtr<IEnumFORMATETC>& result) {
  result = nullptr;
  try {
    // The clone starts at this cursor but moves on its own from then on.
    result = MakeComObject<TKorHEnumFormatETC>(FCursor);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace vexa
