// The MIME mapping of the clipboard formats: our data objects offered as QMimeData, other
// programs' QMimeData seen as data objects, and the OLE clipboard on QClipboard.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <memory>
#include <utility>
#include <vector>

#include "OleTestSupport.h"
#include "platform/CodePages.h"
#include "platform/Ole.h"
#include "platform/OleClipboard.h"
#include "platform/OleMimeData.h"
#include "platform/OleMimePayloads.h"

using namespace vexa;
using vexa::test::BlockObject;

namespace {

// Builds a block from byte values, so that zeros and bytes above 0x7F can be written inline
// without string-literal escapes.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
  QByteArray result;
  for (uint8_t b : bytes) result.append(char(b));
  return result;
}

// Narrows the registered number to the 16 bits a FORMATETC carries; registered numbers lie in
// 0xC000..0xFFFF, so nothing is lost.
uint16_t Registered(const char* name) { return uint16_t(RegisterClipboardFormatA(name)); }

// A one-entry file group descriptor: the count 1 in the first byte and the ANSI name at the name
// offset, with the rest left zero so that the name ends at a zero.
QByteArray DescriptorBlock(const QByteArray& ansiName) {
  QByteArray block(int(FileGroupDescriptorSize), '\0');
  block[0] = 1;
  block.replace(int(FileDescriptorNameOffset), ansiName.size(), ansiName);
  return block;
}

// The formats a data object enumerates, in order.
std::vector<uint16_t> Formats(IDataObject& object) {
  std::vector<uint16_t> formats;
  ComPtr<IEnumFORMATETC> e;
  // A failed enumeration yields an empty list, so callers can compare it directly against an
  // expected vector.
  if (FAILED(object.EnumFormatEtc(DATADIR_GET, e))) return formats;
  FORMATETC entry;
  while (e->Next(1, &entry, nullptr) == S_OK) formats.push_back(entry.cfFormat);
  return formats;
}

// The block GetData renders for format ("<failed>" when it fails), and the medium's tymed.
QByteArray Block(IDataObject& object, uint16_t format, uint32_t tymed = TYMED_HGLOBAL, uint32_t* gotTymed = nullptr) {
  STGMEDIUM medium;
  // A fixed "<failed>" value stands for any failed GetData, so a single EXPECT_EQ covers both the
  // failure and the content check.
  if (FAILED(object.GetData(FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed}, medium))) return "<failed>";
  if (gotTymed) *gotTymed = medium.tymed;
  // Copies the whole GlobalSize of the block, so terminating zeros and any padding the object
  // renders are part of the compared bytes.
  const QByteArray block(static_cast<const char*>(GlobalLock(medium.hGlobal)), qsizetype(GlobalSize(medium.hGlobal)));
  GlobalUnlock(medium.hGlobal);
  // Releasing the medium frees the block, so the copy above must be taken first.
  ReleaseStgMedium(medium);
  return block;
}

// Encodes the picture as PNG in memory, giving the exact bytes a program would offer under
// image/png.
QByteArray PngOf(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Red in the top-left pixel and blue in the bottom-right pixel, so a round trip that flips rows or
// columns shows up as wrong pixel colours.
QImage TestImage() {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setPixel(0, 0, qRgb(255, 0, 0));
  image.setPixel(2, 1, qRgb(0, 0, 255));
  return image;
}

}  // namespace

// ---- going out ------------------------------------------------------------------------------

TEST(OleMimeOffer, EachFormatGoesOutUnderItsMimeTypeRenderedOnRequest) {
  // The private format is tied to its own MIME type before the adapter is made, so it goes out
  // under that type instead of the generic windows-mime form.
  const uint16_t own = Registered("Offer Test Private Format");
  RegisterClipboardFormatMimeType(own, QStringLiteral("application/x-offer-test"));
  const uint16_t other = Registered("Offer Test Other Format");
  bool destroyed = false;
  auto object = BlockObject({
      {own, Bytes({1, 0, 2})},
      {CF_TEXT, QByteArray("AB\0CD\0", 6)},
      {Registered(CFSTR_FILEDESCRIPTOR), DescriptorBlock("Dump of caf\xe9.bin")},
      {Registered(CFSTR_FILECONTENTS), Bytes({0, 0xFF, 0})},
      {other, "x"},
      {CF_DIB, "not offered"},
  });
  object->Destroyed = &destroyed;
  auto mime = std::make_unique<TDataObjectMimeData>(object.Get());
  test::TBlockDataObject* raw = object.Get();
  // After this only the adapter holds a reference; raw is kept just to read the rendering counter.
  object = nullptr;  // the adapter keeps the object alive

  // The expected order is the object's own format order: CF_DIB has no entry and the unmapped
  // registered format goes out by its Windows name.
  EXPECT_EQ(mime->formats(), QStringList({"application/x-offer-test", "text/plain",
                                          "application/x-kde-suggestedfilename", "application/octet-stream",
                                          "application/x-qt-windows-mime;value=\"Offer Test Other Format\""}));
  // Listing the formats must not call GetData; the data is rendered only when data() asks for it.
  EXPECT_EQ(raw->Renderings, 0) << "nothing is rendered before a program asks";
  EXPECT_EQ(mime->data("application/x-offer-test"), Bytes({1, 0, 2}));
  // The block holds "AB\0CD\0", and everything from the first zero on is dropped.
  EXPECT_EQ(mime->data("text/plain"), "AB") << "the text ends at its terminating zero";
  EXPECT_EQ(mime->text(), "AB");
  // The descriptor's name byte 0xE9 is read as ANSI and handed on as UTF-8.
  EXPECT_EQ(mime->data("application/x-kde-suggestedfilename"), QString::fromUtf8("Dump of café.bin").toUtf8());
  EXPECT_EQ(mime->data("application/octet-stream"), Bytes({0, 0xFF, 0}));
  // Only the plain text/plain type is offered, so a charset-qualified request finds nothing.
  EXPECT_TRUE(mime->data("text/plain;charset=utf-8").isNull());
  EXPECT_FALSE(mime->hasFormat("image/bmp"));

  // The snapshot carries the same formats but still leaves the object alive, as the next check
  // shows.
  std::unique_ptr<QMimeData> rendered = mime->Rendered();
  EXPECT_EQ(rendered->formats(), mime->formats());
  EXPECT_EQ(rendered->data("application/octet-stream"), Bytes({0, 0xFF, 0}));
  EXPECT_FALSE(destroyed);
  // Deleting the adapter drops the last reference, which runs the object's destructor and sets the
  // flag.
  mime.reset();
  EXPECT_TRUE(destroyed) << "the adapter releases the object when Qt deletes it";
}

// ---- coming in ------------------------------------------------------------------------------

TEST(OleMimeAccept, TextBecomesTheFourFormatsOfAWindowsTextCopy) {
  QMimeData data;
  // One character each of one, two, three and four UTF-8 bytes, so every conversion below meets
  // each width and a character outside the 16-bit range.
  data.setData("text/plain", QString::fromUtf8("h\xc3\xa9\xe2\x94\x80\xe2\x82\xac\xf0\x9f\x98\x80").toUtf8());  // hé─€😀
  auto object = MakeComObject<TMimeDataObject>(&data);
  // The four formats come in this order, Unicode first, and the locale tells a reader how to read
  // the narrow forms.
  EXPECT_EQ(Formats(*object), (std::vector<uint16_t>{CF_UNICODETEXT, CF_LOCALE, CF_TEXT, CF_OEMTEXT}));
  // The narrow text is not converted to ANSI: it is the UTF-8 payload followed by a single zero.
  EXPECT_EQ(Block(*object, CF_TEXT), data.data("text/plain") + QByteArray(1, '\0')) << "the UTF-8 bytes as they are";
  // UTF-16 little-endian, the four-byte character written as a surrogate pair, and a two-byte zero
  // at the end.
  EXPECT_EQ(Block(*object, CF_UNICODETEXT),
            Bytes({'h', 0, 0xE9, 0, 0x00, 0x25, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
  // One byte per character, with '?' for each of the last two characters, then a single zero.
  EXPECT_EQ(Block(*object, CF_OEMTEXT), Bytes({'h', 0x82, 0xC4, '?', '?', 0}));
  const uint32_t lcid = GetUserDefaultLCID();
  // The locale block is four bytes with the identifier's low two bytes first and zeros above them.
  EXPECT_EQ(Block(*object, CF_LOCALE), Bytes({uint8_t(lcid), uint8_t(lcid >> 8), 0, 0}));
  EXPECT_EQ(lcid & 0x3FF, lcid & 0xFF) << "a primary language with the default sublanguage";
}

TEST(OleMimeAccept, MarkupFormatsAreZeroTerminatedUtf8) {
  const uint16_t html = Registered(CFSTR_HTMLFORMAT), rtf = Registered(CFSTR_RTF);
  struct Case {
    const char* name;
    QString mimeType;
    QByteArray payload;
    uint16_t format;
    QByteArray block;
  };
  // Each case offers one MIME type and expects exactly one format whose block is UTF-8 with one
  // zero appended.
  const Case cases[] = {
      {"UTF-8 html", "text/html", "<b>x</b>", html, QByteArray("<b>x</b>\0", 9)},
      {"UTF-16 html with byte order mark", "text/html", Bytes({0xFF, 0xFE, '<', 0, 'b', 0, '>', 0, 0, 0}), html,
       QByteArray("<b>\0", 4)},
      {"UTF-16 html, big-endian, without mark", "text/html", Bytes({0, '<', 0, 'i', 0, '>'}), html,
       QByteArray("<i>\0", 4)},
      {"rtf", "text/rtf", "{\\rtf1 x}", rtf, QByteArray("{\\rtf1 x}\0", 10)},
      {"rtf as application/rtf", "application/rtf", "{\\rtf1}", rtf, QByteArray("{\\rtf1}\0", 8)},
  };
  for (const Case& c : cases) {
    QMimeData data;
    data.setData(c.mimeType, c.payload);
    auto object = MakeComObject<TMimeDataObject>(&data);
    EXPECT_EQ(Formats(*object), std::vector<uint16_t>{c.format}) << c.name;
    EXPECT_EQ(Block(*object, c.format), c.block) << c.name;
  }
}

TEST(OleMimeAccept, LocalFilesOfAUriListBecomeAFileList) {
  // Only the two local file URLs may survive: the comment line, the http URL and the file URL on
  // another host are all skipped.
  const QByteArray list =
      "# a comment\r\n"
      "http://example.com/page\r\n"
      "file:///tmp/a%20b\r\n"
      "file://localhost/tmp/caf%E9\r\n"
      "file://otherhost/tmp/remote\r\n";
  QMimeData data;
  data.setData("text/uri-list", list);
  // With text/plain offered alongside, CF_HDROP has to be found within a longer list of formats
  // instead of as the only entry.
  data.setData("text/plain", "/tmp/a b");
  auto object = MakeComObject<TMimeDataObject>(&data);
  const std::vector<uint16_t> formats = Formats(*object);
  ASSERT_FALSE(formats.empty());
  EXPECT_NE(std::find(formats.begin(), formats.end(), CF_HDROP), formats.end());
  STGMEDIUM medium;
  ASSERT_EQ(object->GetData(FORMATETC{CF_HDROP}, medium), S_OK);
  // Index 0xFFFFFFFF asks for the number of names instead of copying one.
  ASSERT_EQ(DragQueryFileA(medium.hGlobal, 0xFFFFFFFF, nullptr, 0), 2u);
  char name[64];
  DragQueryFileA(medium.hGlobal, 0, name, sizeof name);
  // The %20 escape is decoded to a space.
  EXPECT_STREQ(name, "/tmp/a b");
  DragQueryFileA(medium.hGlobal, 1, name, sizeof name);
  // %E9 becomes the single byte 0xE9, and localhost counts as the local machine.
  EXPECT_STREQ(name, "/tmp/caf\xe9") << "the bytes of the name, not its UTF-8 reading";
  ReleaseStgMedium(medium);

  // Nautilus's own list: a verb line, then the URLs.
  QMimeData gnome;
  // The first line names the action and is skipped; the lines after it are the URLs.
  gnome.setData("x-special/gnome-copied-files", "copy\nfile:///etc/hostname");
  EXPECT_EQ(MakeComObject<TMimeDataObject>(&gnome)->Files(), std::vector<QByteArray>{"/etc/hostname"});

  // A list without a local file is no file list: the text is what can be pasted.
  QMimeData links;
  links.setData("text/uri-list", "https://example.com/\r\n");
  links.setData("text/plain", "https://example.com/");
  const std::vector<uint16_t> linkFormats = Formats(*MakeComObject<TMimeDataObject>(&links));
  EXPECT_EQ(std::find(linkFormats.begin(), linkFormats.end(), CF_HDROP), linkFormats.end());
  // Without a local file no CF_HDROP is offered, yet the text formats still are.
  EXPECT_NE(std::find(linkFormats.begin(), linkFormats.end(), CF_TEXT), linkFormats.end());
}

TEST(OleMimeAccept, ImagesBecomeABitmapAndADeviceIndependentBitmap) {
  const QByteArray png = PngOf(TestImage());
  QMimeData data;
  data.setData("image/png", png);
  auto object = MakeComObject<TMimeDataObject>(&data);
  // A PNG is offered as exactly these two formats, CF_BITMAP ahead of CF_DIB.
  EXPECT_EQ(Formats(*object), (std::vector<uint16_t>{CF_BITMAP, CF_DIB}));
  uint32_t tymed = 0;
  // The GDI medium of CF_BITMAP carries the PNG bytes unchanged, which is why Block can read it
  // like a global block.
  EXPECT_EQ(Block(*object, CF_BITMAP, TYMED_GDI, &tymed), png) << "the picture as offered";
  EXPECT_EQ(tymed, TYMED_GDI);
  // CF_BITMAP is refused on the HGLOBAL medium, so only TYMED_GDI reaches it.
  EXPECT_EQ(Block(*object, CF_BITMAP, TYMED_HGLOBAL), "<failed>") << "a bitmap comes only as a GDI object";
  const QByteArray dib = Block(*object, CF_DIB);
  ASSERT_GE(dib.size(), 40);
  // A DIB is an info header, whose first field is its own size of 40, followed by the pixels, with
  // no file header.
  EXPECT_EQ(uint8_t(dib[0]), 40) << "the block starts with the bitmap's info header";
  // With a complete file header (size, and the bits right behind the 40-byte info header of
  // a picture without palette) the block reads back as the same picture.
  QByteArray file = "BM";
  // A 14-byte BMP file header after "BM": total file size, four reserved zero bytes, and the pixel
  // offset 54 = 14 + 40, which holds because there is no palette.
  for (uint32_t v : {uint32_t(14 + dib.size()), 0u, 54u})
    for (int i = 0; i < 4; ++i) file.append(char(uint8_t(v >> (8 * i))));
  const QImage back = QImage::fromData(file + dib, "BMP");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(back.pixel(2, 1), qRgb(0, 0, 255));

  // TIFF also travels as itself; an undecodable picture renders no bitmap.
  QMimeData tiff;
  // Not a real TIFF; it shows that the bytes are passed through without being decoded.
  tiff.setData("image/tiff", "II*\0not really");
  auto tiffObject = MakeComObject<TMimeDataObject>(&tiff);
  const std::vector<uint16_t> tiffFormats = Formats(*tiffObject);
  EXPECT_NE(std::find(tiffFormats.begin(), tiffFormats.end(), CF_TIFF), tiffFormats.end());
  EXPECT_EQ(Block(*tiffObject, CF_TIFF), QByteArray("II*\0not really"));

  QMimeData broken;
  broken.setData("image/png", "garbage");
  auto brokenObject = MakeComObject<TMimeDataObject>(&broken);
  // The DIB must be decoded from the PNG, so undecodable data makes GetData fail instead of
  // returning an empty block.
  EXPECT_EQ(Block(*brokenObject, CF_DIB), "<failed>");

  // A program in this process hands Qt a QImage: the bitmap is its PNG.
  QMimeData qtImage;
  // setImageData stores a QImage, not image/png bytes, so the adapter has to encode a PNG itself.
  qtImage.setImageData(TestImage());
  auto qtObject = MakeComObject<TMimeDataObject>(&qtImage);
  // Decoding the returned bytes and checking the blue pixel confirms they are a PNG of the same
  // picture.
  EXPECT_EQ(QImage::fromData(Block(*qtObject, CF_BITMAP, TYMED_GDI)).pixel(2, 1), qRgb(0, 0, 255));
}

TEST(OleMimeAccept, SoundsMetafilesAndRegisteredFormats) {
  // This name has no MIME type of its own, so it can only be reached through the x-qt-windows-mime
  // form.
  const uint16_t regEdit = Registered("RegEdit_HexData");
  const uint16_t own = Registered("Accept Test Private Format");
  RegisterClipboardFormatMimeType(own, QStringLiteral("application/x-accept-test"));
  // A placeable metafile: key, handle, box 0,0 .. 1440,720, 1440 units per inch, then bits.
  const QByteArray placeable = Bytes(
      {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xA0, 0x05, 0xD0, 0x02, 0xA0, 0x05, 0, 0, 0, 0, 0, 0, 'W', 'M', 'F'});
  struct Case {
    const char* name;
    QString mimeType;
    QByteArray payload;
    uint16_t format;
    uint32_t tymed;
    QByteArray block;
  };
  // Each case names the one format and medium expected, and the tymed that GetData reports must
  // match.
  const Case cases[] = {
      {"wave", "audio/x-wav", "RIFF....WAVE", CF_WAVE, TYMED_HGLOBAL, "RIFF....WAVE"},
      {"enhanced metafile", "image/x-emf", Bytes({1, 0, 0, 0, 'E'}), CF_ENHMETAFILE, TYMED_ENHMF,
       Bytes({1, 0, 0, 0, 'E'})},
      {"metafile with placeable header", "image/x-wmf", placeable, CF_METAFILEPICT, TYMED_MFPICT,
       Bytes({8, 0, 0, 0, 0xEC, 0x09, 0, 0, 0xF6, 0x04, 0, 0, 'W', 'M', 'F'})},  // 2540 x 1270 hundredths of a mm
      {"plain metafile", "image/x-wmf", "WMF", CF_METAFILEPICT, TYMED_MFPICT,
       Bytes({8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'W', 'M', 'F'})},
      {"a format by its Windows name", "application/x-qt-windows-mime;value=\"RegEdit_HexData\"",
       Bytes({2, 0, 0, 0, 7, 8}), regEdit, TYMED_HGLOBAL, Bytes({2, 0, 0, 0, 7, 8})},
      {"a format by its own type", "application/x-accept-test", Bytes({0, 1}), own, TYMED_HGLOBAL, Bytes({0, 1})},
  };
  for (const Case& c : cases) {
    QMimeData data;
    data.setData(c.mimeType, c.payload);
    auto object = MakeComObject<TMimeDataObject>(&data);
    EXPECT_EQ(Formats(*object), std::vector<uint16_t>{c.format}) << c.name;
    uint32_t tymed = 0;
    EXPECT_EQ(Block(*object, c.format, c.tymed, &tymed), c.block) << c.name;
    EXPECT_EQ(tymed, c.tymed) << c.name;
  }
}

TEST(OleMimeAccept, RequestsAreCheckedAndAVanishedSourceFailsCleanly) {
  auto data = std::make_unique<QMimeData>();
  data->setData("text/plain", "x");
  auto object = MakeComObject<TMimeDataObject>(data.get());
  // QueryGetData tests format, aspect, medium and lindex separately, each with its own error code,
  // and only -1 passes as lindex.
  EXPECT_EQ(object->QueryGetData(FORMATETC{CF_TEXT}), S_OK);
  EXPECT_EQ(object->QueryGetData(FORMATETC{CF_DIB}), DV_E_FORMATETC);
  EXPECT_EQ(object->QueryGetData(FORMATETC{CF_TEXT, nullptr, DVASPECT_ICON}), DV_E_DVASPECT);
  EXPECT_EQ(object->QueryGetData(FORMATETC{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}), DV_E_TYMED);
  EXPECT_EQ(object->QueryGetData(FORMATETC{CF_TEXT, nullptr, DVASPECT_CONTENT, 3}), DV_E_LINDEX);
  // Deleting the QMimeData while the data object lives on models Qt discarding clipboard or drop
  // data.
  data.reset();  // Qt deletes a clipboard's or a drop's data when it is replaced or done
  STGMEDIUM medium;
  // With its source gone GetData returns E_UNEXPECTED and leaves no handle in the medium for the
  // caller to free.
  EXPECT_EQ(object->GetData(FORMATETC{CF_TEXT}, medium), E_UNEXPECTED);
  EXPECT_EQ(medium.hGlobal, nullptr);
  // A data object built from null offers no formats at all.
  EXPECT_TRUE(Formats(*MakeComObject<TMimeDataObject>(nullptr)).empty());
}

TEST(OleMimeAccept, OurOwnAdapterLeadsBackToItsObject) {
  auto object = BlockObject({{CF_TEXT, "a"}});
  TDataObjectMimeData mime(object.Get());
  // An adapter over a data object returns the same object instead of wrapping the adapter again.
  EXPECT_EQ(DataObjectFromMimeData(&mime).Get(), object.Get());
  QMimeData plain;
  // A plain QMimeData still gets a data object.
  EXPECT_NE(DataObjectFromMimeData(&plain).Get(), nullptr);
}

TEST(OleMimeAccept, HelpersForUriListsAndHtml) {
  // The single-slash form file:/c is accepted; %00 decodes to a zero byte, so that name is
  // dropped.
  EXPECT_EQ(LocalFilesFromUriList("file:///a\nfile:///b%00c\nfile:/c\n"), (std::vector<QByteArray>{"/a", "/c"}))
      << "a name holding a zero byte cannot be a file";
  EXPECT_EQ(HtmlAsUtf8("x"), "x");
  // The zero byte makes the input read as UTF-16: 'a',0 gives "a" and the unpaired 'b' is dropped.
  EXPECT_EQ(HtmlAsUtf8(Bytes({'a', 0, 'b'})), "a") << "an odd last byte is no character";
  EXPECT_EQ(HtmlAsUtf8(QString::fromUtf8("é").toUtf8()), QString::fromUtf8("é").toUtf8());
}

// ---- the clipboard --------------------------------------------------------------------------

TEST(OleClipboard, SetGetIsCurrentFlushAndEmpty) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  bool destroyed = false;
  auto object = BlockObject({{CF_TEXT, "copied\0"}});
  object->Destroyed = &destroyed;
  // Setting the clipboard makes the object current and lets Qt's clipboard read its text.
  ASSERT_EQ(OleSetClipboard(object.Get()), S_OK);
  EXPECT_EQ(OleIsCurrentClipboard(object.Get()), S_OK);
  EXPECT_EQ(clipboard->text(), "copied");
  ComPtr<IDataObject> got;
  ASSERT_EQ(OleGetClipboard(got), S_OK);
  // In the same process OleGetClipboard returns the object that was set, not a wrapper around it.
  EXPECT_EQ(got.Get(), object.Get()) << "this process gets its own object back";
  got = nullptr;

  // Flushing leaves the rendered data and lets the object go.
  test::TBlockDataObject* raw = object.Get();
  // Only the clipboard holds the object now, so flushing it has to drop the last reference.
  object = nullptr;
  EXPECT_FALSE(destroyed);
  // Flushing renders the data onto the clipboard and releases the object, which runs its
  // destructor.
  ASSERT_EQ(OleFlushClipboard(), S_OK);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(OleIsCurrentClipboard(raw), S_FALSE);
  EXPECT_EQ(clipboard->text(), "copied");
  ASSERT_EQ(OleGetClipboard(got), S_OK);
  // After the flush the clipboard is read back as Qt data, so the text comes as the four Windows
  // text formats.
  EXPECT_EQ(Formats(*got), (std::vector<uint16_t>{CF_UNICODETEXT, CF_LOCALE, CF_TEXT, CF_OEMTEXT}));
  EXPECT_EQ(OleFlushClipboard(), S_OK) << "nothing of ours to flush";

  // Another program's copy replaces ours; emptying leaves nothing.
  auto second = BlockObject({{CF_TEXT, "2"}});
  ASSERT_EQ(OleSetClipboard(second.Get()), S_OK);
  // A copy through Qt stands in for another program taking over the clipboard.
  clipboard->setText("theirs");
  EXPECT_EQ(OleIsCurrentClipboard(second.Get()), S_FALSE);
  // Only the test's own reference is left once the replaced adapter has let go of the object.
  EXPECT_EQ(second->RefCount(), 1u) << "the replaced adapter released its reference";
  // Setting null empties the clipboard, so the object read back offers nothing.
  ASSERT_EQ(OleSetClipboard(nullptr), S_OK);
  ASSERT_EQ(OleGetClipboard(got), S_OK);
  EXPECT_TRUE(Formats(*got).empty());
  EXPECT_EQ(OleIsCurrentClipboard(nullptr), S_FALSE);
}
