// Status codes, reference counting, global memory blocks, storage media and the clipboard
// format registry of the OLE layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Ole.h"

using namespace vexa;

TEST(OleStatus, CodesHaveTheirWindowsValuesAndSeverity) {
  struct Case {
    HRESULT code;
    uint32_t value;
  };
  // The values are the Windows codes, including successes above 1, which SUCCEEDED still counts as
  // success.
  const Case cases[] = {
      {S_OK, 0},
      {S_FALSE, 1},
      {E_NOTIMPL, 0x80004001},
      {E_NOINTERFACE, 0x80004002},
      {E_POINTER, 0x80004003},
      {E_FAIL, 0x80004005},
      {E_OUTOFMEMORY, 0x8007000E},
      {E_INVALIDARG, 0x80070057},
      {OLE_E_ADVISENOTSUPPORTED, 0x80040003},
      {DV_E_FORMATETC, 0x80040064},
      {DV_E_STGMEDIUM, 0x80040066},
      {DV_E_LINDEX, 0x80040068},
      {DV_E_TYMED, 0x80040069},
      {DV_E_DVASPECT, 0x8004006B},
      {DATA_S_SAMEFORMATETC, 0x00040130},
      {DRAGDROP_S_DROP, 0x00040100},
      {DRAGDROP_S_CANCEL, 0x00040101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(static_cast<uint32_t>(c.code), c.value);
    // A code fails exactly when its top bit is set.
    EXPECT_EQ(FAILED(c.code), (c.value & 0x80000000u) != 0);
    EXPECT_EQ(SUCCEEDED(c.code), !FAILED(c.code));
  }
}

TEST(OleStatus, OleCheckRaisesForFailuresOnly) {
  // Every success code, including S_FALSE and DATA_S_SAMEFORMATETC, is returned unchanged instead
  // of raising.
  EXPECT_EQ(OleCheck(S_OK), S_OK);
  EXPECT_EQ(OleCheck(S_FALSE), S_FALSE);
  EXPECT_EQ(OleCheck(DATA_S_SAMEFORMATETC), DATA_S_SAMEFORMATETC);

  try {
    OleCheck(DV_E_TYMED);
    // Reached only when OleCheck returns for a failure code.
    ADD_FAILURE() << "no exception";
  } catch (const EOleError& e) {
    EXPECT_EQ(e.ErrorCode(), DV_E_TYMED);
    // The exception's message is the same text OleErrorMessage gives for the code.
    EXPECT_EQ(e.Message(), OleErrorMessage(DV_E_TYMED));
    EXPECT_FALSE(e.Message().isEmpty());
  }
  const HRESULT unknown = MakeHResult(0x8004ABCDu);
  // A failure with no known message is described as "OLE error " followed by eight uppercase hex
  // digits.
  EXPECT_EQ(test::MessageOf<EOleError>([&] { OleCheck(unknown); }), QStringLiteral("OLE error 8004ABCD"));
  EXPECT_EQ(OleErrorMessage(MakeHResult(0x80000001u)), QStringLiteral("OLE error 80000001"));
}

namespace {

class IFirst : public IUnknown {
public:
  // A made-up interface ID, different from ISecond's only in its first field, which is enough for
  // QueryInterface to tell them apart.
  static constexpr IID Iid = {0x11111111, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  virtual int First() = 0;
};
class ISecond : public IUnknown {
public:
  static constexpr IID Iid = {0x22222222, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  virtual int Second() = 0;
};

// Implements both test interfaces on one object, so QueryInterface must hand out either one as
// well as IUnknown.
class TTwoFaced : public TInterfacedObject<IFirst, ISecond> {
public:
  explicit TTwoFaced(bool& destroyed) : FDestroyed(destroyed) {}
  // Sets the caller's flag, so a test can see exactly when the last release destroys the object.
  ~TTwoFaced() override { FDestroyed = true; }
  int First() override { return 1; }
  int Second() override { return 2; }

private:
  // A reference to the caller's flag, which therefore has to outlive the object.
  bool& FDestroyed;
};

}  // namespace

TEST(OleReferences, ComPtrCountsReferencesAndTheLastReleaseDestroys) {
  bool destroyed = false;
  auto* raw = new TTwoFaced(destroyed);
  // A newly created object holds no references until a ComPtr takes it.
  EXPECT_EQ(raw->RefCount(), 0u);
  {
    ComPtr<IFirst> a(raw);
    EXPECT_EQ(raw->RefCount(), 1u);
    ComPtr<IFirst> b = a;
    EXPECT_EQ(raw->RefCount(), 2u);
    // Moving transfers the reference without changing the count and leaves the source empty.
    ComPtr<IFirst> c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(raw->RefCount(), 2u);
    // Assigning a pointer to the same object leaves the count unchanged.
    c = a;  // same object: no change
    EXPECT_EQ(raw->RefCount(), 2u);
    c.Reset();
    EXPECT_EQ(raw->RefCount(), 1u);

    // Detach hands the reference out without releasing it, and Attach below adopts it without
    // adding another.
    IFirst* detached = a.Detach();
    EXPECT_EQ(raw->RefCount(), 1u);
    ComPtr<IFirst> adopted;
    adopted.Attach(detached);
    EXPECT_EQ(raw->RefCount(), 1u);
    EXPECT_FALSE(destroyed);
  }
  // Leaving the scope releases the last reference held by adopted.
  EXPECT_TRUE(destroyed);
}

TEST(OleReferences, QueryInterfaceAnswersForEachImplementedInterface) {
  bool destroyed = false;
  {
    ComPtr<TTwoFaced> object = MakeComObject<TTwoFaced>(destroyed);
    // Preset to a non-null value so that the failure case can prove out is overwritten with null.
    void* out = reinterpret_cast<void*>(1);

    ASSERT_EQ(object->QueryInterface(ISecond::Iid, &out), S_OK);
    ComPtr<ISecond> second;
    second.Attach(static_cast<ISecond*>(out));
    EXPECT_EQ(second->Second(), 2);
    // A successful QueryInterface adds a reference and Attach adopts it: one from MakeComObject
    // plus one here makes 2.
    EXPECT_EQ(object->RefCount(), 2u);

    ASSERT_EQ(object->QueryInterface(IFirst::Iid, &out), S_OK);
    ComPtr<IFirst> first;
    first.Attach(static_cast<IFirst*>(out));
    EXPECT_EQ(first->First(), 1);

    ASSERT_EQ(object->QueryInterface(IUnknown::Iid, &out), S_OK);
    ComPtr<IUnknown> unknown;
    unknown.Attach(static_cast<IUnknown*>(out));
    // With three successful queries the count is 1 + 3 = 4.
    EXPECT_EQ(object->RefCount(), 4u);

    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(IDataObject::Iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // A null out pointer is refused before any reference is added, so the count stays at 4.
    EXPECT_EQ(object->QueryInterface(IFirst::Iid, nullptr), E_POINTER);
    EXPECT_EQ(object->RefCount(), 4u);
  }
  EXPECT_TRUE(destroyed);
}

TEST(OleGlobalMemory, BlocksAreZeroFilledSizedLockedAndFreedOnce) {
  // Only GMEM_MOVEABLE is passed, yet the next checks require the block to be zero-filled all the
  // same.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 64u);
  auto* data = static_cast<uint8_t*>(GlobalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::count(data, data + 64, 0), 64);
  // Locks are counted and each one returns the same address.
  EXPECT_EQ(GlobalLock(block), data);  // a second lock, same address
  EXPECT_TRUE(GlobalUnlock(block));    // one lock left
  // GlobalUnlock is true only while locks remain, and false from the last unlock on.
  EXPECT_FALSE(GlobalUnlock(block));   // none left
  EXPECT_FALSE(GlobalUnlock(block));   // unlocking an unlocked block

  // A successful free returns null.
  EXPECT_EQ(GlobalFree(block), nullptr);
  // The handle is dead now: every use is refused instead of touching freed memory.
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
  // Freeing again fails and returns the handle, following the Windows convention.
  EXPECT_EQ(GlobalFree(block), block);

  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);

  // Large blocks live in mappings of their own, with the same guarantees.
  constexpr size_t large = (size_t(8) << 20) + 3;
  HGLOBAL big = GlobalAlloc(GHND, large);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(GlobalSize(big), large);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(big));
  ASSERT_NE(bytes, nullptr);
  // Counts large + 1 bytes, so the byte just past the block must also be readable and zero.
  EXPECT_EQ(size_t(std::count(bytes, bytes + large + 1, 0)), large + 1) << "zero-filled, one byte beyond";
  // Writing the last byte proves the whole requested length can be written.
  bytes[large - 1] = 7;
  GlobalUnlock(big);
  EXPECT_EQ(GlobalFree(big), nullptr);
  EXPECT_EQ(GlobalFree(big), big);
}

TEST(OleGlobalMemory, EmptyBlocksCopiesAndImpossibleSizes) {
  HGLOBAL empty = GlobalAlloc(GHND, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  // A zero-sized block still locks to a valid pointer.
  EXPECT_NE(GlobalLock(empty), nullptr);
  GlobalUnlock(empty);
  GlobalFree(empty);

  HGLOBAL copy = GlobalAllocCopy("abc", 3);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GlobalSize(copy), 3u);
  EXPECT_EQ(std::memcmp(GlobalLock(copy), "abc", 3), 0);
  GlobalUnlock(copy);
  GlobalFree(copy);

  // Sizes that cannot be allocated return null instead of wrapping around.
  EXPECT_EQ(GlobalAlloc(GHND, SIZE_MAX), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, SIZE_MAX / 2), nullptr);
}

namespace {

// Counts destructions in a shared int, so several instances can report into one counter.
class TReleaseCounter : public TInterfacedObject<IAdviseSink> {
public:
  explicit TReleaseCounter(int& destroyed) : FDestroyed(destroyed) {}
  ~TReleaseCounter() override { ++FDestroyed; }

private:
  int& FDestroyed;
};

}  // namespace

TEST(OleStgMedium, ReleaseFreesTheBlockOrHandsItToItsOwner) {
  STGMEDIUM medium;
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = GlobalAlloc(GHND, 8);
  HGLOBAL block = medium.hGlobal;
  // A block with no owner is freed and the medium is reset to an empty one.
  ReleaseStgMedium(medium);
  EXPECT_EQ(GlobalSize(block), 0u) << "the block is freed";
  EXPECT_EQ(medium.tymed, TYMED_NULL);
  EXPECT_EQ(medium.hGlobal, nullptr);

  // With an owner the owner is released and the block left to it.
  int destroyed = 0;
  auto* owner = new TReleaseCounter(destroyed);
  // The single reference, so the medium's release destroys the owner.
  owner->AddRef();
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = GlobalAlloc(GHND, 8);
  medium.pUnkForRelease = owner;
  block = medium.hGlobal;
  ReleaseStgMedium(medium);
  EXPECT_EQ(destroyed, 1);
  // With an owner only the owner is released; the block stays valid and the test frees it.
  EXPECT_EQ(GlobalSize(block), 8u);
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  GlobalFree(block);

  // A stream medium releases its interface.
  auto* stream = new TReleaseCounter(destroyed);
  stream->AddRef();
  medium.tymed = TYMED_ISTREAM;
  medium.pstm = stream;
  ReleaseStgMedium(medium);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(medium.pstm, nullptr);

  // medium was reset to TYMED_NULL by the release above, so this checks that an empty medium is
  // accepted.
  ReleaseStgMedium(medium);  // an empty medium: nothing to do

  // The picture media carry their data in a block too.
  for (uint32_t tymed : {TYMED_MFPICT, TYMED_GDI, TYMED_ENHMF}) {
    medium.tymed = tymed;
    medium.hGlobal = GlobalAlloc(GHND, 8);
    block = medium.hGlobal;
    ReleaseStgMedium(medium);
    EXPECT_EQ(GlobalSize(block), 0u) << "tymed " << tymed;
  }
}

TEST(OleFormatEnumerator, StandardEnumeratorWalksACopyOfItsEntries) {
  std::vector<FORMATETC> entries = {{CF_TEXT}, {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI}, {CF_HDROP}};
  ComPtr<IEnumFORMATETC> e;
  ASSERT_EQ(SHCreateStdEnumFmtEtc(uint32_t(entries.size()), entries.data(), e), S_OK);
  // Clearing the source vector afterwards proves the enumerator copied the entries.
  entries.clear();  // the enumerator holds its own copy
  FORMATETC got[4];
  uint32_t fetched = 0;
  EXPECT_EQ(e->Next(2, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(got[1].cfFormat, CF_DIB);
  EXPECT_EQ(got[1].tymed, TYMED_GDI);
  ComPtr<IEnumFORMATETC> clone;
  // The clone starts at the current cursor, after two entries.
  ASSERT_EQ(e->Clone(clone), S_OK);
  // Fewer entries than requested gives S_FALSE, with fetched saying how many came.
  EXPECT_EQ(e->Next(4, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);
  EXPECT_EQ(clone->Next(1, got, nullptr), S_OK) << "the clone keeps the cursor it was made at";
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);
  // Skipping past the end gives S_FALSE.
  EXPECT_EQ(e->Skip(1), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
  // Skipping exactly to the end succeeds, and the Next after it finds nothing.
  EXPECT_EQ(e->Skip(3), S_OK);
  EXPECT_EQ(e->Next(1, got, &fetched), S_FALSE);

  ComPtr<IEnumFORMATETC> empty;
  ASSERT_EQ(SHCreateStdEnumFmtEtc(0, nullptr, empty), S_OK);
  EXPECT_EQ(empty->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  // A non-zero count with no entries is refused and the out pointer is left empty.
  EXPECT_EQ(SHCreateStdEnumFmtEtc(1, nullptr, empty), E_INVALIDARG);
  EXPECT_FALSE(empty);
}

namespace {

// A file list block of the given bytes (a DROPFILES header pointing just behind itself).
HGLOBAL DropBlock(const QByteArray& names, uint32_t first = DropFilesHeaderSize) {
  // A zeroed header whose first byte holds the names' offset; char keeps only the low byte, enough
  // for the offsets used here.
  QByteArray block(DropFilesHeaderSize, '\0');
  block[0] = char(first);
  // The names are appended as given, so malformed lists can be built.
  block.append(names);
  return GlobalAllocCopy(block.constData(), size_t(block.size()));
}

QByteArray Name(HDROP drop, uint32_t index, uint32_t size = 4096) {
  // One spare byte and an 'X' fill, so anything beyond the reported length is visible.
  std::vector<char> buffer(size + 1, 'X');
  const uint32_t n = DragQueryFileA(drop, index, buffer.data(), size);
  return QByteArray(buffer.data(), n);
}

}  // namespace

TEST(OleFileLists, NamesGoInAndComeOutByIndex) {
  const QByteArray latin1Name("/tmp/caf\xe9", 9);  // not UTF-8: bytes travel as they are
  // The name holding a zero byte cannot be stored and is dropped.
  HDROP drop = MakeDropFiles({"/tmp/a b", latin1Name, QByteArray("bad\0name", 8), "/x"});
  ASSERT_NE(drop, nullptr);
  // The header, then each name with its zero (9, 10 and 3 bytes), then one more zero that ends the
  // list.
  EXPECT_EQ(GlobalSize(drop), DropFilesHeaderSize + 9 + 10 + 3 + 1);
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 3u) << "a name holding a zero is left out";
  EXPECT_EQ(Name(drop, 0), "/tmp/a b");
  EXPECT_EQ(Name(drop, 1), latin1Name);
  EXPECT_EQ(Name(drop, 2), "/x");
  EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 9u) << "the length without its zero";
  EXPECT_EQ(DragQueryFileA(drop, 3, nullptr, 0), 0u);

  char small[4];
  // A 4-byte buffer gets three characters and a zero, and the copied length 3 is returned.
  EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 3u);
  EXPECT_STREQ(small, "/tm");
  GlobalFree(drop);

  HDROP empty = MakeDropFiles({});
  EXPECT_EQ(DragQueryFileA(empty, 0xFFFFFFFF, nullptr, 0), 0u);
  GlobalFree(empty);
}

TEST(OleFileLists, MalformedBlocksAreNeverReadPast) {
  struct Case {
    const char* name;
    QByteArray names;
    uint32_t first;
    uint32_t count;
    QByteArray last;
  };
  // Each case gives the bytes after the header, the offset in the header, and the expected count
  // and last name.
  const Case cases[] = {
      {"no terminators at all", QByteArray("/a\0/bc", 6), DropFilesHeaderSize, 2, "/bc"},
      {"names start beyond the block", QByteArray("/a\0\0", 4), 200, 0, ""},
      {"names start inside the header", QByteArray("/a", 2), 0, 0, ""},
  };
  for (const Case& c : cases) {
    HDROP drop = DropBlock(c.names, c.first);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), c.count) << c.name;
    if (c.count > 0) {
      EXPECT_EQ(Name(drop, c.count - 1), c.last) << c.name;
    }
    GlobalFree(drop);
  }
  // Smaller than the header, so the block holds no names.
  HGLOBAL tiny = GlobalAlloc(GHND, 3);
  EXPECT_EQ(DragQueryFileA(tiny, 0xFFFFFFFF, nullptr, 0), 0u);
  GlobalFree(tiny);
  EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST(OleClipboardFormats, StandardNumbers) {
  // The numbers match the standard Windows clipboard formats.
  EXPECT_EQ(CF_TEXT, 1);
  EXPECT_EQ(CF_BITMAP, 2);
  EXPECT_EQ(CF_METAFILEPICT, 3);
  EXPECT_EQ(CF_TIFF, 6);
  EXPECT_EQ(CF_OEMTEXT, 7);
  EXPECT_EQ(CF_DIB, 8);
  EXPECT_EQ(CF_PALETTE, 9);
  EXPECT_EQ(CF_RIFF, 11);
  EXPECT_EQ(CF_WAVE, 12);
  EXPECT_EQ(CF_UNICODETEXT, 13);
  EXPECT_EQ(CF_ENHMETAFILE, 14);
  EXPECT_EQ(CF_HDROP, 15);
  EXPECT_EQ(CF_LOCALE, 16);
}

TEST(OleClipboardFormats, RegistrationIsStableAndIgnoresCase) {
  const uint32_t a = RegisterClipboardFormatA("Vexa Test Format A");
  const uint32_t b = RegisterClipboardFormatA("Vexa Test Format B");
  // Registered numbers lie in 0xC000..0xFFFF, the range above the standard formats.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_GE(b, 0xC000u);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterClipboardFormatA("Vexa Test Format A"), a);
  // Names are matched ignoring case, so a differently cased name gets the same number.
  EXPECT_EQ(RegisterClipboardFormatA("VEXA test FORMAT a"), a);

  char name[64];
  // The returned length, 18, does not count the terminating zero.
  EXPECT_EQ(GetClipboardFormatNameA(a, name, sizeof name), 18);
  EXPECT_STREQ(name, "Vexa Test Format A") << "the name as first registered";
  EXPECT_EQ(ClipboardFormatName(b), QStringLiteral("Vexa Test Format B"));

  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  // A 5-byte buffer gets four characters and a zero, and 4 is returned.
  EXPECT_EQ(GetClipboardFormatNameA(a, small, sizeof small), 4);
  EXPECT_STREQ(small, "Vexa");

  // Standard and unknown formats have no registered name; the buffer is left alone.
  std::strcpy(name, "untouched");
  EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
  EXPECT_EQ(GetClipboardFormatNameA(0xFFFF, name, sizeof name), 0);
  // A zero-sized buffer gives 0 and is not written to.
  EXPECT_EQ(GetClipboardFormatNameA(a, name, 0), 0);
  EXPECT_STREQ(name, "untouched");
  EXPECT_TRUE(ClipboardFormatName(CF_HDROP).isEmpty());
}

TEST(OleClipboardFormats, RefusedNames) {
  EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  // Names of 256 characters or more are refused, and 255 is the longest accepted.
  EXPECT_EQ(RegisterClipboardFormatA(std::string(256, 'n').c_str()), 0u);
  EXPECT_GE(RegisterClipboardFormatA(std::string(255, 'n').c_str()), 0xC000u);
}

TEST(OleClipboardFormats, NumbersRunOutAt0xFFFF) {
  // In a child process, so that the filled registry does not outlive the test.
  const int result = test::RunWithMemoryLimit(int64_t(4) << 30, [] {
    uint32_t last = 0;
    // 0x4000 attempts match the 16384 numbers from 0xC000 to 0xFFFF, enough to use up whatever is
    // still free.
    for (int i = 0; i < 0x4000; ++i) {
      const uint32_t f = RegisterClipboardFormatA(("exhaust " + std::to_string(i)).c_str());
      if (f == 0) break;
      last = f;
    }
    // Numbers are handed out in rising order up to 0xFFFF, so the last one given must be 0xFFFF.
    if (last != 0xFFFF) return 1;
    if (RegisterClipboardFormatA("one too many") != 0) return 2;
    // After the numbers run out a known name still returns its number.
    if (RegisterClipboardFormatA("exhaust 7") == 0) return 3;  // known names still answer
    return 0;
  });
  EXPECT_EQ(result, 0);
}

TEST(OleInitialisation, CountsPairedCalls) {
  const int before = OleInitializeCount();
  // Only the call that takes the count from zero returns S_OK; nested calls return S_FALSE.
  EXPECT_EQ(OleInitialize(nullptr), before == 0 ? S_OK : S_FALSE);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  EXPECT_EQ(OleInitializeCount(), before + 2);
  OleUninitialize();
  OleUninitialize();
  EXPECT_EQ(OleInitializeCount(), before);
  if (before == 0) {
    // An extra uninitialize at zero is ignored, and the count does not go negative.
    OleUninitialize();  // unpaired: ignored
    EXPECT_EQ(OleInitializeCount(), 0);
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    OleUninitialize();
  }
}
