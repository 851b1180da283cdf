// Copy, cut and paste of the control, driven with real key events where keys run them: the
// private format between and within controls, text, markup, pictures and files from other
// programs, the format dialog's part, units and the size lock, malformed data, memory
// exhaustion, the clipboard after the control is gone, and drops through the same import.

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "EditorFixture.h"
#include "OleTestSupport.h"
#include "TestSupport.h"
#include "hexeditor/FormatSelDialog.h"
#include "hexeditor/KorHexEditorEx.h"
#include "platform/Forms.h"
#include "platform/OleClipboard.h"
#include "platform/StoredLayout.h"

namespace vexa {
namespace {

using test::BlockObject;
using test::TBlockDataObject;

// Building from a list keeps embedded zero bytes, which a string literal would cut off.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
  QByteArray result;
  for (uint8_t b : bytes) result.append(char(b));
  return result;
}

QByteArray PrivateBlock(const QByteArray& bytes) {
  // The buffer is sized by PrivateBlockSize for the byte count and then filled with the header and
  // the bytes, which is the control's own clipboard format.
  QByteArray block(int(PrivateBlockSize(int32_t(bytes.size()))), '\0');
  WritePrivateBlock(reinterpret_cast<const uint8_t*>(bytes.constData()), int32_t(bytes.size()),
                    reinterpret_cast<uint8_t*>(block.data()));
  return block;
}

// The control with the drag flag of the drop source within reach.
class TestEditor : public TKorHexEditorEx {
public:
  // The dropped flag is cleared too, so every drop case starts without a result from the one
  // before.
  void SetDraggingFromSelf(bool value) {
    FDraggingFromSelf = value;
    FDroppedOntoSelf = false;
  }
  bool DroppedOntoSelf() const { return FDroppedOntoSelf; }
};

class ClipboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Exceptions collected earlier are discarded, so the check in TearDown sees only those raised
    // by this test.
    test::TakeShownExceptions();
    ASSERT_TRUE(Dir.isValid());
    E = new TestEditor;
    ASSERT_NO_FATAL_FAILURE(test::BuildEditorWindow(E, Window, Other, /*focusEditor=*/true));
    E->SetReadOnlyView(false);
    // Reset in both SetUp and TearDown so that no test starts with a format choice left over by
    // another.
    LastSelectedFormat = -1;
    // A dialog nobody expects fails the test instead of waiting for an answer.
    FormatSelDialogRunner = [this](TFormatSelDialog& d) {
      ++Dialogs;
      Listed.clear();
      for (int i = 0; i < d.FormatList->count(); ++i) Listed << d.FormatList->item(i)->text();
      if (Choice.isEmpty()) {
        ADD_FAILURE() << "unexpected format dialog";
        d.reject();
        return;
      }
      if (Choice == "cancel") {
        d.reject();
        return;
      }
      const auto items = d.FormatList->findItems(Choice, Qt::MatchExactly);
      // The assertion leaves only the lambda; the dialog is then left as it is.
      ASSERT_EQ(items.size(), 1) << Choice.toStdString();
      d.FormatList->setCurrentItem(items.front());
      if (TickHex) d.HexCheckBox->setChecked(true);
      QTest::mouseClick(d.OkButton, Qt::LeftButton);
    };
  }
  void TearDown() override {
    FormatSelDialogRunner = nullptr;
    LastSelectedFormat = -1;
    Window.reset();
    EXPECT_TRUE(test::TakeShownExceptions().isEmpty());
  }

  // The document holding bytes (a new one when there are none), writable.
  void Load(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
      // An empty byte list makes a new empty document instead of loading a file.
      E->NewDocument(QString());
    } else {
      test::WriteFile(Dir.filePath("d.bin"), bytes);
      E->LoadFromFile(Dir.filePath("d.bin"));
    }
    // Every load ends with a writable view, which the cases build on.
    E->SetReadOnlyView(false);
  }
  QByteArray Data() {
    QByteArray out(E->DataSize(), '\0');
    // An empty document is not read at all.
    if (!out.isEmpty()) E->ReadBuffer(out.data(), 0, out.size());
    return out;
  }
  // A key as a keyboard sends it: Ctrl with a letter brings its control character.
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Ctrl with a letter carries its control character, counted from 1 for A: Ctrl+C sends
    // character 3 and Ctrl+V sends character 22.
    if (mods.testFlag(Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
      QTest::sendKeyEvent(QTest::Click, E, key, QString(QChar(key - Qt::Key_A + 1)), mods);
    else
      QTest::keyClick(E, key, mods);
  }
  void Caret(int32_t pos) { E->MoveCaretToPos(pos, false); }
  // Puts another program's data on the clipboard.
  void Offer(const QString& mimeType, const QByteArray& payload) {
    // The clipboard takes ownership of the mime data it is given.
    auto* data = new QMimeData;
    data->setData(mimeType, payload);
    QGuiApplication::clipboard()->setMimeData(data);
  }
  // Puts a data object on the clipboard as this process would.
  void OfferObject(const ComPtr<TBlockDataObject>& object) { ASSERT_EQ(OleSetClipboard(object.Get()), S_OK); }
  void OfferPrivate(const QByteArray& bytes) {
    OfferObject(BlockObject({{KorHClipFormats().Private, PrivateBlock(bytes)}}));
  }

  QTemporaryDir Dir;
  std::unique_ptr<QWidget> Window;
  TestEditor* E = nullptr;
  QWidget* Other = nullptr;
  QString Choice;  // the item the dialog runner confirms; "cancel" cancels
  bool TickHex = false;
  int Dialogs = 0;
  QStringList Listed;
};

// ---- within the control -----------------------------------------------------------------------

TEST_F(ClipboardTest, CopyAndPasteWithinTheControlMoveEveryByte) {
  const QByteArray bytes = Bytes({0x00, 0x41, 0x00, 0xFF, 0x00});
  // Both clipboard text modes must carry every byte through the private format.
  for (const bool hexText : {false, true}) {
    Load(bytes);
    E->SetClipboardAsHexText(hexText);
    E->SetInsertMode(true);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    // The bytes start with a zero, so plain text is empty, while hex text spells out all five
    // bytes.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), hexText ? "004100FF00" : "") << "the text ends at the first zero";
    // Ctrl+End and then Ctrl+V append the copy, so the five bytes become ten and the selection
    // covers bytes 5 to 9 inclusive.
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Data(), bytes + bytes) << "hex text " << hexText;
    EXPECT_EQ(E->UndoDescription(), "Paste from clipboard");
    EXPECT_EQ(E->SelectionStart(), 5) << "the pasted bytes are selected";
    EXPECT_EQ(E->SelectionEnd(), 9);
  }
  EXPECT_EQ(Dialogs, 0) << "the control's own format needs no question";

  // Into another control, after this one is gone.
  TKorHexEditorEx other;
  other.Loaded();
  other.SetReadOnlyView(false);
  EXPECT_TRUE(other.PasteFromClipboard());
  QByteArray pasted(other.DataSize(), '\0');
  other.ReadBuffer(pasted.data(), 0, pasted.size());
  EXPECT_EQ(pasted, bytes);
}

TEST_F(ClipboardTest, KeysRunTheirCommandWithCtrlAloneWhenAllowed) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool select;
    bool readOnly;
    bool noSizeChange;
    bool copied;  // the clipboard holds the control's data afterwards
    QByteArray data;
  };
  const QByteArray start = "0123";
  const Case cases[] = {
      {"Ctrl+C copies", Qt::Key_C, Qt::ControlModifier, true, false, false, true, start},
      {"Ctrl+C copies in the read-only view", Qt::Key_C, Qt::ControlModifier, true, true, false, true, start},
      {"Ctrl+C without a selection", Qt::Key_C, Qt::ControlModifier, false, false, false, false, start},
      {"Ctrl+Shift+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true, false, false, false, start},
      {"Ctrl+Alt+C", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, true, false, false, false, start},
      {"Ctrl+X cuts", Qt::Key_X, Qt::ControlModifier, true, false, false, true, "23"},
      {"Ctrl+X refused in the read-only view", Qt::Key_X, Qt::ControlModifier, true, true, false, false, start},
      {"Ctrl+X refused with the size locked", Qt::Key_X, Qt::ControlModifier, true, false, true, false, start},
      {"Ctrl+V pastes over the selection", Qt::Key_V, Qt::ControlModifier, true, false, false, false, "xy23"},
      {"Ctrl+V refused in the read-only view", Qt::Key_V, Qt::ControlModifier, true, true, false, false, start},
      {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, true, false, false, false, start},
  };
  // Each case reloads "0123" and offers "xy" in the private format, and selects bytes 0 to 1 when
  // asked: a copy holds "01", a cut leaves "23" and a paste gives "xy23".
  for (const Case& c : cases) {
    Load(start);
    OfferPrivate("xy");
    E->SetNoSizeChange(c.noSizeChange);
    E->SetReadOnlyView(c.readOnly);
    if (c.select) E->SetSelection(0, 1);
    Key(c.key, c.mods);
    EXPECT_EQ(Data(), c.data) << c.name;
    // The control's data is on the clipboard only if its own data object is the current clipboard
    // object.
    const bool ours = E->ClipboardDataObject() && OleIsCurrentClipboard(E->ClipboardDataObject()) == S_OK;
    EXPECT_EQ(ours, c.copied) << c.name;
    if (c.copied) {
      EXPECT_EQ(QGuiApplication::clipboard()->text(), "01") << c.name;
    }
    // The size lock is cleared so the next case's load starts unlocked.
    E->SetNoSizeChange(false);
  }
  Load(start);
  E->SetSelection(0, 1);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(E->UndoDescription(), "Cut to clipboard");
  // A single undo brings back the bytes the cut removed.
  E->Undo();
  EXPECT_EQ(Data(), start);
}

TEST_F(ClipboardTest, WhatCanBeCopiedCutAndPasted) {
  struct Case {
    const char* name;
    QByteArray document;
    bool select;
    bool readOnly;
    bool noSizeChange;
    bool accepted;  // the clipboard offers a format the control takes
    bool canCopy, canCut, canPaste;
  };
  // A size lock stops pasting into an empty document and stops cutting, but not pasting over a
  // selection. The read-only view stops cutting and pasting but not copying, and copying needs a
  // selection.
  const Case cases[] = {
      {"empty document", {}, false, false, false, true, false, false, true},
      {"empty document, size locked", {}, false, false, true, true, false, false, false},
      {"nothing selected", "0123", false, false, false, true, false, false, true},
      {"a selection", "0123", true, false, false, true, true, true, true},
      {"read-only view", "0123", true, true, false, true, true, false, false},
      {"size locked", "0123", true, false, true, true, true, false, true},
      {"nothing the control takes", "0123", true, false, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    Load(c.document);
    if (c.select) E->SetSelection(1, 2);
    E->SetReadOnlyView(c.readOnly);
    E->SetNoSizeChange(c.noSizeChange);
    if (c.accepted)
      OfferPrivate("xy");
    else
      Offer("application/x-unknown", "xy");
    EXPECT_EQ(E->CanCopy(), c.canCopy) << c.name;
    EXPECT_EQ(E->CanCut(), c.canCut) << c.name;
    EXPECT_EQ(E->CanPaste(), c.canPaste) << c.name;
    EXPECT_EQ(E->PasteFromClipboard(), c.canPaste) << c.name;
    // The document changes exactly when pasting is allowed.
    EXPECT_EQ(Data() != c.document, c.canPaste) << c.name;
    E->SetNoSizeChange(false);
  }
}

// ---- text and markup from other programs -------------------------------------------------------

TEST_F(ClipboardTest, TextFromAnotherProgramAsksWhichFormatToTake) {
  struct Case {
    QString choice;
    bool bigEndian;
    QByteArray data;
    bool pasted;
  };
  // Each format turns the same text into different bytes. Unicode Text follows the chosen byte
  // order, and a cancel pastes nothing.
  const Case cases[] = {
      {"Text", false, "A\xc3\xa9", true},
      {"Unicode Text", false, QByteArray("A\0\xe9\0", 4), true},
      {"Unicode Text", true, QByteArray("\0A\0\xe9", 4), true},
      {"OEM Text", false, "A\x82", true},
      {"cancel", false, {}, false},
  };
  for (const Case& c : cases) {
    Load({});
    E->SetUnicodeBigEndian(c.bigEndian);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("A\xc3\xa9"));
    Choice = c.choice;
    EXPECT_EQ(E->PasteFromClipboard(), c.pasted) << c.choice.toStdString();
    // The same four formats are offered for plain text every time.
    EXPECT_EQ(Listed, QStringList({"Text", "Unicode Text", "OEM Text", "Text Locale"}));
    EXPECT_EQ(Data(), c.data) << c.choice.toStdString();
  }
  // The locale block's first two bytes are the language identifier.
  Load({});
  Choice = "Text Locale";
  ASSERT_TRUE(E->PasteFromClipboard());
  // The language identifier's two bytes are all the block holds here.
  EXPECT_EQ(Data().size(), 2);

  // Ctrl+V asks the same way.
  Load("..");
  Choice = "Text";
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Data(), "A\xc3\xa9..");
}

TEST_F(ClipboardTest, HexTextIsDecodedOnlyWhenAsked) {
  struct Case {
    QString text;
    QByteArray data;
    bool pasted;
  };
  // Spaces and commas are skipped and either letter case is read; an odd last digit is dropped, so
  // "ABC" gives only AB, and text with no hex digits pastes nothing.
  const Case cases[] = {
      {"0A 0b,0C", Bytes({0x0A, 0x0B, 0x0C}), true},
      {"ABC", Bytes({0xAB}), true},
      {"xyz", {}, false},
  };
  for (const Case& c : cases) {
    Load({});
    E->SetClipboardAsHexText(true);
    QGuiApplication::clipboard()->setText(c.text);
    Choice = "Text";
    EXPECT_EQ(E->PasteFromClipboard(), c.pasted) << c.text.toStdString();
    EXPECT_EQ(Data(), c.data) << c.text.toStdString();
  }

  // Confirming "Text" with the box ticked turns hex text on, for the paste and later copies.
  Load({});
  E->SetClipboardAsHexText(false);
  QGuiApplication::clipboard()->setText("1f 2E");
  Choice = "Text";
  TickHex = true;
  ASSERT_TRUE(E->PasteFromClipboard());
  EXPECT_TRUE(E->ClipboardAsHexText());
  EXPECT_EQ(Data(), Bytes({0x1F, 0x2E}));
  E->SetSelection(0, 1);
  ASSERT_TRUE(E->CopyToClipboard());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "1F2E");
}

TEST_F(ClipboardTest, MarkupIsPastedAsItIsNeverHexDecoded) {
  struct Case {
    QString mimeType;
    QByteArray payload;
    QByteArray data;
  };
  // HTML keeps its tags and digits. The HTML payload starting with FF FE comes out as the
  // single-byte characters "<i>", and RTF stops at its first zero byte.
  const Case cases[] = {
      {"text/html", "<b>0A</b>", "<b>0A</b>"},
      {"text/html", Bytes({0xFF, 0xFE, '<', 0, 'i', 0, '>', 0}), "<i>"},
      {"text/rtf", QByteArray("{\\rtf1 0A}\0tail", 15), "{\\rtf1 0A}"},
  };
  for (const Case& c : cases) {
    Load({});
    E->SetClipboardAsHexText(true);
    Offer(c.mimeType, c.payload);
    EXPECT_TRUE(E->PasteFromClipboard()) << c.mimeType.toStdString();
    EXPECT_EQ(Data(), c.data) << c.mimeType.toStdString();
  }
  // Markup is taken without asking which format to use.
  EXPECT_EQ(Dialogs, 0);
}

// ---- units and the size lock -------------------------------------------------------------------

TEST_F(ClipboardTest, PastesCoverWholeUnitsAndKeepALockedSize) {
  struct Case {
    const char* name;
    QByteArray document;
    int unit;
    bool noSizeChange;
    int32_t caret;
    QByteArray pasted;
    bool ok;
    QByteArray data;
  };
  const QByteArray eight = "abcdefgh";
  // Only whole units are pasted: five bytes in 2-byte units give four, a single byte fails, and a
  // caret at byte 6 in 4-byte units inserts at byte 4.
  const Case cases[] = {
      {"five bytes as two units", {}, 2, false, 0, "12345", true, "1234"},
      {"one byte is less than a unit", {}, 2, false, 0, "1", false, {}},
      {"caret inside a unit goes to its start", eight, 4, false, 6, "WXYZ", true, "abcdWXYZefgh"},
  };
  for (const Case& c : cases) {
    Load(c.document);
    E->SetBytesPerUnit(c.unit);
    E->SetNoSizeChange(c.noSizeChange);
    if (!c.document.isEmpty()) Caret(c.caret);
    OfferPrivate(c.pasted);
    EXPECT_EQ(E->PasteFromClipboard(), c.ok) << c.name;
    EXPECT_EQ(Data(), c.data) << c.name;
    // Units go back to one byte so the next case's caret means a plain byte position.
    E->SetBytesPerUnit(1);
  }
  // With the size locked, 100 bytes pasted at byte 90 of 95 overwrite the last five.
  Load(QByteArray(95, '.'));
  E->SetNoSizeChange(true);
  Caret(90);
  QByteArray hundred;
  // The letters cycle through A to Z, so only the first five, ABCDE, fit before the locked end.
  for (int i = 0; i < 100; ++i) hundred.append(char('A' + i % 26));
  OfferPrivate(hundred);
  ASSERT_TRUE(E->PasteFromClipboard());
  EXPECT_EQ(Data(), QByteArray(90, '.') + "ABCDE");
  E->SetNoSizeChange(false);
}

// ---- pictures and files -----------------------------------------------------------------------

TEST_F(ClipboardTest, PicturesPasteAsBitmapFiles) {
  // A device-independent bitmap gets the file header's "BM" and twelve zero bytes.
  Load({});
  OfferObject(BlockObject({{CF_DIB, QByteArray("\x28\0\0\0DIB", 7)}}));
  ASSERT_TRUE(E->PasteFromClipboard());
  // The result is the 2-byte "BM", twelve zeros and the seven payload bytes, 21 bytes in all.
  EXPECT_EQ(Data(), QByteArray("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0DIB", 21));

  // A PNG of another program, taken as "Bitmap Picture": a BMP file of the same picture.
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  image.setPixel(3, 2, qRgb(250, 128, 7));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  Load({});
  Offer("image/png", png);
  Choice = "Bitmap Picture";
  ASSERT_TRUE(E->PasteFromClipboard());
  // An image from another program is offered as these two picture formats.
  EXPECT_EQ(Listed, QStringList({"Bitmap Picture", "Device Independent Bitmap Picture"}));
  const QImage pasted = QImage::fromData(Data(), "BMP");
  ASSERT_FALSE(pasted.isNull());
  // One distinct pixel coming through shows that the BMP holds the picture and not just a file
  // header.
  EXPECT_EQ(pasted.pixel(3, 2), qRgb(250, 128, 7));
}

TEST_F(ClipboardTest, AFileListPastesTheFirstFile) {
  // A path longer than the 260 characters of a Windows name buffer.
  QString deep = Dir.path();
  for (int i = 0; i < 6; ++i) deep += "/" + QString(50, QChar('a' + i));
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString first = deep + "/first.bin";
  // This guard makes sure the path really exceeds the short name buffer.
  ASSERT_GT(first.size(), 300);
  test::WriteFile(first, Bytes({0, 1, 2, 0}));
  test::WriteFile(Dir.filePath("second.bin"), "second");
  Load("..");
  // Of two CRLF-separated file URIs, only the first file's bytes are inserted, at the caret at 0.
  Offer("text/uri-list", QUrl::fromLocalFile(first).toEncoded() + "\r\n" +
                             QUrl::fromLocalFile(Dir.filePath("second.bin")).toEncoded() + "\r\n");
  ASSERT_TRUE(E->PasteFromClipboard());
  EXPECT_EQ(Data(), Bytes({0, 1, 2, 0}) + "..");
  EXPECT_EQ(Dialogs, 0);
}

TEST_F(ClipboardTest, FilesThatCannotBeLoadedAreRefusedWithTheOpenError) {
  const QString folder = Dir.filePath("folder");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString fifo = Dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString socketPath = Dir.filePath("sock");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const QString huge = Dir.filePath("huge");
  { std::ofstream f(QFile::encodeName(huge).constData()); }
  // A file one byte over MaxDataSize, created by extending it, is enough to be refused as too
  // large.
  ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), off_t(MaxDataSize) + 1), 0);
  struct Case {
    QString path;
    QString reason;
  };
  // The cases with no reason text check only the "Cannot open" prefix, because every message
  // contains an empty string.
  const Case cases[] = {
      {folder, "Is a directory"}, {fifo, ""},
      {socketPath, ""},           {"/dev/zero", ""},
      {huge, "File too large"},   {Dir.filePath("missing"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    Load("..");
    Offer("text/uri-list", QUrl::fromLocalFile(c.path).toEncoded());
    const QString message = test::MessageOf<EFOpenError>([&] { E->PasteFromClipboard(); });
    EXPECT_TRUE(message.startsWith("Cannot open " + c.path + ".")) << message.toStdString();
    EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
    EXPECT_EQ(Data(), "..");
    // The busy cursor must be reset even though the paste ended in an exception.
    EXPECT_EQ(Screen->Cursor(), crDefault) << "the busy cursor is gone again";
  }
  ::close(sock);
}

TEST_F(ClipboardTest, OnlyOwnDataAndFilesWithoutOtherFormats) {
  test::WriteFile(Dir.filePath("f.bin"), "file");
  Load({});
  // With other formats turned off, plain text is refused, while a file list and the control's own
  // format are still taken.
  E->SetSupportsOtherClipFormats(false);
  QGuiApplication::clipboard()->setText("text");
  EXPECT_FALSE(E->CanPaste());
  EXPECT_FALSE(E->PasteFromClipboard());
  Offer("text/uri-list", QUrl::fromLocalFile(Dir.filePath("f.bin")).toEncoded());
  EXPECT_TRUE(E->PasteFromClipboard());
  OfferPrivate("own");
  // Bytes 0 to 3 inclusive cover the whole four-byte file, so the paste replaces it all with
  // "own".
  E->SetSelection(0, 3);
  EXPECT_TRUE(E->PasteFromClipboard());
  EXPECT_EQ(Data(), "own");
}

// ---- malformed data and exhausted memory --------------------------------------------------------

TEST_F(ClipboardTest, MalformedDataChangesNothing) {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  QByteArray overlong = PrivateBlock("abc");
  // Byte 8 is the low byte of the count, the same field the large-block object fills, so the count
  // now runs past the three bytes stored.
  overlong[8] = char(0x7F);
  struct Case {
    const char* name;
    TBlockDataObject::TBlock block;
    bool ok;
    QByteArray data;
  };
  // A RegEdit count of 9 over one byte is refused, while a count of 2 with two bytes is inserted.
  // Odd-length Unicode text keeps "A" and its zero and drops the stray B, and text without a
  // terminator is taken whole.
  const Case cases[] = {
      {"private count beyond the block", {ids.Private, overlong}, false, ".."},
      {"private block of another version", {ids.Private, QByteArray("KORB\x02\0\x01\0\x01\0\0\0x", 13)}, false, ".."},
      {"RegEdit count beyond the block", {ids.RegEditHexData, Bytes({9, 0, 0, 0, 1})}, false, ".."},
      {"RegEdit data", {ids.RegEditHexData, Bytes({2, 0, 0, 0, 1, 2})}, true, Bytes({1, 2}) + ".."},
      {"odd-length Unicode text", {CF_UNICODETEXT, QByteArray("A\0B", 3)}, true, QByteArray("A\0..", 4)},
      {"text without terminator", {CF_TEXT, "abc"}, true, "abc.."},
      {"undecodable picture", {CF_BITMAP, "not a picture", TYMED_GDI}, false, ".."},
      {"empty picture", {CF_BITMAP, "", TYMED_GDI}, false, ".."},
  };
  for (const Case& c : cases) {
    Load("..");
    OfferObject(BlockObject({c.block}));
    EXPECT_EQ(E->PasteFromClipboard(), c.ok) << c.name;
    EXPECT_EQ(Data(), c.data) << c.name;
  }
}

// A data object that hands out one large block it keeps, without copying it for each request.
class TLargeBlockObject : public TBlockDataObject {
public:
  explicit TLargeBlockObject(size_t count)
      : TBlockDataObject(std::vector<TBlock>{{KorHClipFormats().Private, QByteArray()}}) {
    // GHND gives zeroed memory, so the data after the header holds count zero bytes.
    FBlock = GlobalAlloc(GHND, PrivateBlockHeaderSize + count);
    auto* data = static_cast<uint8_t*>(GlobalLock(FBlock));
    // Writing an empty block puts the header in place; the count is then patched at bytes 8 to 11,
    // lowest byte first.
    WritePrivateBlock(nullptr, 0, data);
    data[8] = uint8_t(count), data[9] = uint8_t(count >> 8), data[10] = uint8_t(count >> 16),
    data[11] = uint8_t(count >> 24);
    GlobalUnlock(FBlock);
  }
  ~TLargeBlockObject() override { GlobalFree(FBlock); }
  // Each request gets the same handle, with this object as the release owner and one more
  // reference, so releasing the medium drops a reference and leaves the block for the destructor.
  HRESULT GetData(const FORMATETC&, STGMEDIUM& medium) override {
    medium = STGMEDIUM{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = FBlock;
    medium.pUnkForRelease = this;
    AddRef();
    return S_OK;
  }

private:
  HGLOBAL FBlock;
};

TEST_F(ClipboardTest, PastingWhatDoesNotFitInMemoryChangesNothing) {
  // The block is 256 MiB.
  constexpr size_t count = size_t(256) << 20;
  struct Case {
    const char* name;
    bool select;
  };
  for (const Case& c : {Case{"inserted at the caret", false}, Case{"replacing the selection", true}}) {
    Load("0123456789");
    // One change is recorded first, so the undo entry before the paste can be compared and undone.
    E->ChangeByte('0', 'Z', QString(), E->Row(), E->Col(), 0);
    const QString before = E->UndoDescription();
    if (c.select) E->SetSelection(2, 5);
    auto object = MakeComObject<TLargeBlockObject>(count);
    OfferObject(object);
    // The pasted block is there already; growing the document by as much cannot be had.
    const int result = test::RunWithMemoryLimit(test::AddressSpaceInUse() + int64_t(count) / 2, [&] {
      try {
        E->PasteFromClipboard();
        return 1;
      } catch (const EOutOfMemory&) {
      }
      if (Data() != "Z123456789") return 2;
      if (E->UndoDescription() != before) return 3;
      E->Undo();
      return Data() == "0123456789" ? 0 : 4;
    });
    EXPECT_EQ(result, 0) << c.name;
  }
}

TEST_F(ClipboardTest, ABlockThatCannotBeFetchedRaisesOutOfMemory) {
  // A 64 MiB block under a limit only 16 MiB above current use cannot be fetched at all.
  OfferObject(BlockObject({{KorHClipFormats().Private, PrivateBlock(QByteArray(64 << 20, 'x'))}}));
  Load("..");
  const int result = test::RunWithMemoryLimit(test::AddressSpaceInUse() + (16 << 20), [&] {
    try {
      E->PasteFromClipboard();
      return 1;
    } catch (const EOutOfMemory& e) {
      // The paste must fail with the library's message and leave the document untouched.
      return Data() == ".." && e.Message() == "Out of memory" ? 0 : 2;
    }
  });
  EXPECT_EQ(result, 0);
}

// ---- the clipboard after the control -----------------------------------------------------------

TEST_F(ClipboardTest, FlushAtShutDownKeepsTheDataOtherwiseTheClipboardIsEmptied) {
  struct Case {
    const char* name;
    bool flush;
    bool replaced;  // another program copied after us
    QStringList formats;
    QString text;
  };
  // A flush keeps the control's four formats after it is gone. Without one the clipboard is
  // emptied, unless another program copied later.
  const Case cases[] = {
      {"flushed",
       true,
       false,
       {"application/x-tkorhexeditorex", "text/plain", "application/x-kde-suggestedfilename",
        "application/octet-stream"},
       "AB"},
      {"emptied", false, false, {}, ""},
      {"another program's copy stays", false, true, {"text/plain"}, "theirs"},
  };
  for (const Case& c : cases) {
    auto editor = std::make_unique<TKorHexEditorEx>();
    editor->Loaded();
    test::WriteFile(Dir.filePath("image.dat"), Bytes({'A', 'B', 0, 'C'}));
    editor->LoadFromFile(Dir.filePath("image.dat"));
    editor->SetFlushClipboardAtShutDown(c.flush);
    // Bytes 0 to 3 inclusive include the zero byte, which plain text stops at, so the text is
    // "AB".
    editor->SetSelection(0, 3);
    ASSERT_TRUE(editor->CopyToClipboard());
    if (c.replaced) QGuiApplication::clipboard()->setText("theirs");
    // Destroying the control is what flushes or empties the clipboard.
    editor.reset();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data ? data->formats() : QStringList(), c.formats) << c.name;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text) << c.name;
    if (c.flush) {
      EXPECT_EQ(data->data("application/x-kde-suggestedfilename"), "Dump of image.bin");
      Load({});
      // Another control reads the private format left behind and takes back all four bytes, zero
      // included.
      ASSERT_TRUE(E->PasteFromClipboard()) << "another control takes every byte back";
      EXPECT_EQ(Data(), Bytes({'A', 'B', 0, 'C'}));
    }
  }
}

// ---- choosing the format ------------------------------------------------------------------------

TEST_F(ClipboardTest, TheFirstAcceptedFormatIsChosenPerChannel) {
  const TKorHClipFormatIds& ids = KorHClipFormats();
  Load("..");
  struct Case {
    const char* name;
    std::vector<uint16_t> offered;
    HRESULT result;
    uint16_t chosen;
  };
  // The format is picked by the control's own order of preference, not by the order offered. When
  // nothing is accepted, S_FALSE is returned and the channel keeps its earlier choice.
  const Case cases[] = {
      {"own format first", {CF_TEXT, CF_HDROP, ids.Private}, S_OK, ids.Private},
      {"files before text", {CF_UNICODETEXT, CF_HDROP}, S_OK, CF_HDROP},
      {"text before Unicode", {CF_UNICODETEXT, CF_TEXT}, S_OK, CF_TEXT},
      {"html last", {ids.HtmlFormat, CF_LOCALE}, S_OK, CF_LOCALE},
      {"nothing accepted keeps the choice", {CF_SYLK, ids.FileContents}, S_FALSE, CF_LOCALE},
  };
  for (const Case& c : cases) {
    std::vector<TBlockDataObject::TBlock> blocks;
    for (uint16_t f : c.offered) blocks.push_back({f, "x"});
    DROPEFFECT effect = DROPEFFECT_COPY;
    EXPECT_EQ(E->CanAcceptData(BlockObject(blocks).Get(), TKorHexEditorEx::chDrop, effect), c.result) << c.name;
    EXPECT_EQ(E->ChosenFormat(TKorHexEditorEx::chDrop), c.chosen) << c.name;
  }
  // The drop channel's choices left the paste channel untouched.
  EXPECT_EQ(E->ChosenFormat(TKorHexEditorEx::chPaste), 0) << "each channel has its own";
  DROPEFFECT effect = DROPEFFECT_MOVE;
  EXPECT_EQ(E->CanAcceptData(BlockObject({{CF_HDROP, "x"}}).Get(), TKorHexEditorEx::chDrop, effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_LINK) << "files are linked, never moved";
  E->SetReadOnlyView(true);
  effect = DROPEFFECT_COPY;
  // A read-only view refuses even the control's own format.
  EXPECT_EQ(E->CanAcceptData(BlockObject({{ids.Private, "x"}}).Get(), TKorHexEditorEx::chDrop, effect), S_FALSE);
}

TEST_F(ClipboardTest, TheBusyCursorShowsWhileDataIsFetched) {
  Load({});
  auto object = BlockObject({{CF_TEXT, "x"}});
  TCursor during = crDefault;
  // The hook records the cursor at the moment the data is fetched.
  object->OnGetData = [&](const FORMATETC&) { during = Screen->Cursor(); };
  OfferObject(object);
  ASSERT_TRUE(E->PasteFromClipboard());
  EXPECT_EQ(during, crHourGlass);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

// ---- drops through the same import --------------------------------------------------------------

TEST_F(ClipboardTest, DroppedBytesGoToTheDropMarker) {
  test::WriteFile(Dir.filePath("a"), "A");
  test::WriteFile(Dir.filePath("b"), "B");
  const TKorHClipFormatIds& ids = KorHClipFormats();
  const QByteArray start = "0123456789";
  struct Case {
    const char* name;
    int32_t marker;  // -1: no marker shown
    int selStart, selEnd;
    bool noSizeChange;
    bool fromSelf;
    DROPEFFECT effect;
    TBlockDataObject::TBlock block;
    HRESULT result;
    QByteArray data;
  };
  // The names are separated by zero bytes and the list ends with one more. The 20-byte file-drop
  // header's first field, set to 20, gives the offset at which the list begins.
  const QByteArray files = Dir.filePath("a").toUtf8() + '\0' + Dir.filePath("b").toUtf8() + '\0';
  QByteArray fileList(20, '\0');
  fileList[0] = 20;
  fileList += files + '\0';
  // Moving bytes 1 to 2 to the marker at 8 with the size locked removes "12" and puts it back
  // before the 8, so the size is kept: "0345671289". With the size locked, "abc" at 8 overwrites
  // only the last two bytes, and nothing is written at the end.
  const Case cases[] = {
      {"inserted at the marker",
       3,
       -1,
       -1,
       false,
       false,
       DROPEFFECT_COPY,
       {ids.Private, PrivateBlock("ab")},
       S_OK,
       "012ab3456789"},
      {"replacing the selection under the marker",
       3,
       2,
       5,
       false,
       false,
       DROPEFFECT_COPY,
       {ids.Private, PrivateBlock("ab")},
       S_OK,
       "01ab6789"},
      {"appended after the end",
       10,
       -1,
       -1,
       false,
       false,
       DROPEFFECT_COPY,
       {ids.Private, PrivateBlock("ab")},
       S_OK,
       "0123456789ab"},
      {"text is never hex-decoded",
       0,
       -1,
       -1,
       false,
       false,
       DROPEFFECT_COPY,
       {CF_TEXT, QByteArray("0A\0", 3)},
       S_OK,
       "0A0123456789"},
      {"size locked: overwritten at the marker",
       8,
       -1,
       -1,
       true,
       false,
       DROPEFFECT_COPY,
       {ids.Private, PrivateBlock("abc")},
       S_OK,
       "01234567ab"},
      {"size locked: nothing after the end",
       10,
       -1,
       -1,
       true,
       false,
       DROPEFFECT_COPY,
       {ids.Private, PrivateBlock("abc")},
       S_OK,
       start},
      {"no marker", -1, -1, -1, false, false, DROPEFFECT_COPY, {ids.Private, PrivateBlock("ab")}, E_FAIL, start},
      {"moved inside the control",
       8,
       1,
       2,
       true,
       true,
       DROPEFFECT_MOVE,
       {ids.Private, PrivateBlock("12")},
       S_OK,
       "03456712"
       "89"},
      {"files linked by name", 0, -1, -1, false, false, DROPEFFECT_LINK, {CF_HDROP, fileList}, S_OK, files + start},
      {"first file's content", 0, -1, -1, false, false, DROPEFFECT_COPY, {CF_HDROP, fileList}, S_OK, "A" + start},
  };
  for (const Case& c : cases) {
    Load(start);
    E->SetClipboardAsHexText(true);
    E->SetNoSizeChange(c.noSizeChange);
    if (c.selStart >= 0) E->SetSelection(c.selStart, c.selEnd);
    if (c.marker >= 0) {
      int col, row;
      // The marker's byte position is turned into the cell it is shown on.
      E->GetCellAtPos(c.marker, false, col, row);
      E->SetDropMarker(true, col, row);
    }
    E->SetDraggingFromSelf(c.fromSelf);
    auto object = BlockObject({c.block});
    DROPEFFECT effect = c.effect;
    // Accepting first chooses the drop channel's format; the effect is reset afterwards because
    // accepting may change it.
    ASSERT_EQ(E->CanAcceptData(object.Get(), TKorHexEditorEx::chDrop, effect), S_OK) << c.name;
    effect = c.effect;
    EXPECT_EQ(E->ImportData(object.Get(), TKorHexEditorEx::chDrop, effect), c.result) << c.name;
    // A failed import sets the effect to none, and a successful one keeps the effect that was
    // asked for.
    EXPECT_EQ(effect, c.result == S_OK ? c.effect : DROPEFFECT_NONE) << c.name;
    EXPECT_EQ(Data(), c.data) << c.name;
    EXPECT_EQ(E->DroppedOntoSelf(), c.fromSelf) << c.name;
    if (c.result == S_OK && c.data != start) {
      EXPECT_EQ(E->UndoDescription(), "Data dropped") << c.name;
    }
    E->SetDraggingFromSelf(false);
    E->SetNoSizeChange(false);
    // The marker is hidden, so a case without one really has none.
    E->HideDropMarker();
  }
  EXPECT_EQ(Dialogs, 0);
}

// ---- stored layout ------------------------------------------------------------------------------

TEST_F(ClipboardTest, SettingsAreStoredInTheLayout) {
  TKorHexEditorEx editor;
  QJsonObject json = WriteStoredLayout(&editor);
  // A new control stores these three clipboard defaults in its layout.
  EXPECT_EQ(json.value("ClipboardAsHexText"), false);
  EXPECT_EQ(json.value("SupportsOtherClipFormats"), true);
  EXPECT_EQ(json.value("FlushClipboardAtShutDown"), false);
  ReadStoredLayout(&editor, QJsonObject{{"ClipboardAsHexText", true},
                                        {"SupportsOtherClipFormats", false},
                                        {"FlushClipboardAtShutDown", true}});
  EXPECT_TRUE(editor.ClipboardAsHexText());
  EXPECT_FALSE(editor.SupportsOtherClipFormats());
  EXPECT_TRUE(editor.FlushClipboardAtShutDown());
  // Flushing is turned off again before the control is destroyed at the end of the test.
  editor.SetFlushClipboardAtShutDown(false);
}

}  // namespace
}  // namespace vexa
