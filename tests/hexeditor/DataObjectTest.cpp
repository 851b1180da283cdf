// The registered formats, the layout of every block the control writes, the data object's
// rendering, checks and drop-effect feedback, and the format enumerator.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

#include <memory>
#include <vector>

#include "TestSupport.h"
#include "hexeditor/DataObject.h"
#include "platform/Classes.h"

using namespace vexa;

namespace {

// Builds a byte array from listed values, so zeros and bytes above 0x7F need no string escapes and
// no length argument; {0x41, 0x00, 0x43} gives three bytes.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
  QByteArray result;
  for (uint8_t b : bytes) result.append(char(b));
  return result;
}

// Reads a 32-bit little-endian value at offset, so bytes 2C 01 00 00 give 300. The caller keeps
// offset + 4 within the block; the ASSERT on the descriptor's size does this below.
uint32_t LE32(const QByteArray& block, int offset) {
  const auto* p = reinterpret_cast<const uint8_t*>(block.constData()) + offset;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Fields go in FORMATETC order: format, target device, aspect, index, medium. The defaults ask for
// every index (-1) of the content aspect in a global block, which is the one request the object's
// enumerator lists.
FORMATETC Request(uint16_t format, int32_t lindex = -1, uint32_t tymed = TYMED_HGLOBAL,
                  uint32_t aspect = DVASPECT_CONTENT) {
  return FORMATETC{format, nullptr, aspect, lindex, tymed};
}

// A medium that holds a copy of bytes in a global block.
STGMEDIUM BlockMedium(const QByteArray& bytes) {
  // The block stays the caller's until SetData is told to release it. Tests that keep it free it
  // themselves.
  STGMEDIUM medium;
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = GlobalAllocCopy(bytes.constData(), size_t(bytes.size()));
  return medium;
}

// Each test gets a fresh fixture, so Stream starts empty and the registered format numbers are
// fetched for that test.
class DataObjectTest : public ::testing::Test {
protected:
  // A data object over the bytes of a document stream, taken from start on.
  ComPtr<TKorHDataObject> Make(const QByteArray& document, int64_t start, int32_t count, bool hexText = false,
                               bool swap = false, const QString& fileName = QStringLiteral("image.dat")) {
    // Cleared first because one test calls Make several times in a loop; without it each document
    // would be appended after the last one.
    Stream.Clear();
    Stream.Write(document.constData(), int32_t(document.size()));
    // hexText and swap choose the CF_TEXT rendering, and the file name feeds the virtual file's
    // name.
    return MakeComObject<TKorHDataObject>(&Stream, start, count, fileName, hexText, swap);
  }
  ComPtr<TKorHDataObject> Make(const QByteArray& bytes, bool hexText = false, bool swap = false) {
    return Make(bytes, 0, int32_t(bytes.size()), hexText, swap);
  }

  // What GetData renders for format, read back and released; fails the test on an error.
  static QByteArray Render(IDataObject& object, uint16_t format, int32_t lindex = -1) {
    // GetData must hand back a global block with no release object, so the block is the caller's
    // alone. It is read over its whole GlobalSize, which is why text renderings are compared with
    // their terminating NUL.
    STGMEDIUM medium;
    const HRESULT hr = object.GetData(Request(format, lindex), medium);
    EXPECT_EQ(hr, S_OK);
    // An error leaves nothing to read or release, so an empty array goes back after the EXPECT has
    // already failed the test.
    if (hr != S_OK) return {};
    EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
    EXPECT_EQ(medium.pUnkForRelease, nullptr);
    const auto* data = static_cast<const char*>(GlobalLock(medium.hGlobal));
    QByteArray block(data, qsizetype(GlobalSize(medium.hGlobal)));
    GlobalUnlock(medium.hGlobal);
    // Released only after the copy into block, because data points into the global block.
    ReleaseStgMedium(medium);
    return block;
  }

  const TKorHClipFormatIds& Ids = KorHClipFormats();
  TMemoryStream Stream;
};

}  // namespace

TEST(KorHClipFormats, TheEightNamesAreRegisteredInOrderWithOleInitialised) {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  const uint16_t numbers[] = {
      ids.Private,      ids.RegEditHexData,      ids.RichTextFormat,      ids.HtmlFormat,
      ids.FileContents, ids.FileGroupDescriptor, ids.PerformedDropEffect, ids.LogicalPerformedDropEffect};
  const char* names[] = {"TKorHexeditorEx Clipboard Format",
                         "RegEdit_HexData",
                         "Rich Text Format",
                         "HTML Format",
                         "FileContents",
                         "FileGroupDescriptor",
                         "Performed DropEffect",
                         "Logical Performed DropEffect"};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(KorHClipFormatNames[size_t(i)], names[i]);
    // Registering a name that is already registered returns its existing number, so equality shows
    // that KorHClipFormats registered exactly these names.
    EXPECT_EQ(numbers[i], RegisterClipboardFormatA(names[i])) << "registering again gives the same number";
    EXPECT_EQ(ClipboardFormatName(numbers[i]), QString::fromLatin1(names[i]));
    if (i > 0) {
      // Numbers must rise strictly from one name to the next, which holds when they were
      // registered one after another in the listed order.
      EXPECT_GT(numbers[i], numbers[i - 1]);
    }
  }
  // Fetching the ids leaves OLE initialised at least once.
  EXPECT_GE(OleInitializeCount(), 1);
}

TEST_F(DataObjectTest, RendersThePrivateBlockTextAndFileContents) {
  auto object = Make(Bytes({0x41, 0x42, 0x00, 0x43}));
  // Twelve header bytes come first: the magic KORB, a 16-bit version of 1, a further 16-bit field
  // of 1 and the 32-bit little-endian count 4. The four bytes follow unchanged with the zero kept,
  // 16 bytes in all.
  EXPECT_EQ(Render(*object, Ids.Private), QByteArray("KORB\x01\x00\x01\x00\x04\x00\x00\x00"
                                                     "AB\x00"
                                                     "C",
                                                     16));
  // Plain text stops at the first zero byte. Of 41 42 00 43 only AB is kept, then one terminating
  // NUL, giving three bytes.
  EXPECT_EQ(Render(*object, CF_TEXT), QByteArray("AB\0", 3));
  EXPECT_EQ(Render(*object, Ids.FileContents), Bytes({0x41, 0x42, 0x00, 0x43}));
  // FileContents offers a single file, so index 5 yields the same bytes as index -1 rather than an
  // error.
  EXPECT_EQ(Render(*object, Ids.FileContents, 5), Bytes({0x41, 0x42, 0x00, 0x43})) << "one file, any index";
  // The default document name image.dat loses its extension and gains .bin after the prefix.
  EXPECT_EQ(object->VirtualName(), QStringLiteral("Dump of image.bin"));
}

TEST_F(DataObjectTest, TextRenderings) {
  struct Case {
    QByteArray bytes;
    bool hexText;
    bool swap;
    QByteArray text;  // without the NUL
  };
  // Hex text is two uppercase digits per byte, with zeros kept. Swap exchanges the two digits of
  // each byte, so AB 0C becomes BAC0. Raw text ends at the first zero, so 00 41 gives nothing, and
  // swap leaves raw bytes as they are.
  const Case cases[] = {
      {Bytes({0x1F}), true, false, "1F"},
      {Bytes({0x1F}), true, true, "F1"},
      {Bytes({0x00, 0xAB, 0xCD, 0xEF, 0x09}), true, false, "00ABCDEF09"},
      {Bytes({0xAB, 0x0C}), true, true, "BAC0"},
      {Bytes({0x41, 0x00, 0x42}), true, false, "410042"},
      {Bytes({0x41, 0x42, 0x00, 0x43}), false, false, "AB"},
      {Bytes({0x00, 0x41}), false, false, ""},
      {Bytes({0x80, 0x01, 0xFF}), false, true, "\x80\x01\xFF"},  // no translation, no masking
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toHex().toStdString() + (c.hexText ? " hex" : " raw") + (c.swap ? " swapped" : ""));
    auto object = Make(c.bytes, c.hexText, c.swap);
    EXPECT_EQ(Render(*object, CF_TEXT), c.text + QByteArray(1, '\0'));
    // BlockSize reports the text plus its NUL. For 00 AB CD EF 09 that is ten digits and one NUL:
    // 11.
    EXPECT_EQ(object->BlockSize(CF_TEXT), size_t(c.text.size() + 1));
  }
}

TEST_F(DataObjectTest, FileGroupDescriptorLayout) {
  // The clock is read before the object is made and after rendering, which brackets whichever
  // moment the descriptor's time was taken.
  const uint64_t before = CurrentFileTime();
  // A 300-byte range from offset 10 of a 1000-byte document. The path has a dot in its directory
  // name, which must not count as the extension.
  auto object = Make(QByteArray(1000, 'x'), 10, 300, false, false, QStringLiteral("/data/dir.d/image.dat"));
  const QByteArray block = Render(*object, Ids.FileGroupDescriptor);
  const uint64_t after = CurrentFileTime();
  // 4 bytes for the item count plus one 332-byte descriptor: 336.
  ASSERT_EQ(block.size(), 336);
  EXPECT_EQ(LE32(block, 0), 1u);
  // The descriptor's flags field directly follows the item count.
  EXPECT_EQ(LE32(block, 4), 0x60u);
  EXPECT_EQ(block.mid(8, 52), QByteArray(52, '\0')) << "clsid, sizel, pointl, attributes, creation and access time";
  // The write time is a 64-bit value stored as a low half at 60 and a high half at 64.
  const uint64_t written = uint64_t(LE32(block, 60)) | uint64_t(LE32(block, 64)) << 32;
  EXPECT_GE(written, before);
  EXPECT_LE(written, after);
  EXPECT_EQ(LE32(block, 68), 0u);
  // The size is split the same way: high half 0 at 68, low half 300 at 72. It is the range's
  // count, not the document's 1000.
  EXPECT_EQ(LE32(block, 72), 300u);
  const QByteArray name = "Dump of image.bin";
  EXPECT_EQ(block.mid(76, name.size()), name);
  // The name field runs 260 bytes from offset 76 to the block's end. After the 17 name bytes, the
  // other 243 are zero.
  EXPECT_EQ(block.mid(76 + name.size()), QByteArray(260 - name.size(), '\0'));
}

TEST(VirtualFile, NameFromTheDocumentsFileName) {
  struct Case {
    QString fileName;
    QString name;
  };
  // Only the last dot of the last path part starts the extension. archive.tar.gz keeps .tar;
  // /a.dir/noext and Untitled have none and get .bin appended; .bashrc, whose only dot comes
  // first, is kept whole before .bin.
  const Case cases[] = {
      {"/home/user/image.dat", "Dump of image.bin"}, {"Untitled", "Dump of Untitled.bin"},
      {"archive.tar.gz", "Dump of archive.tar.bin"}, {"/etc/.bashrc", "Dump of .bashrc.bin"},
      {"/a.dir/noext", "Dump of noext.bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualFileName(c.fileName), c.name) << c.fileName.toStdString();

  // A 304-character file name gives a result cut to 255 characters. Its start survives, so the cut
  // falls at the end.
  const QString longName = VirtualFileName(QString(300, QLatin1Char('n')) + ".dat");
  EXPECT_EQ(longName.size(), 255);
  EXPECT_TRUE(longName.startsWith("Dump of nnn"));
}

TEST(VirtualFile, DescriptorNameIsAnsiAndEndsWithinItsField) {
  uint8_t block[FileGroupDescriptorSize];
  // é, à and € have CP1252 bytes; ✓ and the emoji do not. The emoji, though two UTF-16 units,
  // becomes a single '?'.
  WriteFileGroupDescriptor(QString::fromUtf8("Dump of d\u00E9j\u00E0 \u20AC\u2713\U0001F600.bin"), 1, 0, block);
  // The name is read as a NUL-terminated string from offset 76.
  const QByteArray name(reinterpret_cast<const char*>(block + 76));
  EXPECT_EQ(name, QByteArray("Dump of d\xE9j\xE0 \x80??.bin")) << "one '?' per character CP1252 lacks";

  // A 400-character name is cut to 259 bytes, which leaves the last byte of the 260-byte field,
  // block[335], as its terminator.
  WriteFileGroupDescriptor(QString(400, QLatin1Char('z')), 1, 0, block);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block + 76)).size(), 259);
  EXPECT_EQ(block[335], 0);
}

TEST_F(DataObjectTest, IsASnapshotOfItsRange) {
  const QByteArray document = "0123456789";
  // Written without Make so that the position can be set to 7 before construction.
  Stream.Write(document.constData(), 10);
  Stream.SetPosition(7);
  // The object covers bytes 2 to 6, "23456".
  ComPtr<IDataObject> object = MakeComObject<TKorHDataObject>(&Stream, 2, 5, QStringLiteral("f.bin"), false, false);
  EXPECT_EQ(Stream.Position(), 7) << "the document's position is kept";

  // Changing byte 3 and emptying the stream after construction leave the rendering as it was,
  // because the object holds its own copy of the range.
  Stream.Memory()[3] = '!';
  Stream.Clear();
  EXPECT_EQ(Render(*object, Ids.FileContents), QByteArray("23456"));
  // mid(12) skips the private block's 12-byte header.
  EXPECT_EQ(Render(*object, Ids.Private).mid(12), QByteArray("23456"));
}

TEST_F(DataObjectTest, NothingToCopyGivesAnEmptyObject) {
  struct Case {
    TStream* stream;
    int32_t count;
  };
  Stream.Write("abc", 3);
  // No stream, a zero count and a negative count each make an object with no bytes instead of
  // failing.
  for (const Case& c : {Case{nullptr, 3}, Case{&Stream, 0}, Case{&Stream, -5}}) {
    auto object = MakeComObject<TKorHDataObject>(c.stream, 0, c.count, QStringLiteral("a.dat"), true, false);
    EXPECT_EQ(object->Count(), 0);
    EXPECT_EQ(object->Bytes(), nullptr);
    EXPECT_TRUE(object->VirtualName().isEmpty());
    // Even with nothing copied, each format renders: a header with count 0, a text of one NUL, and
    // a zero-byte file.
    EXPECT_EQ(Render(*object, Ids.Private), QByteArray("KORB\x01\x00\x01\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(Render(*object, CF_TEXT), QByteArray(1, '\0'));
    EXPECT_EQ(Render(*object, Ids.FileContents), QByteArray());
  }
}

TEST_F(DataObjectTest, AShortReadMakesNoObject) {
  Stream.Write("abcdef", 6);
  Stream.SetPosition(1);
  // Bytes 4 to 8 are asked for but the stream holds only six, so construction throws EReadError
  // and no object exists.
  EXPECT_THROW(TKorHDataObject(&Stream, 4, 5, QStringLiteral("a"), false, false), EReadError);
  // The stream's position is put back even when the read falls short.
  EXPECT_EQ(Stream.Position(), 1);
}

TEST_F(DataObjectTest, QueryGetDataAcceptsOnlyOfferedFormatsAspectsMediaAndIndices) {
  auto object = Make(QByteArray("data"));
  struct Case {
    const char* what;
    FORMATETC format;
    HRESULT expected;
  };
  // The cases fix the order of the checks. The aspect comes before the medium (an icon in a stream
  // gives DV_E_DVASPECT), the medium before the index (a stream with index 7 gives DV_E_TYMED),
  // and the index before the format (an unoffered format with index 7 gives DV_E_LINDEX). A medium
  // mask passes when it includes TYMED_HGLOBAL.
  const Case cases[] = {
      {"unicode text", Request(CF_UNICODETEXT), DV_E_FORMATETC},
      {"registry hex data", Request(Ids.RegEditHexData), DV_E_FORMATETC},
      {"drop effect", Request(Ids.PerformedDropEffect), DV_E_FORMATETC},
      {"stream only", Request(CF_TEXT, -1, TYMED_ISTREAM), DV_E_TYMED},
      {"no medium", Request(CF_TEXT, -1, TYMED_NULL), DV_E_TYMED},
      {"stream or block", Request(CF_TEXT, -1, TYMED_ISTREAM | TYMED_HGLOBAL), S_OK},
      {"icon", Request(CF_TEXT, -1, TYMED_HGLOBAL, DVASPECT_ICON), DV_E_DVASPECT},
      {"icon in a stream", Request(CF_TEXT, -1, TYMED_ISTREAM, DVASPECT_ICON), DV_E_DVASPECT},
      {"stream with index 7", Request(CF_TEXT, 7, TYMED_ISTREAM), DV_E_TYMED},
      {"unoffered format, index 7", Request(CF_UNICODETEXT, 7), DV_E_LINDEX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(object->QueryGetData(c.format), c.expected);
    STGMEDIUM medium;
    // Starting from a stream medium shows that GetData empties the medium on failure, so
    // ReleaseStgMedium afterwards frees only what was rendered.
    medium.tymed = TYMED_ISTREAM;  // GetData clears it before anything else
    EXPECT_EQ(object->GetData(c.format, medium), c.expected);
    if (c.expected != S_OK) {
      EXPECT_EQ(medium.tymed, TYMED_NULL);
      EXPECT_EQ(medium.hGlobal, nullptr);
    }
    ReleaseStgMedium(medium);
  }

  const uint16_t offered[] = {Ids.Private, CF_TEXT, Ids.FileGroupDescriptor, Ids.FileContents};
  for (uint16_t f : offered) {
    SCOPED_TRACE(f);
    EXPECT_EQ(object->QueryGetData(Request(f, -1)), S_OK);
    EXPECT_EQ(object->QueryGetData(Request(f, 0)), S_OK);
    // Indices -1 and 0 pass for each offered format. Any other index passes only for FileContents,
    // with its single file.
    EXPECT_EQ(object->QueryGetData(Request(f, 7)), f == Ids.FileContents ? S_OK : DV_E_LINDEX);
  }
}

TEST_F(DataObjectTest, TheOtherDataObjectMethods) {
  auto object = Make(QByteArray("data"));
  STGMEDIUM medium;
  // Rendering into a caller's medium is not offered for any format.
  EXPECT_EQ(object->GetDataHere(Request(CF_TEXT), medium), DV_E_FORMATETC);

  FORMATETC in = Request(CF_TEXT, 0);
  // A non-null target device, so the test can see GetCanonicalFormatEtc clear it in out.
  in.ptd = reinterpret_cast<DVTARGETDEVICE*>(&in);
  FORMATETC out;
  // The request comes back with the device cleared and the format and index as given.
  EXPECT_EQ(object->GetCanonicalFormatEtc(in, out), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(out.ptd, nullptr);
  EXPECT_EQ(out.cfFormat, CF_TEXT);
  EXPECT_EQ(out.lindex, 0);

  uint32_t connection = 0;
  EXPECT_EQ(object->DAdvise(Request(CF_TEXT), 0, nullptr, connection), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(object->DUnadvise(1), OLE_E_ADVISENOTSUPPORTED);
  ComPtr<IEnumSTATDATA> advises;
  EXPECT_EQ(object->EnumDAdvise(advises), OLE_E_ADVISENOTSUPPORTED);
  // A refusal leaves the out pointer empty.
  EXPECT_FALSE(advises);

  ComPtr<IEnumFORMATETC> formats;
  EXPECT_EQ(object->EnumFormatEtc(DATADIR_SET, formats), E_NOTIMPL);
  EXPECT_FALSE(formats);
  EXPECT_EQ(object->EnumFormatEtc(DATADIR_GET, formats), S_OK);
  ASSERT_TRUE(formats);

  void* asDataObject = nullptr;
  ASSERT_EQ(object->QueryInterface(IDataObject::Iid, &asDataObject), S_OK);
  // QueryInterface adds a reference, and the Release through the interface pointer takes it away
  // again.
  EXPECT_EQ(object->RefCount(), 2u);
  static_cast<IDataObject*>(asDataObject)->Release();
  EXPECT_EQ(object->RefCount(), 1u);
}

TEST_F(DataObjectTest, SetDataTakesThePerformedEffectUnderEitherName) {
  auto object = Make(QByteArray("data"));
  EXPECT_FALSE(object->PerformedEffectSet());

  // The effect is the first four bytes of the block, little-endian.
  STGMEDIUM medium = BlockMedium(Bytes({DROPEFFECT_MOVE, 0, 0, 0}));
  HGLOBAL block = medium.hGlobal;
  EXPECT_EQ(object->SetData(Request(Ids.PerformedDropEffect), medium, true), S_OK);
  EXPECT_TRUE(object->PerformedEffectSet());
  EXPECT_EQ(object->PerformedEffect(), DROPEFFECT_MOVE);
  // With release true, SetData frees the block and clears the caller's handle; GlobalSize of the
  // freed block reads 0 here.
  EXPECT_EQ(GlobalSize(block), 0u) << "released";
  EXPECT_EQ(medium.hGlobal, nullptr);

  // The logical name works the same way, and a fifth byte beyond the 32-bit effect is ignored.
  medium = BlockMedium(Bytes({DROPEFFECT_COPY, 0, 0, 0, 0xEE}));
  EXPECT_EQ(object->SetData(Request(Ids.LogicalPerformedDropEffect), medium, false), S_OK);
  EXPECT_EQ(object->PerformedEffect(), DROPEFFECT_COPY);
  EXPECT_EQ(GlobalSize(medium.hGlobal), 5u) << "not released: still the caller's";
  ReleaseStgMedium(medium);
}

TEST_F(DataObjectTest, SetDataRefusesOtherFormatsMediaAndShortBlocks) {
  auto object = Make(QByteArray("data"));
  struct Case {
    const char* what;
    uint16_t format;
    uint32_t tymed;
    QByteArray block;
    HRESULT expected;
  };
  // Only the two drop-effect formats in a global block are taken. Any other format or medium gives
  // E_NOTIMPL, and a block shorter than four bytes, empty included, gives DV_E_STGMEDIUM.
  const Case cases[] = {
      {"text", CF_TEXT, TYMED_HGLOBAL, Bytes({2, 0, 0, 0}), E_NOTIMPL},
      {"private format", Ids.Private, TYMED_HGLOBAL, Bytes({2, 0, 0, 0}), E_NOTIMPL},
      {"effect not in a block", Ids.PerformedDropEffect, TYMED_ISTREAM, Bytes({2, 0, 0, 0}), E_NOTIMPL},
      {"block too short", Ids.PerformedDropEffect, TYMED_HGLOBAL, Bytes({2, 0}), DV_E_STGMEDIUM},
      {"empty block", Ids.LogicalPerformedDropEffect, TYMED_HGLOBAL, QByteArray(), DV_E_STGMEDIUM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    STGMEDIUM medium = BlockMedium(c.block);
    HGLOBAL block = medium.hGlobal;
    medium.tymed = c.tymed;
    // A stream medium carries no block, so the test keeps the handle and frees it itself.
    if (c.tymed != TYMED_HGLOBAL) medium.hGlobal = nullptr;  // that medium carries no block
    EXPECT_EQ(object->SetData(Request(c.format), medium, true), c.expected);
    // With release true the medium is emptied whatever the answer.
    EXPECT_EQ(medium.tymed, TYMED_NULL) << "released even when refused";
    if (c.tymed != TYMED_HGLOBAL) GlobalFree(block);
    // A refused call never records an effect.
    EXPECT_FALSE(object->PerformedEffectSet());
  }
  STGMEDIUM invalid;
  invalid.tymed = TYMED_HGLOBAL;
  // A global medium that was given no block is refused in the same way as a short one.
  EXPECT_EQ(object->SetData(Request(Ids.PerformedDropEffect), invalid, false), DV_E_STGMEDIUM);
}

TEST_F(DataObjectTest, EnumeratorListsTheFourFormatsInOrder) {
  auto object = Make(QByteArray("data"));
  ComPtr<IEnumFORMATETC> formats;
  ASSERT_EQ(object->EnumFormatEtc(DATADIR_GET, formats), S_OK);

  FORMATETC entries[10];
  // Started at 99 so that a count left unwritten would show.
  uint32_t fetched = 99;
  // Asking for ten when four remain returns S_FALSE together with the four.
  EXPECT_EQ(formats->Next(10, entries, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 4u);
  const uint16_t expected[] = {Ids.Private, CF_TEXT, Ids.FileGroupDescriptor, Ids.FileContents};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].cfFormat, expected[i]);
    EXPECT_EQ(entries[i].ptd, nullptr);
    EXPECT_EQ(entries[i].dwAspect, DVASPECT_CONTENT);
    EXPECT_EQ(entries[i].lindex, -1);
    EXPECT_EQ(entries[i].tymed, TYMED_HGLOBAL);
    EXPECT_EQ(object->QueryGetData(entries[i]), S_OK) << "every listed entry is renderable";
  }
  // At the end, Next returns S_FALSE and fetches nothing.
  EXPECT_EQ(formats->Next(1, entries, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  EXPECT_EQ(formats->Reset(), S_OK);
  // A null fetched count is allowed when one entry is asked for.
  EXPECT_EQ(formats->Next(1, entries, nullptr), S_OK);
  EXPECT_EQ(entries[0].cfFormat, Ids.Private);
  // Three more exactly empty the list. That is S_OK because everything asked for was given.
  EXPECT_EQ(formats->Next(3, entries, &fetched), S_OK);
  EXPECT_EQ(fetched, 3u);
  // Asking for no entries succeeds.
  EXPECT_EQ(formats->Next(0, nullptr, &fetched), S_OK);
}

TEST(KorHEnumFormatETC, SkipAndClone) {
  ComPtr<TKorHEnumFormatETC> formats = MakeComObject<TKorHEnumFormatETC>();
  // Skipping 5 of the four entries is refused whole, so the cursor does not move to the end.
  EXPECT_EQ(formats->Skip(5), S_FALSE);
  EXPECT_EQ(formats->Cursor(), 0u) << "a refused skip leaves the cursor";
  // Skipping exactly to the end is allowed, and Next then finds nothing.
  EXPECT_EQ(formats->Skip(4), S_OK);
  FORMATETC entry;
  uint32_t fetched = 9;
  EXPECT_EQ(formats->Next(1, &entry, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(formats->Skip(0), S_OK);

  formats->Reset();
  EXPECT_EQ(formats->Skip(2), S_OK);
  ComPtr<IEnumFORMATETC> clone;
  // The clone starts at the original's cursor, 2, so it yields the last two formats.
  ASSERT_EQ(formats->Clone(clone), S_OK);
  FORMATETC fromClone[4];
  EXPECT_EQ(clone->Next(4, fromClone, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(fromClone[0].cfFormat, KorHClipFormats().FileGroupDescriptor);
  EXPECT_EQ(fromClone[1].cfFormat, KorHClipFormats().FileContents);
  // Reading from the clone does not move the original, which still yields the third format next.
  EXPECT_EQ(formats->Cursor(), 2u) << "the clone moves on its own";
  EXPECT_EQ(formats->Next(1, &entry, nullptr), S_OK);
  EXPECT_EQ(entry.cfFormat, KorHClipFormats().FileGroupDescriptor);
}

TEST(PrivateBlock, ReadsBackWhatItWrites) {
  const QByteArray bytes = Bytes({0x00, 0xFF, 0x4B, 0x00});
  // 12 header bytes plus 4 data bytes.
  std::vector<uint8_t> block(PrivateBlockSize(4));
  ASSERT_EQ(block.size(), 16u);
  WritePrivateBlock(reinterpret_cast<const uint8_t*>(bytes.constData()), 4, block.data());
  // PrivateBlockBytes returns the counted bytes, or nothing when the block does not parse.
  auto read = PrivateBlockBytes(block.data(), block.size());
  ASSERT_TRUE(read);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(read->data()), qsizetype(read->size())), bytes);

  // A block that is longer than its count (as global blocks may be) carries the counted bytes.
  block.resize(40, 0xAA);
  // Bytes after the counted ones are ignored; the count, 4, sets the length.
  read = PrivateBlockBytes(block.data(), block.size());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 4u);
}

TEST(PrivateBlock, MalformedBlocksAreRefused) {
  const QByteArray good("KORB\x01\x00\x01\x00\x03\x00\x00\x00xyz", 15);
  struct Case {
    const char* what;
    QByteArray block;
    bool accepted;
    int count;
  };
  // A block is accepted only with the magic, version 1, a 12-byte header and at least count bytes
  // after it. 11 bytes lack the header, 14 lack the third data byte, and 0x7FFFFFFF and -2 (FE FF
  // FF FF as a signed count) both fail. A count of 0 is accepted.
  const Case cases[] = {
      {"whole", good, true, 3},
      {"no bytes", QByteArray("KORB\x01\x00\x01\x00\x00\x00\x00\x00", 12), true, 0},
      {"empty", QByteArray(), false, 0},
      {"header cut short", good.left(11), false, 0},
      {"bytes cut short", good.left(14), false, 0},
      {"wrong magic", QByteArray("KORA") + good.mid(4), false, 0},
      {"wrong version", good.left(4) + QByteArray("\x02\x00\x01\x00", 4) + good.mid(8), false, 0},
      {"count beyond the block", good.left(8) + QByteArray("\xFF\xFF\xFF\x7F", 4) + good.mid(12), false, 0},
      {"negative count", good.left(8) + QByteArray("\xFE\xFF\xFF\xFF", 4) + good.mid(12), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = PrivateBlockBytes(c.block.constData(), size_t(c.block.size()));
    ASSERT_EQ(read.has_value(), c.accepted);
    if (read) {
      EXPECT_EQ(read->size(), size_t(c.count));
    }
  }
  // A null pointer is refused even with a size given.
  EXPECT_FALSE(PrivateBlockBytes(nullptr, 100));
}

TEST(DataObjectMemory, AFailedAllocationGivesOutOfMemoryAndAnEmptyMedium) {
  // Room for the document and its snapshot, but not, next to the snapshot, for the hex text
  // that needs twice its size.
  constexpr int64_t count = 64 << 20;
  // Each failing step returns its own code, so the one EXPECT below tells where it stopped: 5 or 6
  // when the limit could not be set, 1 or 2 for the text rendering, 4 for the file contents.
  const int result = test::RunWithMemoryLimit(int64_t(16) << 30, [] {
    const int64_t inUse = test::AddressSpaceInUse();
    if (inUse <= 0) return 5;
    // The cap is the space in use plus 2.5 × 64 MiB, that is 160 MiB. This holds the 64 MiB stream
    // and the 64 MiB snapshot together. Once the stream is freed, about 96 MiB remain: less than
    // the 128 MiB hex text, but enough for a 64 MiB copy of the file contents.
    const rlimit lim{rlim_t(inUse + count * 5 / 2), rlim_t(inUse + count * 5 / 2)};
    if (setrlimit(RLIMIT_AS, &lim) != 0) return 6;
    ComPtr<TKorHDataObject> object;
    {
      TMemoryStream stream;
      stream.SetSize(count);
      // The stream lives only in this block, so afterwards only the object's snapshot is held.
      object = MakeComObject<TKorHDataObject>(&stream, 0, int32_t(count), QStringLiteral("big"), true, false);
    }
    STGMEDIUM medium;
    // Set to a stream so that a medium left unchanged on failure would show.
    medium.tymed = TYMED_ISTREAM;
    if (object->GetData(Request(CF_TEXT), medium) != E_OUTOFMEMORY) return 1;
    if (medium.tymed != TYMED_NULL || medium.hGlobal != nullptr) return 2;
    // What the memory still allows is rendered.
    if (object->GetData(Request(KorHClipFormats().FileContents), medium) != S_OK) return 4;
    ReleaseStgMedium(medium);
    return 0;
  });
  EXPECT_EQ(result, 0);
}
