// The editing primitives, the edit gate, the changed-byte marks and the notifications.

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "hexeditor/Messages.h"

using namespace vexa;
using namespace vexa::test;

// Loads bytes through a file in the test directory and reads the whole buffer back. The tests rely
// on a load leaving Modified false and no undo records.
class PrimitivesTest : public EditorTest {
protected:
  void Load(const QByteArray& bytes) {
    WriteFile(Path("d.bin"), bytes);
    Editor->LoadFromFile(Path("d.bin"));
  }
  QByteArray Data() {
    // Sized from DataSize, so empty data gives an empty array.
    QByteArray out(Editor->DataSize(), '\0');
    Editor->ReadBuffer(out.data(), 0, Editor->DataSize());
    return out;
  }
};

TEST_F(PrimitivesTest, InsertionMovesTheTailSelectsTheNewBytesAndDropsMarksBehindIt) {
  Load("abcdefgh");
  // Every byte is marked changed, so the check below can see which marks survive the insertion.
  for (int i = 0; i < 8; ++i) Editor->SetByteChanged(i, true);
  int changes = 0;
  Editor->OnChange = [&](TCustomKorHexEditor*) { ++changes; };
  // Buffer, count, then position: "XY" goes in at 3. The new bytes 3..4 are selected and one
  // change is reported. The mark of byte 2, before the insertion point, survives; the marks from 3
  // on are dropped.
  Editor->InsertBuffer("XY", 2, 3, "Insert", false);
  EXPECT_EQ(Data(), "abcXYdefgh");
  EXPECT_EQ(Editor->SelectionStart(), 3);
  EXPECT_EQ(Editor->SelectionEnd(), 4);
  EXPECT_TRUE(Editor->Modified());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(Editor->IsByteChanged(2));
  EXPECT_FALSE(Editor->IsByteChanged(3));
  EXPECT_FALSE(Editor->IsByteChanged(7));
}

TEST_F(PrimitivesTest, InsertWithMoveCaretPutsTheCaretOnTheLastInsertedByte) {
  Load("abcdefgh");
  // Three bytes inserted at 1 are selected as 1..3. Moving the caret puts it on 3, the last
  // inserted byte.
  Editor->InsertBuffer("XYZ", 3, 1, "Insert", true);
  EXPECT_EQ(Editor->CaretPosition(), 3);
  EXPECT_EQ(Editor->SelectionStart(), 1);
  EXPECT_EQ(Editor->SelectionEnd(), 3);
}

TEST_F(PrimitivesTest, AppendAddsAtTheEndAndSelectsIt) {
  Load("abc");
  // Two bytes appended to three are selected as 3..4, with the caret at 3.
  Editor->AppendBuffer("de", 2, "Append", true);
  EXPECT_EQ(Data(), "abcde");
  EXPECT_EQ(Editor->CaretPosition(), 3);
  EXPECT_EQ(Editor->SelectionStart(), 3);
  EXPECT_EQ(Editor->SelectionEnd(), 4);
  // A null buffer with a count appends nothing.
  Editor->AppendBuffer(nullptr, 5, "Append", true);  // nothing to append
  EXPECT_EQ(Editor->DataSize(), 5);
}

TEST_F(PrimitivesTest, ReplaceRangeGrowsShrinksOrOverwrites) {
  struct Case {
    int pos, oldCount, newCount;
    QByteArray with, expected;
  };
  // Fields are position, bytes replaced and bytes written. In the last case 6 + 3 passes the 8
  // bytes, so both counts are cut to 2 and "XY" replaces "gh". The return value is the count
  // written, min(newCount, 8 - pos).
  const Case cases[] = {
      {2, 2, 2, "XY", "abXYefgh"},
      {2, 3, 1, "X", "abXfgh"},
      {2, 1, 3, "XYZ", "abXYZdefgh"},
      {6, 3, 3, "XYZ", "abcdefXY"},  // one past the end: cut to the data, both counts alike
  };
  for (const Case& c : cases) {
    Load("abcdefgh");
    const int written = Editor->ReplaceRange(c.with.constData(), c.pos, c.oldCount, c.newCount, "Replace", false);
    EXPECT_EQ(Data(), c.expected) << c.pos << "/" << c.oldCount << "/" << c.newCount;
    EXPECT_EQ(written, std::min<int>(c.newCount, 8 - c.pos));
  }
}

TEST_F(PrimitivesTest, ReplaceRangeReachingPastTheEndIsRefused) {
  Load("abcdefgh");
  // Here the counts differ (4 replaced, 2 written), so the range is not cut as in the last case
  // above. The call is refused and nothing changes.
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->ReplaceRange("XY", 6, 4, 2, "Replace", false); }), msgDataBounds);
  EXPECT_EQ(Data(), "abcdefgh");
  EXPECT_FALSE(Editor->Modified());
}

TEST_F(PrimitivesTest, ReplaceSelectionReplacesTheSelectedBytes) {
  Load("abcdefgh");
  // Three selected bytes (2..4) are replaced by two. The new bytes 2..3 are selected and the caret
  // stands right after them at 3.
  Editor->SetSelection(2, 4);
  Editor->ReplaceSelection("XY", 2, "Replace", true);
  EXPECT_EQ(Data(), "abXYfgh");
  EXPECT_EQ(Editor->SelectionStart(), 2);
  EXPECT_EQ(Editor->SelectionEnd(), 3);
  EXPECT_EQ(Editor->CaretPosition(), 3);
}

TEST_F(PrimitivesTest, ZeroLengthInsertionsChangeNothing) {
  Load("abcdefgh");
  Editor->MoveCaretToPos(3, false);
  // Each edit has a zero count. It must leave the data, the absent selection (-1), the undo
  // records and Modified untouched.
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"InsertBuffer", [&] { Editor->InsertBuffer("", 0, 3, "Insert", true); }},
      {"InsertBuffer, no caret move", [&] { Editor->InsertBuffer("", 0, 3, "Insert", false); }},
      {"ReplaceSelection without a selection", [&] { Editor->ReplaceSelection("", 0, "Replace", true); }},
      {"AppendBuffer", [&] { Editor->AppendBuffer("", 0, "Append", true); }},
  };
  for (const auto& [name, edit] : edits) {
    edit();
    EXPECT_EQ(Data(), "abcdefgh") << name;
    EXPECT_EQ(Editor->SelectionAnchor(), -1) << name;
    EXPECT_EQ(Editor->SelectionStart(), -1) << name;
    EXPECT_EQ(Editor->SelectionEnd(), -1) << name;
    EXPECT_EQ(Editor->SelectionLength(), 0) << name;
    EXPECT_EQ(Editor->UndoStorage().RecordCount(), 0) << name;
    EXPECT_FALSE(Editor->Modified()) << name;
  }
  // A later deletion works on the byte at the caret.
  Editor->DeleteSelection({});
  EXPECT_EQ(Data(), "abcefgh");
  // Negative counts are outside any data.
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->InsertBuffer("", -1, 3, "Insert", true); }), msgDataBounds);
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->AppendBuffer("x", -1, "Append", true); }), msgDataBounds);
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->ReplaceRange("x", 0, 1, -1, "Replace", true); }), msgDataBounds);
  EXPECT_EQ(Data(), "abcefgh");
}

// Each replacement shrinks the data below the caret at 7. Afterwards the caret and the selection
// end must be inside the data, and a digit typed in overwrite mode must leave the size as it is.
TEST_F(PrimitivesTest, CaretStaysOnTheDataWhenAReplacementShrinksIt) {
  Load("abcdefgh");
  Editor->SetReadOnlyView(false);
  struct Case {
    const char* name;
    std::function<void()> replace;
    QByteArray after;
  } cases[] = {
      {"selection by fewer bytes",
       [&] {
         Editor->SetSelection(2, 7);
         Editor->MoveCaretToPos(7, false);
         // The selection is set again after the caret move, so it is in place when the replacement
         // runs.
         Editor->SetSelection(2, 7);
         Editor->ReplaceSelection("X", 1, "Replace", false);
       },
       "abX"},
      {"selection by nothing, caret following",
       [&] {
         Editor->SetSelection(1, 2);
         Editor->ReplaceSelection("", 0, "Replace", true);
       },
       "adefgh"},
      {"range by fewer bytes", [&] { Editor->ReplaceRange("Y", 1, 4, 1, "Replace", false); }, "aYfgh"},
  };
  for (const Case& c : cases) {
    Load("abcdefgh");
    Editor->MoveCaretToPos(7, false);
    c.replace();
    ASSERT_EQ(Data(), c.after) << c.name;
    EXPECT_LT(Editor->CaretPosition(), Editor->DataSize()) << c.name;
    EXPECT_LT(Editor->SelectionEnd(), Editor->DataSize()) << c.name;
    // The selection start may be -1 only when there is no anchor; otherwise it must be a real
    // position.
    EXPECT_GE(Editor->SelectionStart(), Editor->SelectionAnchor() < 0 ? -1 : 0) << c.name;
    // Typing where the caret stands works.
    Editor->SetCaretInCharField(false);
    QTest::keyClick(Editor.get(), Qt::Key_7);
    EXPECT_EQ(Editor->DataSize(), c.after.size()) << c.name;
  }
}

// A digit typed over a selection in insert mode, with the caret on the low digit of the last
// byte: the data shrinks under the caret, which must end on a cell that takes digits, not on
// the low digit of the append point (which has none).
TEST_F(PrimitivesTest, TypingOverASelectionLeavesTheCaretOnACellThatTakesDigits) {
  // 17 bytes at 14 per row leave bytes 14–16 on the last row. Insert mode is on, and Right puts
  // the caret on byte 16's low digit.
  Load(QByteArray(17, '\x3c'));
  Editor->SetReadOnlyView(false);
  Editor->SetBytesPerRow(14);
  Editor->SetInsertMode(true);
  Editor->MoveCaretToPos(16, false);
  QTest::keyClick(Editor.get(), Qt::Key_Right);  // the low digit of the last byte
  ASSERT_EQ(Editor->CaretPosition(), 16);
  Editor->SetSelection(14, 15);
  // The typed digit replaces the two selected bytes with one zero byte. The old byte 16 moves to
  // 15 and the data ends at 16.
  QTest::keyClick(Editor.get(), Qt::Key_0);
  ASSERT_EQ(Data(), QByteArray(14, '\x3c') + QByteArray(1, '\0') + QByteArray(1, '\x3c'));
  // The state to avoid: the caret at the append point, in the hex field, on an odd column past 2,
  // which is a low digit.
  const bool lowDigitOfAppendPoint =
      Editor->CaretPosition() == Editor->DataSize() && !Editor->CaretInCharField() && (Editor->Col() - 2) % 2 != 0;
  EXPECT_FALSE(lowDigitOfAppendPoint) << "column " << Editor->Col();
  QTest::keyClick(Editor.get(), Qt::Key_5);  // taken where the caret stands
  // In insert mode the digit inserts a byte, bringing the size back to 17.
  EXPECT_EQ(Editor->DataSize(), 17);
}

// Replacements that end at the end of the data, where the row of the old caret position can
// be gone afterwards: each completes whole (one step, the caret on the data, undone by one
// undo) in both modes, and one that cannot be made changes nothing.
TEST_F(PrimitivesTest, ReplacementsAtTheEndCompleteWholeWithTheCaretOnTheData) {
  struct Case {
    const char* name;
    QByteArray data;
    std::function<void()> replace;
    QByteArray after;
  } cases[] = {
      {"last byte replaced by nothing", "ab",
       [&] {
         Editor->SetSelection(1, 1);
         Editor->ReplaceSelection("", 0, "Replace", true);
       },
       "a"},
      {"last byte replaced by nothing, caret kept", "ab",
       [&] {
         Editor->SetSelection(1, 1);
         Editor->ReplaceSelection("", 0, "Replace", false);
       },
       "a"},
      {"everything replaced by nothing", "abc",
       [&] {
         Editor->SetSelection(0, 2);
         Editor->ReplaceSelection("", 0, "Replace", true);
       },
       ""},
      {"tail range by fewer bytes", "abcd", [&] { Editor->ReplaceRange("X", 2, 2, 1, "Replace", true); }, "abX"},
      {"tail range by nothing", "abcd", [&] { Editor->ReplaceRange("", 2, 2, 0, "Replace", true); }, "ab"},
      {"nothing at the end by nothing", "abcd", [&] { Editor->ReplaceRange("", 4, 0, 0, "Replace", true); }, "abcd"},
  };
  // Each case runs in both modes with one byte per row. That way the caret's old row at the end
  // can disappear.
  for (const bool insertMode : {false, true}) {
    for (const Case& c : cases) {
      const std::string name = std::string(c.name) + (insertMode ? ", insert mode" : ", overwrite mode");
      Load(c.data);
      Editor->SetReadOnlyView(false);
      Editor->SetBytesPerRow(1);
      Editor->SetInsertMode(insertMode);
      Editor->MoveCaretToPos(Editor->DataSize() - 1, false);
      // The replacement must throw nothing.
      EXPECT_EQ(MessageOf([&] { c.replace(); }), "no exception") << name;
      EXPECT_EQ(Data(), c.after) << name;
      // Exactly one undo record per replacement, even for the case that replaces nothing with
      // nothing.
      EXPECT_EQ(Editor->UndoStorage().RecordCount(), 1) << name;
      // Insert mode allows the caret on the append point DataSize. Overwrite mode allows only a
      // byte, which is 0 when the data is empty.
      const int32_t last = insertMode ? Editor->DataSize() : std::max(0, Editor->DataSize() - 1);
      EXPECT_GE(Editor->CaretPosition(), 0) << name;
      EXPECT_LE(Editor->CaretPosition(), last) << name;
      EXPECT_LT(Editor->Row(), Editor->RowCount()) << name;
      EXPECT_LT(Editor->SelectionEnd(), Editor->DataSize()) << name;
      Editor->Undo();
      EXPECT_EQ(Data(), c.data) << name;
    }
  }
  // A position past the end is outside the data even when nothing is replaced there, also
  // with the recording suspended (which used to write the bytes behind a gap).
  for (const bool suspended : {false, true}) {
    Load("abcd");
    if (suspended) Editor->SuspendUndo();
    // Position 5 of four bytes is refused even with zero counts, and leaves no record or
    // modification.
    EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->ReplaceRange("XY", 5, 0, 2, "Replace", true); }), msgDataBounds)
        << suspended;
    EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->ReplaceRange("", 5, 0, 0, "Replace", true); }), msgDataBounds)
        << suspended;
    if (suspended) Editor->ResumeUndo();
    EXPECT_EQ(Data(), "abcd") << suspended;
    EXPECT_FALSE(Editor->Modified()) << suspended;
    EXPECT_EQ(Editor->UndoStorage().RecordCount(), 0) << suspended;
  }
}

TEST_F(PrimitivesTest, LoadingAnEmptyFileEndsTheSelection) {
  Load("abcdefgh");
  Editor->SetSelection(0, 4);
  // Inclusive ends: 0..4 is five bytes.
  ASSERT_EQ(Editor->SelectionLength(), 5);
  Load("");
  EXPECT_EQ(Editor->SelectionAnchor(), -1);
  EXPECT_EQ(Editor->SelectionStart(), -1);
  EXPECT_EQ(Editor->SelectionEnd(), -1);
  EXPECT_EQ(Editor->SelectionLength(), 0);
}

TEST_F(PrimitivesTest, ExtremeArgumentsAreRefusedOrLaidOutWithoutOverflow) {
  Load("abcdefgh");
  // Extreme positions and counts must be refused by the bounds check without wrapping around.
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->ReplaceRange("x", INT32_MIN, 1, 1, "Replace", true); }),
            msgDataBounds);
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->ReplaceRange("x", 0, INT32_MIN, 1, "Replace", true); }),
            msgDataBounds);
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->ReplaceRange("x", INT32_MAX, INT32_MAX, 1, "Replace", true); }),
            msgDataBounds);
  EXPECT_EQ(Data(), "abcdefgh");
  // The absolute value of a negative position is used.
  EXPECT_EQ(Editor->ReplaceRange("x", -2, 1, 1, "Replace", true), 1);
  EXPECT_EQ(Data(), "abxdefgh");

  // A block longer than any row marks no column as a block end.
  const int w = Editor->CharWidth();
  Editor->SetBytesPerBlock(INT32_MAX);
  // With no block end in any row, only the column groups widen a column: the last digit of each
  // two-byte group (5, 9, … where c % 4 == 1) is twice a character wide.
  for (int c = 2; c <= 32; ++c) EXPECT_EQ(Editor->ColWidths(c), c % 4 == 1 ? 2 * w : w) << "hex column " << c;
}

TEST_F(PrimitivesTest, SizeLockKeepsTheLengthOrRefusesTheEdit) {
  Load("abcdefgh");
  Editor->SetNoSizeChange(true);
  // Under the size lock, insertion and appending are refused with the undo-storage message and
  // change nothing.
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->InsertBuffer("X", 1, 0, "Insert", false); }), msgUndoStorage);
  EXPECT_EQ(MessageOf<EKorHexEditor>([&] { Editor->AppendBuffer("X", 1, "Append", false); }), msgUndoStorage);
  EXPECT_EQ(Data(), "abcdefgh");
  EXPECT_FALSE(Editor->Modified());
  // A replacement keeps the selection's length: a longer text is cut to it.
  Editor->SetSelection(1, 2);
  // The two selected bytes 1..2 take only "WX".
  Editor->ReplaceSelection("WXYZ", 4, "Replace", true);
  EXPECT_EQ(Data(), "aWXdefgh");
  // A shorter one shrinks the replaced range instead.
  Editor->SetSelection(4, 6);
  Editor->ReplaceSelection("Q", 1, "Replace", true);
  // Only byte 4 is overwritten with "Q", and the length stays eight.
  EXPECT_EQ(Data(), "aWXdQfgh");
  // Two bytes written over one under the size lock: only one is written, and it is returned.
  EXPECT_EQ(Editor->ReplaceRange("12", 0, 1, 2, "Replace", false), 1);
  EXPECT_EQ(Data(), "1WXdQfgh");
}

TEST_F(PrimitivesTest, EmptyBufferOnlyAcceptsInsertionAndAppending) {
  EXPECT_EQ(Editor->DataSize(), 0);
  TKorHexEditorEx& e = *Editor;
  // On empty data, only insertion, appending and whole-data kinds pass the edit gate. Every kind
  // that works on existing bytes is refused.
  EXPECT_TRUE(e.EditAllowed(rkInsert, 1, 0));
  EXPECT_TRUE(e.EditAllowed(rkAppend, 1, 0));
  EXPECT_TRUE(e.EditAllowed(rkAllData, 0, 0));
  for (TKorHUndoRecordKind k : {rkChangeBytes, rkRemove, rkReplace, rkInsertNibble, rkConvert, rkGroup})
    EXPECT_FALSE(e.EditAllowed(k, 1, 1)) << k;
  Editor->InsertBuffer("ab", 2, 0, "Insert", true);
  EXPECT_EQ(Data(), "ab");
}

TEST_F(PrimitivesTest, MarksReadAsClearInInsertModeAndTruncateWithTheData) {
  Load("abcdefgh");
  Editor->SetByteChanged(1, true);
  Editor->SetByteChanged(6, true);
  EXPECT_TRUE(Editor->IsByteChanged(6));
  Editor->SetByteChanged(100, false);  // clearing beyond the marks does not grow them
  // Marks reach up to byte 6, size 7; clearing at 100 leaves them that size.
  EXPECT_EQ(Editor->ChangedBytes().Size(), 7);
  Editor->SetInsertMode(true);
  ASSERT_TRUE(Editor->InsertMode());
  // In insert mode every mark reads as clear, though the marks are still kept.
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(Editor->IsByteChanged(i)) << i;
  Editor->SetInsertMode(false);
  Editor->SetByteChanged(7, true);
  // Deleting from byte 4 to the end, then updating the grid size, cuts the marks down to the four
  // remaining bytes.
  Editor->DeleteRange(4, 8, -1, -1);
  Editor->UpdateGridSize();
  EXPECT_EQ(Editor->ChangedBytes().Size(), 4);
}

TEST_F(PrimitivesTest, InsertModeGivesTheAppendPointARow) {
  QByteArray bytes(32, 'x');
  Load(bytes);
  // 32 bytes at 16 per row make four rows. Insert mode adds a fifth for the append point at 32.
  EXPECT_EQ(Editor->RowCount(), 4);
  Editor->SetInsertMode(true);
  EXPECT_EQ(Editor->RowCount(), 5);
  Editor->SetReadOnlyView(true);  // masks insert mode without forgetting it
  EXPECT_FALSE(Editor->InsertMode());
  EXPECT_TRUE(Editor->StoredInsertMode());
  Editor->SetReadOnlyView(false);
  EXPECT_TRUE(Editor->InsertMode());
  Editor->SetNoSizeChange(true);  // the size lock switches it off for good
  Editor->SetNoSizeChange(false);
  EXPECT_FALSE(Editor->InsertMode());
}

TEST_F(PrimitivesTest, SelectionChangesCoalesceIntoOneNotificationPerTurn) {
  Load("abcdefgh");
  // Flushes notifications still pending from the load before counting starts.
  QCoreApplication::processEvents();
  int calls = 0;
  Editor->OnSelectionChanged = [&](TCustomKorHexEditor*) { ++calls; };
  // Two selection changes and a Changed call in the same turn yield a single notification on the
  // next processEvents.
  Editor->SetSelection(0, 1);
  Editor->SetSelection(0, 2);
  Editor->Changed();
  EXPECT_EQ(calls, 0);  // delivered on the next turn of the message loop
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
  Editor->SetSelection(0, 3);
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 2);
}

TEST_F(PrimitivesTest, HandlerAssignedAfterAnUnhandledChangeIsStillCalled) {
  Load("abcdefgh");
  Editor->OnSelectionChanged = nullptr;
  // A change made while no handler is assigned must not block later notifications: the handler
  // assigned afterwards gets the next one.
  Editor->SetSelection(0, 1);
  QCoreApplication::processEvents();
  int calls = 0;
  Editor->OnSelectionChanged = [&](TCustomKorHexEditor*) { ++calls; };
  Editor->SetSelection(0, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
}

TEST_F(PrimitivesTest, FailingHandlerStillResetsTheCounter) {
  Load("abcdefgh");
  QCoreApplication::processEvents();
  // Discards exceptions shown earlier, so the comparison below sees only the handler's.
  TakeShownExceptions();
  int calls = 0;
  Editor->OnSelectionChanged = [&](TCustomKorHexEditor*) {
    ++calls;
    // The handler throws every time. The exception is shown, and the next change still produces a
    // second call, so the pending count was reset despite the throw.
    throw EKorHexEditor("handler failed");
  };
  Editor->SetSelection(0, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(TakeShownExceptions(), QStringList{"handler failed"});
  Editor->SetSelection(0, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 2);
}
