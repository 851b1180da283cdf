// The largest document: its grid, and the edits and loads that would pass it.
//
// The buffer is sized directly: a block of MaxDataSize bytes is reserved but never touched, so
// these tests cost no memory.

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "EditorFixture.h"
#include "hexeditor/Messages.h"

using namespace vexa;
using namespace vexa::test;

class LargestDocumentTest : public EditorTest {
protected:
  void Resize(int64_t size) {
    Editor->DataStorage().SetSize(size);
    Editor->UpdateGridSize();
  }
  // A sparse file of the given size: it takes no disk space.
  QString SparseFile(const QString& name, int64_t size) {
    const QString path = Path(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
    return path;
  }
};

TEST_F(LargestDocumentTest, GridOfTheLargestDocumentHoldsAtEveryRowLength) {
  struct Case {
    int bytesPerRow;
    bool insertMode;
  };
  for (const Case c : {Case{1, true}, Case{1, false}, Case{16, true}, Case{256, true}, Case{7, true}}) {
    SCOPED_TRACE(testing::Message() << c.bytesPerRow << " per row, insert " << c.insertMode);
    Resize(0);
    Editor->SetBytesPerRow(c.bytesPerRow);
    Editor->SetInsertMode(c.insertMode);
    Resize(MaxDataSize);
    const int64_t dataRows = (int64_t(MaxDataSize) + c.bytesPerRow - 1) / c.bytesPerRow;
    const bool appendRow = c.insertMode && MaxDataSize % c.bytesPerRow == 0;
    ASSERT_EQ(Editor->RowCount(), 2 + dataRows + (appendRow ? 1 : 0));

    // The last byte and the append point map to cells and back.
    for (int32_t pos : {MaxDataSize - 1, c.insertMode ? MaxDataSize : MaxDataSize - 1}) {
      int col, row;
      Editor->GetCellAtPos(pos, false, col, row);
      ASSERT_LT(row, Editor->RowCount());
      EXPECT_EQ(Editor->GetPosAtCell(col, row), pos);
    }
    // The far corner of the grid lies behind the data, not at a negative position.
    EXPECT_GE(Editor->GetPosAtCell(Editor->LastHexCol(), Editor->RowCount() - 1), MaxDataSize - 1);
    Editor->MoveCaretToPos(c.insertMode ? MaxDataSize : MaxDataSize - 1, false);
    EXPECT_EQ(Editor->CaretPosition(), c.insertMode ? MaxDataSize : MaxDataSize - 1);
    // The offset column is measured for the last row's offset (eight hex digits and the prefix).
    EXPECT_EQ(Editor->OffsetCharCount(), 11);
  }
}

TEST_F(LargestDocumentTest, EditsThatWouldPassTheLargestSizeAreRefusedAndChangeNothing) {
  Resize(MaxDataSize - 2);
  Editor->AppendBuffer("ab", 2, "Append", false);  // exactly up to the limit
  ASSERT_EQ(Editor->DataSize(), MaxDataSize);
  EXPECT_EQ(Editor->ByteAt(MaxDataSize - 1), 'b');
  Editor->SetModified(false);
  const int32_t records = Editor->UndoStorage().RecordCount();

  const QString refused = Format(msgDocumentTooLarge, {MaxDataSize});
  Editor->SetSelection(10, 11);
  const std::function<void()> edits[] = {
      [&] { Editor->AppendBuffer("x", 1, "Append", true); },
      [&] { Editor->InsertBuffer("x", 1, 0, "Insert", true); },
      [&] { Editor->InsertBuffer("xy", 2, MaxDataSize, "Insert", true); },
      [&] { Editor->ReplaceSelection("xyz", 3, "Replace", true); },
      [&] { Editor->ReplaceRange("xyz", 4, 2, 3, "Replace", true); },
      [&] { Editor->InsertRaw("x", 1, 0); },
      [&] { Editor->AppendRaw("x", 1); },
  };
  for (size_t i = 0; i < std::size(edits); ++i) {
    EXPECT_EQ(MessageOf<EKorHexEditor>(edits[i]), refused) << "edit " << i;
    EXPECT_EQ(Editor->DataSize(), MaxDataSize) << "edit " << i;
    EXPECT_EQ(Editor->UndoStorage().RecordCount(), records) << "edit " << i;
    EXPECT_FALSE(Editor->Modified()) << "edit " << i;
  }
  EXPECT_EQ(Editor->SelectionStart(), 10);
  EXPECT_EQ(Editor->SelectionEnd(), 11);
  // Changes that keep or shrink the size still work at the limit.
  Editor->ReplaceRange("xy", 4, 2, 2, "Replace", false);
  EXPECT_EQ(Editor->ByteAt(5), 'y');
  Editor->ReplaceRange("z", MaxDataSize - 2, 2, 1, "Replace", false);
  EXPECT_EQ(Editor->DataSize(), MaxDataSize - 1);
}

TEST_F(LargestDocumentTest, FilesBeyondTheLargestSizeAreRefusedBeforeLoading) {
  WriteFile(Path("keep.bin"), "keep");
  Editor->LoadFromFile(Path("keep.bin"));
  for (const int64_t size : {int64_t(MaxDataSize) + 1, int64_t(INT32_MAX)}) {
    const QString big = SparseFile(QString("big%1.bin").arg(size), size);
    EXPECT_EQ(MessageOf<EFOpenError>([&] { Editor->LoadFromFile(big); }),
              "Cannot open " + big + ".\r\n(File too large.)");
    EXPECT_EQ(Editor->DataSize(), 4);
    EXPECT_EQ(Editor->FileName(), Path("keep.bin"));
    EXPECT_EQ(Editor->RowCount(), 3);
  }
}
