// The undo storage on its own (record layout, trimming, refusals) with a small host, and the
// control's undo and redo driven through its editing primitives and real key events.

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EditorFixture.h"
#include "TestSupport.h"
#include "hexeditor/UndoStorage.h"

namespace vexa {
namespace {

// ---- the storage alone ----------------------------------------------------------------------

class FakeHost : public TKorHUndoHost {
public:
  // Backing bytes for the fake document; UndoReadData copies a record's old bytes out of this
  // array, so the layout tests can compare the stored bytes with Data.mid.
  QByteArray Data = test::Pattern(64);
  int32_t ClaimedSize = -1;  // a size larger than Data, to reach the limits without memory
  TKorHUndoViewState State;
  // A non-negative ClaimedSize replaces the real length, so the storage's range and size checks
  // see a document far larger than the 64 bytes actually held.
  int32_t UndoDataSize() override { return ClaimedSize >= 0 ? ClaimedSize : int32_t(Data.size()); }
  void UndoReadData(void* Buffer, int32_t Pos, int32_t Count) override {
    std::memcpy(Buffer, Data.constData() + Pos, size_t(Count));
  }
  // Only position 4 reports a change mark, so a two-byte record over 4..5 gets rfByteChanged from
  // byte 4 even though byte 5 is unmarked.
  bool UndoByteChanged(int32_t Pos) override { return Pos == 4; }
  // Returns whatever the test put in State; the storage copies caret, flags, translation, bytes
  // per unit and selection from it into the record header.
  TKorHUndoViewState UndoViewState() override { return State; }
};

// Reads a 4-byte field at any offset, unaligned ones included, by copying instead of casting, in
// host byte order.
int32_t IntAt(const TKorHUndoStorage& s, int64_t offset) {
  int32_t v;
  std::memcpy(&v, s.Memory() + offset, 4);
  return v;
}

// Copies the whole stream so that two snapshots can be compared byte for byte; Size is reached
// through a const_cast on the const reference.
QByteArray Bytes(const TKorHUndoStorage& s) {
  return QByteArray(reinterpret_cast<const char*>(s.Memory()), int(const_cast<TKorHUndoStorage&>(s).Size()));
}

class UndoStorageTest : public ::testing::Test {
protected:
  // Records against the fake host, with no replaced count and no description unless the test
  // passes them.
  bool Add(TKorHUndoRecordKind kind, int32_t pos, int32_t count, int32_t repl = 0, const QString& d = {}) {
    return S.AddRecord(Host, kind, pos, count, repl, d);
  }
  FakeHost Host;
  TKorHUndoStorage S;
};

TEST_F(UndoStorageTest, RecordCarriesHeaderOldBytesDescriptionSelectionAndBothLengths) {
  // Every field set here should come back at a fixed offset in the header checked below.
  Host.State.CaretPosition = 7;
  Host.State.Flags = rfModified | rfCharField | rfUnicode;
  Host.State.Translation = 3;
  Host.State.BytesPerUnit = 2;
  Host.State.SelectionStart = 4;
  Host.State.SelectionEnd = 5;
  Host.State.SelectionAnchor = 5;
  ASSERT_TRUE(Add(rkChangeBytes, 4, 2, 0, QStringLiteral("Typed")));

  // 30 + N (1) + 4, plus the description (5 + 4) and the selection (12).
  const int32_t L = 30 + 1 + 4 + 9 + 12;
  ASSERT_EQ(S.Size(), L);
  // The record length is written both at offset 0 and in the last 4 bytes. Tracing 56: 29 header
  // bytes, 2 old bytes, 5 description bytes plus a 4-byte length, a 12-byte selection triple and
  // the 4-byte trailing length.
  EXPECT_EQ(IntAt(S, 0), L);
  EXPECT_EQ(IntAt(S, L - 4), L);
  // The flags word combines the kind as a single bit, the view flags from the host, rfByteChanged
  // from the host's mark, and one presence bit each for the selection and the description.
  EXPECT_EQ(uint32_t(IntAt(S, 4)), (1u << rkChangeBytes) | rfByteChanged | rfModified | rfCharField | rfUnicode |
                                       rfHasSelection | rfHasDescription)
      << "byte 4 is marked, byte 5 is not";
  // Header fields as traced: caret at 8, position at 12, count at 16, replaced count at 20,
  // translation as one byte at 24, bytes per unit at 25, and old bytes from 29.
  EXPECT_EQ(IntAt(S, 8), 7);
  EXPECT_EQ(IntAt(S, 12), 4);
  EXPECT_EQ(IntAt(S, 16), 2);
  EXPECT_EQ(IntAt(S, 20), 0);
  EXPECT_EQ(S.Memory()[24], 3);
  EXPECT_EQ(IntAt(S, 25), 2);
  EXPECT_EQ(Bytes(S).mid(29, 2), Host.Data.mid(4, 2)) << "the bytes before the change";
  EXPECT_EQ(Bytes(S).mid(31, 5), QByteArray("Typed"));
  // The description's length follows its bytes (31..35) at 36, and the selection triple start,
  // end, anchor then fills 40, 44 and 48.
  EXPECT_EQ(IntAt(S, 36), 5);
  EXPECT_EQ(IntAt(S, 40), 4);
  EXPECT_EQ(IntAt(S, 44), 5);
  EXPECT_EQ(IntAt(S, 48), 5);

  TKorHUndoHeader h;
  QString d;
  // ReadTopHeader finds the newest record, which here is also the only one, and decodes its header
  // and description.
  ASSERT_TRUE(S.ReadTopHeader(h, d));
  EXPECT_EQ(d, "Typed");
  EXPECT_EQ(h.Kind(), rkChangeBytes);
  EXPECT_EQ(S.Description(), "Typed");
  EXPECT_EQ(S.RecordCount(), 1);
}

TEST_F(UndoStorageTest, ReplaceKeepsTheReplacedBytesAndBothCounts) {
  // For a replacement the count field holds the new length and the replaced count the old one, and
  // only the 3 old bytes are kept: 29 + 3 + 4 = 36, written as 30 + 2 + 4.
  ASSERT_TRUE(Add(rkReplace, 10, 3, 5));  // 3 bytes replaced by 5, as the primitives pass them
  EXPECT_EQ(IntAt(S, 16), 5) << "count: the new length";
  EXPECT_EQ(IntAt(S, 20), 3) << "replaced count: the old length";
  EXPECT_EQ(Bytes(S).mid(29, 3), Host.Data.mid(10, 3));
  EXPECT_EQ(S.Size(), 30 + 2 + 4);
  // Without a description the kind's default text is reported.
  EXPECT_EQ(S.Description(), "Replace");
}

TEST_F(UndoStorageTest, GroupDescriptionIsCutTo255Characters) {
  ASSERT_TRUE(Add(rkChangeBytes, 0, 1));
  ASSERT_TRUE(Add(rkChangeBytes, 1, 1));
  // Only two records exist, so a group over three is refused before anything is stored.
  EXPECT_FALSE(Add(rkGroup, 0, 3, 0, {})) << "more records than exist";
  const int64_t start = S.Size();
  ASSERT_TRUE(Add(rkGroup, 0, 2, 0, QString(300, QChar('m'))));
  // A group record keeps no old bytes; its description length sits as a single byte right after
  // the 29-byte header, so the 300 characters are cut to 255.
  EXPECT_EQ(S.Memory()[start + 29], 255);
  EXPECT_EQ(Bytes(S).mid(start + 30, 255), QByteArray(255, 'm'));
  // For a group the count field holds the number of records it covers.
  EXPECT_EQ(IntAt(S, start + 16), 2);
}

TEST_F(UndoStorageTest, TrimmingKeepsTheNewestRecordAndDropsOlderOnesBeyondTheLimit) {
  struct Case {
    int32_t maxUndo;
    int records;
    int expected;
  } cases[] = {{0, 5, 5}, {-1, 5, 5}, {100, 5, 2}, {10, 3, 1}};
  for (const Case& c : cases) {
    TKorHUndoStorage s;
    s.SetMaxUndo(c.maxUndo);
    for (int i = 0; i < c.records; ++i) ASSERT_TRUE(s.AddRecord(Host, rkChangeBytes, i, 20, 0, {}));
    EXPECT_EQ(s.RecordCount(), c.expected) << "MaxUndo " << c.maxUndo;
    EXPECT_EQ(s.Size(), c.expected * (30 + 19 + 4)) << "MaxUndo " << c.maxUndo;
    TKorHUndoHeader h;
    QString d;
    ASSERT_TRUE(s.ReadTopHeader(h, d));
    EXPECT_EQ(h.Position, c.records - 1) << "the newest record stays";
    // The first record in the stream is the oldest kept one, and its position field equals its
    // index: five records with two kept leaves position 3 first.
    EXPECT_EQ(IntAt(s, 12), c.records - c.expected) << "the oldest kept record is first";
  }
}

TEST_F(UndoStorageTest, RecordLargerThanTheLimitStaysUntilTheNextOne) {
  // The 50-byte removal gives an 83-byte record, beyond the limit of 40, yet it stays as the only
  // record. The next record, 29 + 1 + 4 = 34 bytes, pushes it out.
  S.SetMaxUndo(40);
  ASSERT_TRUE(Add(rkRemove, 0, 50));
  EXPECT_EQ(S.RecordCount(), 1);
  ASSERT_TRUE(Add(rkChangeBytes, 0, 1));
  EXPECT_EQ(S.RecordCount(), 1);
  EXPECT_EQ(S.Size(), 34);
}

TEST_F(UndoStorageTest, DamagedOldestRecordIsNotCutAsGarbage) {
  S.SetMaxUndo(60);
  ASSERT_TRUE(Add(rkChangeBytes, 0, 1));
  ASSERT_TRUE(Add(rkChangeBytes, 1, 1));
  // Zeroing the oldest record's leading length leaves it unreadable from the front.
  std::memset(S.Memory(), 0, 4);  // the oldest record's length field
  ASSERT_TRUE(Add(rkChangeBytes, 2, 1));
  // After the third add only the newest record remains: both older ones are gone rather than kept
  // as unparsed bytes.
  EXPECT_EQ(S.RecordCount(), 1);
  EXPECT_EQ(S.Size(), 34);
  EXPECT_EQ(IntAt(S, 12), 2);
}

TEST_F(UndoStorageTest, RefusedRecordChangesNothing) {
  ASSERT_TRUE(Add(rkChangeBytes, 0, 1));
  // A fresh redo block makes CanRedo true, so each refusal below can be checked against losing it.
  S.SetRedoBlock(std::make_unique<TKorHRedoBlock>());
  const QByteArray before = Bytes(S);
  struct Case {
    const char* name;
    TKorHUndoRecordKind kind;
    int32_t pos, count, repl, claimed;
  } cases[] = {
      {"bytes beyond the data", rkRemove, 60, 10, 0, -1},
      {"negative position", rkChangeBytes, -1, 1, 0, -1},
      {"negative count", rkInsert, 0, -5, 0, -1},
      {"record beyond 2 GiB", rkRemove, 0, INT32_MAX - 20, 0, INT32_MAX},
  };
  for (const Case& c : cases) {
    // Each case sets its own claimed size, with -1 falling back to the real 64 bytes.
    Host.ClaimedSize = c.claimed;
    EXPECT_FALSE(Add(c.kind, c.pos, c.count, c.repl)) << c.name;
    EXPECT_EQ(Bytes(S), before) << c.name;
    EXPECT_EQ(S.RecordCount(), 1) << c.name;
    EXPECT_TRUE(S.CanRedo()) << c.name << ": the redo step survives a refused record";
    EXPECT_EQ(S.Description(), "Change byte(s)") << c.name;
  }
}

TEST_F(UndoStorageTest, RecordWithoutMemoryIsRefused) {
  // A removal claimed larger than the memory the child process may have.
  ASSERT_TRUE(Add(rkChangeBytes, 0, 1));
  const QByteArray before = Bytes(S);
  // Claiming 1500 MiB puts the 1400 MiB removal in range, so only the memory for its copy can
  // fail.
  Host.ClaimedSize = 1500 << 20;
  // The helper runs the lambda in a child process under a 1 GiB limit. Exit code 1 means the
  // record was accepted, 2 that a refusal still altered the stream, 0 that nothing changed.
  const int result = test::RunWithMemoryLimit(int64_t(1) << 30, [&] {
    if (Add(rkRemove, 0, 1400 << 20)) return 1;
    return Bytes(S) == before && S.RecordCount() == 1 ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(UndoStorageTest, TopSelectionIsAddedToARecordWithoutOne) {
  // With a default view state this replacement record carries no selection.
  ASSERT_TRUE(Add(rkReplace, 8, 4, 4));
  // Adds a start, end, anchor triple to the top record and rewrites both length fields: 29 + 4 + 4
  // + 12 = 49. Start 8 with length 4 gives end 11 and anchor 8.
  S.SetTopSelection(8, 4);
  const int32_t L = 30 + 3 + 4 + 12;
  ASSERT_EQ(S.Size(), L);
  EXPECT_EQ(IntAt(S, 0), L);
  EXPECT_EQ(IntAt(S, L - 4), L);
  EXPECT_TRUE(uint32_t(IntAt(S, 4)) & rfHasSelection);
  EXPECT_EQ(IntAt(S, 8), 8) << "caret position";
  int32_t start, end, anchor;
  ASSERT_TRUE(S.TopSelection(start, end, anchor));
  EXPECT_EQ(start, 8);
  EXPECT_EQ(end, 11);
  EXPECT_EQ(anchor, 8);
  // A zero length yields end -1, and since the triple already exists the record does not grow
  // again.
  S.SetTopSelection(3, 0);
  EXPECT_EQ(S.Size(), L) << "a second call reuses the triple";
  ASSERT_TRUE(S.TopSelection(start, end, anchor));
  EXPECT_EQ(end, -1);
}

TEST_F(UndoStorageTest, SuspendedStorageRecordsNothingAndCannotUndo) {
  ASSERT_TRUE(Add(rkChangeBytes, 0, 1));
  // Suspend and Resume return the nesting depth; while it is above 0, AddRecord reports success
  // but stores nothing and CanUndo is false.
  EXPECT_EQ(S.Suspend(), 1);
  EXPECT_FALSE(S.CanUndo());
  EXPECT_TRUE(Add(rkChangeBytes, 1, 1));
  EXPECT_EQ(S.RecordCount(), 1);
  EXPECT_EQ(S.Resume(), 0);
  EXPECT_EQ(S.Resume(), 0) << "never below 0";
  EXPECT_TRUE(S.CanUndo());
}

TEST_F(UndoStorageTest, RemovingTheTopRecordMakesTheNextDescriptionCurrentAndRestoresIt) {
  ASSERT_TRUE(Add(rkRemove, 0, 2, 0, QStringLiteral("Cut")));
  ASSERT_TRUE(Add(rkChangeBytes, 0, 1));
  const QByteArray full = Bytes(S);
  // Removing the top record keeps it as the last undone one; restoring it brings back exactly the
  // same bytes.
  S.RemoveTopRecord();
  EXPECT_EQ(S.Description(), "Cut");
  EXPECT_EQ(S.RecordCount(), 1);
  EXPECT_EQ(S.LastUndoneDescription(), "Change byte(s)");
  S.RestoreLastUndone();
  EXPECT_EQ(Bytes(S), full);
  EXPECT_EQ(S.RecordCount(), 2);
  EXPECT_EQ(S.Description(), "Change byte(s)");
}

// ---- the control ----------------------------------------------------------------------------

class UndoTest : public test::EditorTest {
protected:
  void SetUp() override {
    // Drains exceptions shown before the test, so TearDown sees only those raised during it.
    test::TakeShownExceptions();
    test::EditorTest::SetUp();
    Editor->SetReadOnlyView(false);
    // The editor must be shown, exposed, active and focused before synthetic key events reach it.
    Editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    QApplication::setActiveWindow(Editor.get());
    Editor->setFocus();
    QCoreApplication::processEvents();
    // Counts change notifications so a test can check that undo reports its change.
    Editor->OnChange = [this](TCustomKorHexEditor*) { ++Changes; };
  }
  void TearDown() override { EXPECT_TRUE(test::TakeShownExceptions().isEmpty()); }

  void Load(const QByteArray& bytes) {
    test::WriteFile(Path("d.bin"), bytes);
    Editor->LoadFromFile(Path("d.bin"));
    // Notifications from loading are not counted.
    Changes = 0;
  }
  QByteArray Data() {
    QByteArray out(Editor->DataSize(), '\0');
    // ReadBuffer is skipped when the document is empty.
    if (!out.isEmpty()) Editor->ReadBuffer(out.data(), 0, out.size());
    return out;
  }
  QByteArray Stream() { return Bytes(Editor->UndoStorage()); }
  void CtrlKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
    // The event text is the control character a keyboard sends with Ctrl, key - Key_A + 1, so
    // Ctrl+Z carries character 26.
    QTest::sendKeyEvent(QTest::Click, Editor.get(), key, QString(QChar(key - Qt::Key_A + 1)), mods);
  }
  std::pair<int, int> Cell() const { return {Editor->Col(), Editor->Row()}; }
  std::pair<int, int> HexCell(int32_t pos, int nibble = 0) const {
    int c, r;
    Editor->GetCellAtPos(pos, false, c, r);
    // The nibble offset is added to the column, so nibble 1 is the cell for the second hex digit
    // of that byte.
    return {c + nibble, r};
  }

  int Changes = 0;
};

TEST_F(UndoTest, TypedDigitIsUndoneByCtrlZAndRedoneByCtrlShiftZ) {
  Load(QByteArray("\x3C\x10", 2));
  ASSERT_EQ(Cell(), HexCell(0));
  // Typing A in overwrite mode on the first nibble of 0x3C sets the high digit: 0xAC, with the
  // caret moving on to the second nibble.
  QTest::keyClick(Editor.get(), Qt::Key_A);
  ASSERT_EQ(uint8_t(Editor->ByteAt(0)), 0xAC);
  ASSERT_TRUE(Editor->IsByteChanged(0));
  ASSERT_EQ(Cell(), HexCell(0, 1));
  ASSERT_TRUE(Editor->CanUndo());
  const QByteArray recorded = Stream();

  Changes = 0;
  // Ctrl+Z undoes the step: the byte, its mark, the caret cell and the modified state all come
  // back, and the step moves to the redo slot.
  CtrlKey(Qt::Key_Z);
  EXPECT_EQ(uint8_t(Editor->ByteAt(0)), 0x3C);
  EXPECT_FALSE(Editor->IsByteChanged(0));
  EXPECT_EQ(Cell(), HexCell(0));
  EXPECT_FALSE(Editor->Modified());
  EXPECT_FALSE(Editor->CanUndo());
  EXPECT_TRUE(Editor->CanRedo());
  EXPECT_EQ(Editor->RedoDescription(), "Change byte(s)");
  EXPECT_GE(Changes, 1) << "undo reports the change";

  // Ctrl+Shift+Z redoes: the caret returns to the second nibble and the record is put back onto
  // the stack byte for byte; a further Redo returns false.
  CtrlKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(uint8_t(Editor->ByteAt(0)), 0xAC);
  EXPECT_TRUE(Editor->IsByteChanged(0));
  EXPECT_EQ(Cell(), HexCell(0, 1)) << "on the second nibble, as after typing";
  EXPECT_TRUE(Editor->Modified());
  EXPECT_FALSE(Editor->CanRedo()) << "one redo step only";
  EXPECT_EQ(Stream(), recorded) << "the undone record is back on the stack unchanged";
  EXPECT_FALSE(Editor->Redo());
}

TEST_F(UndoTest, MarkCarriedBeforeTheChangeComesBack) {
  Load(QByteArray("\x00\x00", 2));
  QTest::keyClick(Editor.get(), Qt::Key_1);  // byte 0 becomes 10, marked
  // Back onto the first nibble of byte 0, so the second digit overwrites the 1 just typed.
  Editor->MoveColRow(HexCell(0).first, HexCell(0).second, true, true);
  QTest::keyClick(Editor.get(), Qt::Key_2);  // and 20
  // The second record was taken while byte 0 was already marked, so undoing it keeps the mark and
  // the modified state; only undoing the first clears both.
  Editor->Undo();
  EXPECT_EQ(uint8_t(Editor->ByteAt(0)), 0x10);
  EXPECT_TRUE(Editor->IsByteChanged(0)) << "the first change's mark stays";
  EXPECT_TRUE(Editor->Modified());
  Editor->Undo();
  EXPECT_FALSE(Editor->IsByteChanged(0));
  EXPECT_FALSE(Editor->Modified());
}

TEST_F(UndoTest, EveryEditIsUndoneAndRedone) {
  struct Case {
    const char* name;
    std::function<void(TCustomKorHexEditor&)> edit;
    QByteArray after;
  } cases[] = {
      {"insert", [](TCustomKorHexEditor& e) { e.InsertBuffer("xy", 2, 3, {}, true); }, "012xy3456789"},
      {"delete selection",
       [](TCustomKorHexEditor& e) {
         e.SetSelection(2, 4);
         e.DeleteSelection({});
       },
       "0156789"},
      {"replace by more", [](TCustomKorHexEditor& e) { e.ReplaceRange("abcd", 1, 2, 4, {}, false); }, "0abcd3456789"},
      {"replace by fewer", [](TCustomKorHexEditor& e) { e.ReplaceRange("a", 1, 3, 1, {}, true); }, "0a456789"},
      {"replace selection",
       [](TCustomKorHexEditor& e) {
         e.SetSelection(8, 9);
         e.ReplaceSelection("Z", 1, {}, true);
       },
       "01234567Z"},
      {"append", [](TCustomKorHexEditor& e) { e.AppendBuffer("!!", 2, {}, true); }, "0123456789!!"},
      {"backspace", [](TCustomKorHexEditor& e) { e.DeleteAtCaret(true, {}); }, "012456789"},
  };
  const QByteArray original = "0123456789";
  for (const Case& c : cases) {
    Load(original);
    // Each edit starts with the caret on byte 4, which sets the cell that redo must restore.
    Editor->MoveColRow(HexCell(4).first, HexCell(4).second, true, true);
    c.edit(*Editor);
    ASSERT_EQ(Data(), c.after) << c.name;
    const auto editedCell = Cell();
    const QByteArray recorded = Stream();
    ASSERT_EQ(Editor->UndoStorage().RecordCount(), 1) << c.name;

    Editor->Undo();
    EXPECT_EQ(Data(), original) << c.name;
    EXPECT_FALSE(Editor->Modified()) << c.name;
    // Back at 10 bytes the grid must shrink or grow to three rows again.
    EXPECT_EQ(Editor->RowCount(), 3) << c.name << ": the grid follows the length";
    ASSERT_TRUE(Editor->CanRedo()) << c.name;

    EXPECT_TRUE(Editor->Redo()) << c.name;
    EXPECT_EQ(Data(), c.after) << c.name;
    EXPECT_TRUE(Editor->Modified()) << c.name;
    EXPECT_EQ(Cell(), editedCell) << c.name;
    // Redo puts the step back on the stack exactly as first recorded.
    EXPECT_EQ(Stream(), recorded) << c.name;
  }
}

TEST_F(UndoTest, UndoOfAnAppendPutsTheCaretBackOnTheAppendPoint) {
  Load("abc");
  Editor->SetInsertMode(true);
  // Position 3 is one past the last byte, the append point, so typing there grows the data.
  Editor->MoveColRow(HexCell(3).first, HexCell(3).second, true, true);
  ASSERT_EQ(Cell(), HexCell(3));
  QTest::keyClick(Editor.get(), Qt::Key_7);
  ASSERT_EQ(Data(), QByteArray("abc\x70", 4));
  while (Editor->CanUndo()) Editor->Undo();
  EXPECT_EQ(Data(), "abc");
  // After all undos the caret goes back to the append cell, not to the last remaining byte.
  EXPECT_EQ(Cell(), HexCell(3));
}

TEST_F(UndoTest, ReplaceWithoutMovingTheCaretReselectsTheReplacedRange) {
  Load("0123456789");
  // The final false keeps the caret where it is; undoing then selects the 3 replaced bytes, 5..7,
  // with the caret on 5.
  Editor->ReplaceRange("ab", 5, 3, 2, {}, false);
  Editor->Undo();
  EXPECT_EQ(Data(), "0123456789");
  EXPECT_EQ(Editor->SelectionStart(), 5);
  EXPECT_EQ(Editor->SelectionEnd(), 7);
  EXPECT_EQ(Editor->CaretPosition(), 5);
}

TEST_F(UndoTest, UnicodeRecordBringsBackTheModeBothBytesAndBothMarks) {
  Load(QByteArray("\x41\x00\x42\x00", 4));
  Editor->SetUnicodeChars(true);
  Editor->SetUnicodeBigEndian(true);
  // Byte 3 is marked before the change, so undo must keep that mark while clearing byte 2.
  Editor->SetByteAt(3, 0x00);
  Editor->SetByteChanged(3, true);
  Editor->ChangeUnicodeChar(0x0042, 0x3142, {}, 0, 0, 2);
  ASSERT_EQ(Data(), QByteArray("\x41\x00\x42\x31", 4));
  // The mode is changed away after recording, so undo must take Unicode, byte order, unit size and
  // translation from the record rather than from the current view.
  Editor->SetUnicodeChars(false);
  Editor->SetUnicodeBigEndian(false);
  Editor->SetTranslation(tkDos8);

  Editor->Undo();
  EXPECT_TRUE(Editor->UnicodeChars());
  EXPECT_TRUE(Editor->UnicodeBigEndian());
  EXPECT_EQ(Editor->BytesPerUnit(), 2);
  EXPECT_EQ(Editor->Translation(), tkAsIs);
  EXPECT_EQ(Data(), QByteArray("\x41\x00\x42\x00", 4));
  EXPECT_FALSE(Editor->IsByteChanged(2));
  EXPECT_TRUE(Editor->IsByteChanged(3)) << "the second byte's earlier mark";
}

TEST_F(UndoTest, InsertModeRecordBringsBackInsertModeAndLeavesNoMark) {
  Load("abcd");
  Editor->SetInsertMode(true);
  // Changes 'b' at position 1, the last argument, while insert mode is on; undo brings insert mode
  // back as the stored mode.
  Editor->ChangeByte('b', 'X', {}, 0, 0, 1);
  Editor->SetInsertMode(false);
  Editor->Undo();
  EXPECT_TRUE(Editor->StoredInsertMode());
  EXPECT_EQ(Data(), "abcd");
  Editor->SetInsertMode(false);
  EXPECT_FALSE(Editor->IsByteChanged(1));
}

TEST_F(UndoTest, GroupUndoesItsRecordsAndCannotBeRedone) {
  Load("0123456789");
  // Three records follow: a→ at 0 described First, deletion of bytes 2..3 (the selection is
  // inclusive), and appending 23, giving a145678923.
  Editor->ChangeByte('0', 'a', QStringLiteral("First"), 0, 0, 0);
  Editor->SetSelection(2, 3);
  Editor->DeleteSelection({});
  Editor->AppendBuffer("23", 2, {}, false);
  // The group covers the last two records and is a fourth record itself.
  Editor->RecordUndoGroup(2, QStringLiteral("Data moved"));
  EXPECT_EQ(Editor->UndoDescription(), "Data moved");
  ASSERT_EQ(Editor->UndoStorage().RecordCount(), 4);

  // One undo reverts both grouped records and the group, leaving only First, and a group leaves no
  // redo step.
  Editor->Undo();
  EXPECT_EQ(Data(), "a123456789");
  EXPECT_EQ(Editor->UndoStorage().RecordCount(), 1);
  EXPECT_EQ(Editor->UndoDescription(), "First");
  EXPECT_FALSE(Editor->CanRedo());
}

TEST_F(UndoTest, RefusedStepRaisesAndChangesNothing) {
  Load("0123456789");
  // One record and a cleared modified state make the baseline each refused case is compared to.
  Editor->ChangeByte('0', 'a', {}, 0, 0, 0);
  Editor->SetModified(false);
  const QByteArray stream = Stream();
  struct Case {
    const char* name;
    std::function<void()> edit;
  } cases[] = {
      {"deletion under the size lock",
       [this] {
         Editor->SetNoSizeChange(true);
         Editor->SetSelection(1, 2);
         Editor->DeleteSelection({});
       }},
      {"storage refuses bytes beyond the data", [this] { Editor->RecordUndo(rkRemove, 5, 100, 0, {}); }},
      {"group over more records than exist", [this] { Editor->RecordUndoGroup(3, {}); }},
  };
  for (const Case& c : cases) {
    // Each case starts without the size lock so only the first case's own call sets it.
    Editor->SetNoSizeChange(false);
    // A refused step surfaces as a shown message and must leave data, stream and modified state as
    // they were.
    EXPECT_EQ(test::MessageOf([&] { c.edit(); }), "Cannot update undo storage") << c.name;
    EXPECT_EQ(Data(), "a123456789") << c.name;
    EXPECT_EQ(Stream(), stream) << c.name;
    EXPECT_FALSE(Editor->Modified()) << c.name;
  }
  Editor->SetNoSizeChange(true);
  // A replacement that keeps the size passes the lock, returns the 3 bytes written and adds a
  // second record.
  EXPECT_EQ(Editor->ReplaceRange("xyz", 0, 3, 3, {}, true), 3) << "a same-size replacement passes the lock";
  EXPECT_EQ(Editor->UndoStorage().RecordCount(), 2);
}

TEST_F(UndoTest, EmptyBufferAcceptsOnlyGrowingSteps) {
  ASSERT_EQ(Editor->DataSize(), 0);
  // Every kind that reads existing bytes is refused at position 0 of an empty document.
  for (auto kind : {rkRemove, rkChangeBytes, rkReplace})
    EXPECT_EQ(test::MessageOf([&] { Editor->RecordUndo(kind, 0, 1, 1, {}); }), "Cannot update undo storage") << kind;
  EXPECT_FALSE(Editor->Modified());
  // Appending and inserting only grow the data, so they are recorded, and undoing both returns to
  // size 0 unmodified.
  Editor->AppendBuffer("ab", 2, {}, true);
  Editor->InsertBuffer("c", 1, 0, {}, true);
  EXPECT_EQ(Editor->UndoStorage().RecordCount(), 2);
  Editor->Undo();
  Editor->Undo();
  EXPECT_EQ(Editor->DataSize(), 0);
  EXPECT_FALSE(Editor->Modified());
}

TEST_F(UndoTest, LoadingAndSavingToTheOwnFileEmptyTheStorage) {
  Load("abcd");
  Editor->ChangeByte('a', 'b', {}, 0, 0, 0);
  // Saving to the loaded file empties the undo storage.
  Editor->SaveToFile(Path("d.bin"), true);
  EXPECT_FALSE(Editor->CanUndo());
  Editor->ChangeByte('b', 'c', {}, 0, 0, 0);
  Editor->Undo();
  ASSERT_TRUE(Editor->CanRedo());
  // Loading drops both undo and redo, leaving an empty stream.
  Editor->LoadFromFile(Path("d.bin"));
  EXPECT_FALSE(Editor->CanUndo());
  EXPECT_FALSE(Editor->CanRedo());
  EXPECT_EQ(Stream().size(), 0);
}

TEST_F(UndoTest, NewChangeDiscardsTheRedoStepAndReadOnlyViewHidesBoth) {
  Load("abcd");
  Editor->ChangeByte('a', 'b', {}, 0, 0, 0);
  Editor->ChangeByte('b', 'c', {}, 0, 0, 1);
  Editor->Undo();
  ASSERT_TRUE(Editor->CanRedo());
  // A read-only view reports neither undo nor redo, and Ctrl+Z leaves bbcd, the state after the
  // first change.
  Editor->SetReadOnlyView(true);
  EXPECT_FALSE(Editor->CanUndo());
  EXPECT_FALSE(Editor->CanRedo());
  CtrlKey(Qt::Key_Z);
  EXPECT_EQ(Data(), "bbcd") << "Ctrl+Z does nothing in a read-only view";
  Editor->SetReadOnlyView(false);
  // A new change after an undo discards the redo step.
  Editor->ChangeByte('c', 'd', {}, 0, 0, 2);
  EXPECT_FALSE(Editor->CanRedo());
}

// The view state a step was recorded under may no longer fit the layout: Unicode mode cannot
// come back at 17 bytes per row. The step then completes without it, and only once.
TEST_F(UndoTest, StepRecordedUnderAnotherLayoutCompletesWholeAndOnlyOnce) {
  const QByteArray original = test::Pattern(16);
  auto zoomIn = [this] {
    const QPoint at(Editor->viewport()->width() / 2, 5);
    // A Ctrl+wheel step of 120 upward on the viewport; the assertion below expects it to give 17
    // bytes per row.
    QWheelEvent ev(at, Editor->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(Editor->viewport(), &ev);
  };
  Load(original);
  Editor->SetUnicodeChars(true);
  // Insert toggles insert mode, so typing A in Unicode mode inserts a 2-byte unit: 16 becomes 18
  // bytes.
  QTest::keyClick(Editor.get(), Qt::Key_Insert);
  QTest::keyClick(Editor.get(), Qt::Key_A);
  const QByteArray typed = Data();
  ASSERT_EQ(typed.size(), 18) << "one 2-byte unit inserted";
  Editor->SetUnicodeChars(false);
  zoomIn();
  ASSERT_EQ(Editor->BytesPerRow(), 17);

  CtrlKey(Qt::Key_Z);
  // The step must finish without any shown exception even though its recorded Unicode mode cannot
  // be restored.
  EXPECT_EQ(test::TakeShownExceptions(), QStringList());
  EXPECT_EQ(Data(), original);
  EXPECT_FALSE(Editor->UnicodeChars()) << "Unicode mode does not fit 17 bytes per row";
  EXPECT_EQ(Editor->BytesPerRow(), 17);
  EXPECT_FALSE(Editor->CanUndo()) << "the step left the stack";
  EXPECT_FALSE(Editor->Modified());
  EXPECT_LE(Editor->CaretPosition(), Editor->DataSize());
  // Had the step stayed on the stack, this second Ctrl+Z would undo again.
  CtrlKey(Qt::Key_Z);
  EXPECT_EQ(Data(), original) << "a second Ctrl+Z has nothing left to undo";

  // Redo the same way: a redo step taken in Unicode mode, redone at 17 bytes per row.
  Editor->SetBytesPerRow(16);
  CtrlKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(Data(), typed);
  Editor->SetUnicodeChars(true);
  CtrlKey(Qt::Key_Z);
  ASSERT_EQ(Data(), original);
  ASSERT_TRUE(Editor->CanRedo());
  Editor->SetUnicodeChars(false);
  zoomIn();
  CtrlKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(test::TakeShownExceptions(), QStringList());
  EXPECT_EQ(Data(), typed);
  EXPECT_FALSE(Editor->UnicodeChars());
  EXPECT_FALSE(Editor->CanRedo());
  EXPECT_TRUE(Editor->CanUndo());
  CtrlKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Data(), typed) << "a second redo has nothing left to redo";
}

// A step whose data change cannot get its memory changes nothing: data, stack and redo step
// stay as they were.
TEST_F(UndoTest, StepWithoutMemoryChangesNothing) {
  const int size = 64 << 20;
  // The document is 64 MiB so that undoing its removal needs a large allocation.
  Load(test::Pattern(size));
  // Changes position 0 from 0 to 1 first, so a record lies below the deletions.
  Editor->ChangeByte(0, 1, {}, 0, 0, 0);
  Editor->SetSelection(0, size - 1);
  Editor->DeleteSelection({});
  ASSERT_EQ(Editor->DataSize(), 0);
  Editor->Undo();  // brings the 64 MiB back and leaves a redo step that removes them
  ASSERT_EQ(Editor->DataSize(), size);
  Editor->SetSelection(0, size - 1);
  // The second deletion discards the redo step left by the undo, so no redo step exists from here
  // on.
  Editor->DeleteSelection({});
  auto& storage = const_cast<TKorHUndoStorage&>(Editor->UndoStorage());
  const int64_t streamSize = storage.Size();
  const int32_t records = storage.RecordCount();
  // The undo needs the 64 MiB again for the data; the child may have half of that.
  const int64_t inUse = test::AddressSpaceInUse();
  ASSERT_GT(inUse, 0);
  // The child may add only 32 MiB beyond what it already uses. Exit code 1 means the undo
  // succeeded; 2, 4 and 5 mean data, stack or redo state changed despite the failure.
  const int result = test::RunWithMemoryLimit(inUse + size / 2, [&] {
    try {
      Editor->Undo();
      return 1;
    } catch (const EOutOfMemory&) {
    }
    if (Editor->DataSize() != 0) return 2;
    if (storage.Size() != streamSize || storage.RecordCount() != records) return 4;
    if (Editor->CanRedo()) return 5;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(UndoTest, SuspendedRecordingStillMarksTheDocumentModified) {
  Load("abcd");
  Editor->ChangeByte('a', 'b', {}, 0, 0, 0);
  // Recording is suspended but the change is still applied and still marks the document modified.
  EXPECT_EQ(Editor->SuspendUndo(), 1);
  Editor->SetModified(false);
  Editor->ChangeByte('b', 'c', {}, 0, 0, 1);
  EXPECT_TRUE(Editor->Modified());
  EXPECT_FALSE(Editor->CanUndo());
  EXPECT_EQ(Editor->ResumeUndo(), 0);
  EXPECT_EQ(Editor->UndoStorage().RecordCount(), 1) << "the suspended change left no record";
  Editor->Undo();
  // bbcd became bccd while suspended; undoing only the first change gives accd.
  EXPECT_EQ(Data(), "accd") << "only the recorded change is reverted";
}

// A bookmark table of plain positions, enough to see where undo moves them.
class BookmarkedEditor : public TKorHexEditorEx {
public:
  std::vector<int32_t> Marks;
  // Each mark at or after From moves by Delta; undo and redo are expected to use the snapshot pair
  // rather than shifting back.
  void ShiftBookmarks(int32_t From, int32_t Delta) override {
    for (int32_t& m : Marks)
      if (m >= From) m += Delta;
  }
  std::vector<int32_t> BookmarkSnapshot() const override { return Marks; }
  void RestoreBookmarkSnapshot(const std::vector<int32_t>& Positions) override { Marks = Positions; }
};

TEST_F(UndoTest, BookmarksFollowTheChangeAndComeBackOnUndoAndRedo) {
  struct Case {
    const char* name;
    std::function<void(TCustomKorHexEditor&)> edit;
    std::vector<int32_t> after;
  } cases[] = {
      {"insert", [](TCustomKorHexEditor& e) { e.InsertBuffer("xy", 2, 3, {}, true); }, {1, 2, 10}},
      {"remove",
       [](TCustomKorHexEditor& e) {
         e.SetSelection(4, 5);
         e.DeleteSelection({});
       },
       {1, 2, 6}},
      {"replace by more", [](TCustomKorHexEditor& e) { e.ReplaceRange("abcd", 2, 1, 4, {}, false); }, {1, 2, 11}},
      {"replace by fewer", [](TCustomKorHexEditor& e) { e.ReplaceRange("a", 2, 2, 1, {}, false); }, {1, 2, 7}},
  };
  for (const Case& c : cases) {
    // Each case uses its own editor so marks and undo storage start fresh.
    auto editor = std::make_unique<BookmarkedEditor>();
    editor->Loaded();
    test::WriteFile(Path("b.bin"), "0123456789");
    editor->LoadFromFile(Path("b.bin"));
    editor->Marks = {1, 2, 8};
    c.edit(*editor);
    EXPECT_EQ(editor->Marks, c.after) << c.name;
    editor->Undo();
    EXPECT_EQ(editor->Marks, (std::vector<int32_t>{1, 2, 8})) << c.name;
    // Clobbering the marks shows that redo restores the saved after-state instead of shifting from
    // whatever is current.
    editor->Marks = {0};
    ASSERT_TRUE(editor->Redo()) << c.name;
    EXPECT_EQ(editor->Marks, c.after) << c.name << ": as they were before the undo";
  }
}

TEST_F(UndoTest, NibbleStepsAreUndoneAndRedone) {
  struct Case {
    const char* name;
    TKorHUndoRecordKind kind;
    // Inserting nibble 7 before AB CD shifts every following digit: 7A BC D0. Deleting the A digit
    // gives BC D0.
    QByteArray after;  // the data once the step has moved it by half a byte from byte 1
  } cases[] = {
      {"insert nibble", rkInsertNibble, QByteArray("\x11\x7A\xBC\xD0", 4)},
      {"delete nibble", rkDeleteNibble, QByteArray("\x11\xBC\xD0", 3)},
  };
  const QByteArray original("\x11\xAB\xCD", 3);
  for (const Case& c : cases) {
    Load(original);
    // The record is taken before the data is changed by hand, as the primitives do, so it holds
    // the bytes from 1 onward as they were.
    Editor->RecordUndo(c.kind, 1, 1, 0, {});
    Editor->DataStorage().SetSize(c.after.size());
    Editor->WriteBuffer(c.after.constData(), 0, c.after.size());
    Editor->Undo();
    EXPECT_EQ(Data(), original) << c.name;
    EXPECT_FALSE(Editor->Modified()) << c.name;
    ASSERT_TRUE(Editor->Redo()) << c.name;
    EXPECT_EQ(Data(), c.after) << c.name;
  }
}

TEST_F(UndoTest, MegabyteReplacementIsOneRecordOfItsOldBytes) {
  const int size = 1 << 20;
  Load(test::Pattern(size + 16));
  const QByteArray fresh(size, 'z');
  // Replacing 1 MiB in place at 8 must be one record holding only the old bytes.
  Editor->ReplaceRange(fresh.constData(), 8, size, size, {}, false);
  EXPECT_EQ(Editor->UndoStorage().RecordCount(), 1);
  EXPECT_LT(Stream().size(), size + 64) << "the old bytes plus a header";
  Editor->Undo();
  EXPECT_EQ(Data(), test::Pattern(size + 16));
  EXPECT_TRUE(Editor->Redo());
  EXPECT_EQ(Data().mid(8, size), fresh);
}

TEST_F(UndoTest, DataStaysRightWhenLargeRemovalsShrinkAndRegrowTheBlocks) {
  // Large enough for both blocks to give pages back when they shrink by more than a quarter,
  // and without a period that would hide bytes landing at the wrong place.
  const int size = 12 << 20;
  QByteArray original(size, '\0');
  uint32_t x = 12345;
  // A linear congruential sequence taking the top byte of each step, so no short period repeats.
  for (char& c : original) c = char((x = x * 1103515245u + 12345u) >> 24);
  Load(original);
  // Removes 8 MiB starting at 3 MiB, leaving 4 MiB.
  const int from = 3 << 20, count = 8 << 20;
  const QByteArray removed = original.left(from) + original.mid(from + count);

  Editor->SetSelection(from, from + count - 1);
  Editor->DeleteSelection({});
  ASSERT_EQ(Data(), removed);
  Editor->Undo();  // the document regrows over pages it gave back
  EXPECT_EQ(Data(), original);
  ASSERT_TRUE(Editor->Redo());
  EXPECT_EQ(Data(), removed);
  Editor->Undo();
  ASSERT_EQ(Data(), original);

  // A small change trims the large record (beyond the undo limit) and the redo copy; the
  // storage shrinks and gives its pages back, and what is left still undoes.
  const char byte = 0x42;
  // This record trims the 8 MiB one, and the redo copy, out of the storage.
  Editor->ReplaceRange(&byte, 5, 1, 1, {}, false);
  EXPECT_EQ(Editor->UndoStorage().RecordCount(), 1);
  EXPECT_LT(Stream().size(), 1024);
  Editor->SetSelection(0, count - 1);
  Editor->DeleteSelection({});
  // Deleting the first 8 MiB and changing byte 0 again leaves only the newest record, so the undo
  // below restores just byte 0 of original.mid(count).
  Editor->ReplaceRange(&byte, 0, 1, 1, {}, false);
  EXPECT_EQ(Editor->UndoStorage().RecordCount(), 1);
  Editor->Undo();
  QByteArray expected = original.mid(count);
  EXPECT_EQ(Data(), expected);
  // The document grows back past everything it ever held.
  Editor->InsertBuffer(original.constData(), size, Editor->DataSize(), {}, false);
  expected += original;
  EXPECT_EQ(Data(), expected);
}

}  // namespace
}  // namespace vexa
