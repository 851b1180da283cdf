/*
 * Implements the OLE layer declared in Ole.h: status-code wording and the throwing check,
 * handle-based global memory blocks, a format enumerator, building and reading CF_HDROP file
 * lists, and the clipboard format and MIME registries. A block's life runs GlobalAlloc (registers
 * the handle), then GlobalLock and GlobalUnlock (count locks), then GlobalFree (unregisters, then
 * frees). Each registry is a function-local static with its own mutex, so any thread may call
 * these functions. GlobalFree does not look at the lock count.
 */
#include "platform/Ole.h"
#include "platform/ScopeExit.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sys/mman.h>

namespace vexa {

// ---- Status codes --------------------------------------------------------------------------

QString OleErrorMessage(HRESULT code) {
  switch (code) {
    case S_OK: return QStringLiteral("The operation completed successfully");
    case E_NOTIMPL: return QStringLiteral("Not implemented");
    case E_NOINTERFACE: return QStringLiteral("No such interface supported");
    case E_POINTER: return QStringLiteral("Invalid pointer");
    case E_ABORT: return QStringLiteral("Operation aborted");
    case E_FAIL: return QStringLiteral("Unspecified error");
    case E_UNEXPECTED: return QStringLiteral("Unexpected failure");
    case E_OUTOFMEMORY: return QStringLiteral("Out of memory");
    case E_INVALIDARG: return QStringLiteral("One or more arguments are invalid");
    case OLE_E_ADVISENOTSUPPORTED: return QStringLiteral("This data object does not support change notifications");
    case DV_E_FORMATETC: return QStringLiteral("The data format is not offered");
    case DV_E_DVTARGETDEVICE: return QStringLiteral("Invalid target device");
    case DV_E_STGMEDIUM: return QStringLiteral("Invalid storage medium");
    case DV_E_LINDEX: return QStringLiteral("Invalid index of the data");
    case DV_E_TYMED: return QStringLiteral("The storage medium is not offered");
    case DV_E_CLIPFORMAT: return QStringLiteral("Invalid clipboard format");
    case DV_E_DVASPECT: return QStringLiteral("The data aspect is not offered");
    case DRAGDROP_E_NOTREGISTERED: return QStringLiteral("The window is not registered as a drop target");
    case DRAGDROP_E_ALREADYREGISTERED: return QStringLiteral("The window is already registered as a drop target");
    case CLIPBRD_E_CANT_OPEN: return QStringLiteral("The clipboard cannot be opened");
    default:
      // Codes not listed print as unsigned hex padded to eight digits, so S_FALSE, which has no
      // case of its own, reads "OLE error 00000001".
      return QStringLiteral("OLE error %1")
          .arg(QString::number(static_cast<uint32_t>(code), 16).toUpper(), 8, QLatin1Char('0'));
  }
}

HRESULT OleCheck(HRESULT code) {
  // Only negative codes throw; S_FALSE (1) and the other success codes are returned unchanged.
  if (FAILED(code)) throw EOleError(OleErrorMessage(code), code);
  return code;
}

// ---- Global memory blocks ------------------------------------------------------------------

struct TGlobalMemoryBlock {
  uint8_t* Data = nullptr;
  size_t Size = 0;
  // Raised by GlobalLock and lowered by GlobalUnlock; nothing else reads it.
  int Locks = 0;
  // size + 1 when the data is a mapping, 0 when it came from calloc; FreeData relies on this to
  // pick munmap or free.
  size_t MappedLength = 0;  // a mapping of its own (large blocks), else a heap block
};

namespace {

// The live blocks, so that a stale or foreign handle is refused instead of being followed.
struct TGlobalBlockTable {
  std::mutex Lock;
  // Holds each handle from its GlobalAlloc until GlobalFree erases it. Lookups compare only the
  // pointer value, so a handle is never dereferenced before it is found here.
  std::unordered_set<HGLOBAL> Live;
};

TGlobalBlockTable& GlobalBlocks() {
  // Built on first use; C++ guarantees that initialising a function-local static is thread-safe.
  static TGlobalBlockTable table;
  return table;
}

}  // namespace

namespace {

// Blocks from this size on get a mapping of their own in huge pages where the system offers
// them: a clipboard block is filled right after it is made, and touching a fresh block then
// costs a fraction of the page faults.
constexpr size_t kMappedBlockSize = size_t(4) << 20;

// Must get the same mappedLength that GlobalAlloc chose, or memory from mmap would go to free.
void FreeData(uint8_t* data, size_t mappedLength) {
  if (mappedLength > 0)
    ::munmap(data, mappedLength);
  else
    std::free(data);
}

}  // namespace

HGLOBAL GlobalAlloc(uint32_t /*flags*/, size_t size) {
  // One byte more than asked, so that an empty block still has an address to lock.
  if (size == SIZE_MAX) return nullptr;
  uint8_t* data = nullptr;
  size_t mappedLength = 0;
  // From 4 MiB (4194304 bytes) on, the data is a private anonymous mapping of size + 1 bytes;
  // below that it comes from calloc.
  if (size >= kMappedBlockSize) {
    // A fresh anonymous mapping is zero-filled.
    mappedLength = size + 1;
    void* map = ::mmap(nullptr, mappedLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    ::madvise(map, mappedLength, MADV_HUGEPAGE);
    data = static_cast<uint8_t*>(map);
  } else {
    // calloc zero-fills, which gives blocks below the threshold the zeroing that the header
    // promises whatever the flags.
    data = static_cast<uint8_t*>(std::calloc(size + 1, 1));
    if (!data) return nullptr;
  }
  // nothrow new, so a failed allocation returns nullptr as the interface promises instead of
  // throwing.
  auto* block = new (std::nothrow) TGlobalMemoryBlock{data, size, 0, mappedLength};
  if (!block) {
    FreeData(data, mappedLength);
    return nullptr;
  }
  TGlobalBlockTable& table = GlobalBlocks();
  // insert may throw bad_alloc; the catch undoes both allocations, so a handle is returned only
  // when it is registered.
  try {
    std::lock_guard guard(table.Lock);
    table.Live.insert(block);
  } catch (...) {
    FreeData(data, mappedLength);
    delete block;
    return nullptr;
  }
  return block;
}

HGLOBAL GlobalAllocCopy(const void* data, size_t size) {
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, size);
  // Skipped for size 0, so a null data pointer is never passed to memcpy.
  if (handle && size > 0) std::memcpy(handle->Data, data, size);
  return handle;
}

void* GlobalLock(HGLOBAL handle) {
  TGlobalBlockTable& table = GlobalBlocks();
  std::lock_guard guard(table.Lock);
  // The membership check comes before the dereference, so a freed or foreign handle yields
  // nullptr.
  if (!handle || !table.Live.count(handle)) return nullptr;
  ++handle->Locks;
  return handle->Data;
}

bool GlobalUnlock(HGLOBAL handle) {
  TGlobalBlockTable& table = GlobalBlocks();
  std::lock_guard guard(table.Lock);
  if (!handle || !table.Live.count(handle) || handle->Locks == 0) return false;
  // Example: after two locks, the first unlock returns true (one lock left) and the second returns
  // false.
  return --handle->Locks > 0;
}

size_t GlobalSize(HGLOBAL handle) {
  TGlobalBlockTable& table = GlobalBlocks();
  std::lock_guard guard(table.Lock);
  if (!handle || !table.Live.count(handle)) return 0;
  return handle->Size;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (!handle) return nullptr;
  TGlobalBlockTable& table = GlobalBlocks();
  {
    std::lock_guard guard(table.Lock);
    // A handle that is not live is handed back unchanged as the failure result. Erasing it under
    // the lock and freeing it after means a concurrent GlobalLock can no longer find it.
    if (!table.Live.erase(handle)) return handle;
  }
  FreeData(handle->Data, handle->MappedLength);
  delete handle;
  return nullptr;
}

void ReleaseStgMedium(STGMEDIUM& medium) {
  // An owner takes precedence: when one is set, the block and stream are left to it.
  if (medium.pUnkForRelease) {
    medium.pUnkForRelease->Release();
  } else if (medium.tymed == TYMED_HGLOBAL || medium.tymed == TYMED_MFPICT || medium.tymed == TYMED_GDI ||
             medium.tymed == TYMED_ENHMF) {
    GlobalFree(medium.hGlobal);
  } else if (medium.tymed == TYMED_ISTREAM || medium.tymed == TYMED_ISTORAGE) {
    if (medium.pstm) medium.pstm->Release();
  }
  // Emptying the medium makes a second call do nothing.
  medium = STGMEDIUM{};
}

// ---- Format enumerator ---------------------------------------------------------------------

namespace {

class TStdEnumFormatEtc : public TInterfacedObject<IEnumFORMATETC> {
public:
  TStdEnumFormatEtc(std::vector<FORMATETC> entries, size_t cursor)
      : FEntries(std::move(entries)), FCursor(std::min(cursor, FEntries.size())) {}

  HRESULT Next(uint32_t count, FORMATETC* entries, uint32_t* fetched) override {
    if (fetched) *fetched = 0;
    if (count > 0 && !entries) return E_POINTER;
    uint32_t copied = 0;
    while (copied < count && FCursor < FEntries.size()) entries[copied++] = FEntries[FCursor++];
    if (fetched) *fetched = copied;
    // Example: asking for 3 with 2 entries left copies 2, sets *fetched to 2 and returns S_FALSE.
    return copied == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(uint32_t count) override {
    // Skipping past the end returns S_FALSE and leaves the cursor where it was.
    if (count > FEntries.size() - FCursor) return S_FALSE;
    FCursor += count;
    return S_OK;
  }
  HRESULT Reset() override {
    FCursor = 0;
    return S_OK;
  }
  HRESULT Clone(ComPtr<IEnumFORMATETC>& result) override {
    result = nullptr;
    try {
      // The clone copies the entries and the current position, so the two enumerators then advance
      // independently.
      result = MakeComObject<TStdEnumFormatEtc>(FEntries, FCursor);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

private:
  std::vector<FORMATETC> FEntries;
  size_t FCursor;
};

}  // namespace

HRESULT SHCreateStdEnumFmtEtc(uint32_t count, const FORMATETC* entries, ComPtr<IEnumFORMATETC>& result) {
  result = nullptr;
  if (count > 0 && !entries) return E_INVALIDARG;
  try {
    // Copies the caller's array, so it may go away once this returns.
    result = MakeComObject<TStdEnumFormatEtc>(std::vector<FORMATETC>(entries, entries + count), size_t(0));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// ---- File lists ----------------------------------------------------------------------------

HDROP MakeDropFiles(const std::vector<QByteArray>& names) {
  // Header plus the zero that ends the list. Both loops skip the same names, so the sizes agree:
  // for "a" and "bc" this gives 20 + 1 + 2 + 3 = 26 bytes.
  size_t size = DropFilesHeaderSize + 1;
  for (const QByteArray& name : names)
    if (!name.contains('\0')) size += size_t(name.size()) + 1;
  // The block arrives zero-filled, so the terminators and the rest of the header need no writes.
  HGLOBAL block = GlobalAlloc(GHND, size);
  auto* data = static_cast<uint8_t*>(GlobalLock(block));
  // A failed GlobalAlloc gives a null handle, which GlobalLock turns into nullptr here.
  if (!data) return nullptr;
  // One byte is enough: 20 fits in the low byte, and the other three bytes of pFiles are already
  // zero.
  data[0] = uint8_t(DropFilesHeaderSize);  // pFiles; the rest of the header stays zero
  size_t at = DropFilesHeaderSize;
  for (const QByteArray& name : names) {
    if (name.contains('\0')) continue;
    std::memcpy(data + at, name.constData(), size_t(name.size()));
    at += size_t(name.size()) + 1;
  }
  GlobalUnlock(block);
  return block;
}

uint32_t DragQueryFileA(HDROP drop, uint32_t index, char* buffer, uint32_t size) {
  const size_t blockSize = GlobalSize(drop);
  const auto* data = static_cast<const uint8_t*>(GlobalLock(drop));
  if (!data) return 0;
  const TScopeExit unlock([drop] { GlobalUnlock(drop); });
  // This also keeps the four-byte read of pFiles below inside the block.
  if (blockSize < DropFilesHeaderSize) return 0;
  // pFiles is read as a 32-bit little-endian value.
  const size_t first = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
  // first == blockSize is allowed: the loop then does not run and the list counts 0 names.
  if (first > blockSize) return 0;
  // Walks the names: each runs to its zero (or the block's end); an empty name ends the list.
  uint32_t current = 0;
  for (size_t at = first; at < blockSize;) {
    const void* zero = std::memchr(data + at, 0, blockSize - at);
    const size_t end = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : blockSize;
    const size_t length = end - at;
    // The extra zero after the last name yields an empty name, which ends the walk.
    if (length == 0) break;
    if (index == current) {
      if (!buffer) return uint32_t(std::min<size_t>(length, UINT32_MAX));
      if (size == 0) return 0;
      // Example: a name of length 10 with size 4 copies 3 bytes, adds a zero and returns 3.
      const size_t copied = std::min<size_t>(length, size - 1);
      std::memcpy(buffer, data + at, copied);
      buffer[copied] = '\0';
      return uint32_t(copied);
    }
    ++current;
    at = end + 1;
  }
  // After the walk, current holds the number of names. Any other index that is past the end
  // returns 0.
  return index == 0xFFFFFFFFu ? current : 0;
}

// ---- Clipboard format registry -------------------------------------------------------------

namespace {

constexpr size_t MaxFormatNameLength = 255;

struct TFormatRegistry {
  std::mutex Lock;
  std::vector<QByteArray> Names;  // index i holds the name of format 0xC000 + i
  // The key is the name with ASCII letters lowered; the value is the format number given on first
  // registration.
  std::unordered_map<std::string, uint32_t> ByFoldedName;
};

TFormatRegistry& FormatRegistry() {
  static TFormatRegistry registry;
  return registry;
}

std::string FoldCase(const QByteArray& name) {
  std::string folded = name.toStdString();
  // Only A–Z are folded; every other byte must match exactly.
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return folded;
}

}  // namespace

uint32_t RegisterClipboardFormatA(const char* name) {
  if (!name || !*name) return 0;
  const size_t length = std::strlen(name);
  if (length > MaxFormatNameLength) return 0;
  const QByteArray exact(name, qsizetype(length));
  const std::string folded = FoldCase(exact);
  TFormatRegistry& registry = FormatRegistry();
  std::lock_guard guard(registry.Lock);
  if (auto found = registry.ByFoldedName.find(folded); found != registry.ByFoldedName.end()) return found->second;
  // 0x10000 - 0xC000 leaves room for 16384 registered formats.
  const size_t capacity = 0x10000u - FirstRegisteredClipboardFormat;
  if (registry.Names.size() >= capacity) return 0;
  // Example: the first new name gets 0xC000 and the second 0xC001.
  const uint32_t format = FirstRegisteredClipboardFormat + uint32_t(registry.Names.size());
  // The exact spelling is stored, so a later lookup returns the first registration's case.
  registry.Names.push_back(exact);
  registry.ByFoldedName.emplace(folded, format);
  return format;
}

namespace {

bool LookUpFormatName(uint32_t format, QByteArray& name) {
  if (format < FirstRegisteredClipboardFormat) return false;
  TFormatRegistry& registry = FormatRegistry();
  std::lock_guard guard(registry.Lock);
  // Computed only after the lower bound is checked, so the subtraction cannot wrap.
  const size_t index = format - FirstRegisteredClipboardFormat;
  if (index >= registry.Names.size()) return false;
  name = registry.Names[index];
  return true;
}

}  // namespace

int GetClipboardFormatNameA(uint32_t format, char* buffer, int maxCount) {
  QByteArray name;
  if (!buffer || maxCount <= 0 || !LookUpFormatName(format, name)) return 0;
  // Example: an 11-character name with maxCount 6 copies 5 characters and a zero.
  const int copied = int(std::min<qsizetype>(name.size(), maxCount - 1));
  std::memcpy(buffer, name.constData(), size_t(copied));
  buffer[copied] = '\0';
  return copied;
}

QString ClipboardFormatName(uint32_t format) {
  QByteArray name;
  if (!LookUpFormatName(format, name)) return {};
  // Latin-1 maps each byte to one character, so no byte sequence is rejected.
  return QString::fromLatin1(name);
}

// ---- MIME types of registered formats --------------------------------------------------------

namespace {

struct TMimeRegistry {
  std::mutex Lock;
  // Ordered by format, so when two formats share a MIME type, FormatOfRegisteredMimeType finds the
  // lower one.
  std::map<uint16_t, QString> ByFormat;
};

TMimeRegistry& MimeRegistry() {
  static TMimeRegistry registry;
  return registry;
}

}  // namespace

void RegisterClipboardFormatMimeType(uint16_t format, const QString& mimeType) {
  TMimeRegistry& registry = MimeRegistry();
  std::lock_guard guard(registry.Lock);
  // operator[] adds a new entry or replaces the type already given.
  registry.ByFormat[format] = mimeType;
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
  // A linear scan, because the map is keyed by format and not by type.
  for (const auto& [format, type] : registry.ByFormat)
    if (type.compare(mimeType, Qt::CaseInsensitive) == 0) return format;
  return 0;
}

// ---- Initialisation ------------------------------------------------------------------------

namespace {
std::atomic<int> OleInitCount{0};
}

// fetch_add returns the old count, so only the call that starts from 0 sees S_OK.
HRESULT OleInitialize(void* /*reserved*/) { return OleInitCount.fetch_add(1) == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
  int count = OleInitCount.load();
  // The decrement happens only while the count is positive, so extra OleUninitialize calls leave
  // it at 0. On failure compare_exchange_weak reloads count, and the loop tries again.
  while (count > 0 && !OleInitCount.compare_exchange_weak(count, count - 1)) {
  }
}

int OleInitializeCount() { return OleInitCount.load(); }

}  // namespace vexa
