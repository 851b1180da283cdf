// Drag and drop of bytes, driven by real mouse events and drag events sent to the control's
// window: moving and copying blocks inside the control, drops from other programs (text,
// files), the drop marker's place and edge scrolling, read-only view, the size lock, drags to
// other programs (a move deletes the selection; a file manager gets a file), registration and
// the drop target's and source's answers. Qt's offscreen platform has no drag loop, so the
// tests put in one that carries the drag as Qt's would; real drags run in tests/x11.

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QJsonObject>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

#include "EditorFixture.h"
#include "TestSupport.h"
#include "hexeditor/DragDrop.h"
#include "hexeditor/FormatSelDialog.h"
#include "hexeditor/KorHexEditorEx.h"
#include "platform/OleDragDrop.h"
#include "platform/OleMimeData.h"
#include "platform/StoredLayout.h"

namespace vexa {
namespace {

// Carries a drag over a window as Qt's drag loop does: it enters and moves to `at` and then
// drops there, or leaves when drop is false or the window did not take it. Answers the action
// the window took (none when it refused).
Qt::DropAction Deliver(QWidget* window, const QMimeData* data, QPoint at,
                       Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool drop = true) {
  // The move repeats the enter's point, as Qt's loop sends one after each enter. The move's
  // acceptance, not the enter's, decides whether a drop follows.
  QDragEnterEvent enter(at, allowed, data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(window, &enter);
  QDragMoveEvent move(at, allowed, data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(window, &move);
  // A refused drag, or one meant only to pass over, gets a leave event so the control can hide its
  // marker.
  if (!drop || !move.isAccepted()) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(window, &leave);
    return Qt::IgnoreAction;
  }
  // The drop carries no button, because the mouse button is already released when a drop happens.
  QDropEvent dropped(at, allowed, data, Qt::NoButton, modifiers);
  QApplication::sendEvent(window, &dropped);
  // A refused drop counts as no action, whatever action the event still holds.
  return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
}

class DragDropTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Empties exceptions shown earlier, so TearDown's check sees only this test's.
    test::TakeShownExceptions();
    ASSERT_TRUE(Dir.isValid());
    E = new TKorHexEditorEx;
    ASSERT_NO_FATAL_FAILURE(test::BuildEditorWindow(E, Window, Other, /*focusEditor=*/true));
    Load(test::Pattern(256));
    // Drag and drop starts switched on; tests that need it off switch it off themselves.
    E->SetOleDragDrop(true);
    LastSelectedFormat = -1;
    // Stands in for the user in the format dialog. It counts each showing and picks Text, so drops
    // that ask for a format insert text and tests can count how often the user was asked.
    FormatSelDialogRunner = [this](TFormatSelDialog& d) {
      ++Dialogs;
      const auto items = d.FormatList->findItems(QStringLiteral("Text"), Qt::MatchExactly);
      ASSERT_EQ(items.size(), 1);
      d.FormatList->setCurrentItem(items.front());
      QTest::mouseClick(d.OkButton, Qt::LeftButton);
    };
  }
  void TearDown() override {
    // The drag loop and dialog handler are removed so they reach no later test. Resetting Window
    // destroys the control with it.
    SetDragLoop({});
    FormatSelDialogRunner = nullptr;
    LastSelectedFormat = -1;
    Window.reset();
    EXPECT_TRUE(test::TakeShownExceptions().isEmpty());
  }

  void Load(const QByteArray& bytes) {
    test::WriteFile(Dir.filePath("d.bin"), bytes);
    E->LoadFromFile(Dir.filePath("d.bin"));
    // Each load leaves the view editable, whatever an earlier case set.
    E->SetReadOnlyView(false);
  }
  QByteArray Data() { return test::DocumentBytes(*E); }
  QWidget* View() const { return E->viewport(); }
  // The middle of a byte's high hex digit.
  QPoint Hex(int32_t pos) const {
    int c, r;
    // Takes the centre of the cell GetCellAtPos gives for the byte, so each point lies inside that
    // byte's cell.
    E->GetCellAtPos(pos, false, c, r);
    return E->CellRect(c, r).center();
  }

  // Drags the selection with the mouse: press on the byte at `from`, move to the byte at `to`
  // (both selected, as far apart as the drag threshold), and let the drag loop carry it on:
  // `loop` stands in for the targets the drag meets. The mouse is released afterwards, as the
  // user's button was in the loop.
  void DragSelection(int32_t from, int32_t to, const std::function<Qt::DropAction(QDrag&, Qt::DropActions)>& loop) {
    // Loops counts entries into the drag loop, so a test can see whether a drag started at all.
    Loops = 0;
    SetDragLoop([&](QDrag& drag, Qt::DropActions allowed) {
      ++Loops;
      Offered = allowed;
      // During the loop the control knows the drag is its own; the drop-effect rules further down
      // depend on that.
      EXPECT_TRUE(E->DraggingFromSelf());
      return loop(drag, allowed);
    });
    const QPoint at = Hex(from);
    const QPoint past = Hex(to);
    // A move shorter than the platform's drag distance would not start a drag.
    ASSERT_GE((past - at).manhattanLength(), QApplication::startDragDistance());
    QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(View(), past);
    // The release comes after the loop has returned, as the real button was released inside it.
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, past);
  }
  // The drag dropped onto this control at a byte, with the keys held.
  std::function<Qt::DropAction(QDrag&, Qt::DropActions)> OntoSelf(int32_t at, Qt::KeyboardModifiers keys = {}) {
    // The allowed actions pass through as the source offered them, so a read-only control's
    // copy-only offer reaches its own drop handling.
    return [this, at, keys](QDrag& drag, Qt::DropActions allowed) {
      return Deliver(View(), drag.mimeData(), Hex(at), allowed, keys);
    };
  }
  // A drag that ends after Drag left the drag flags and the marker as they were before.
  void ExpectDragEnded() {
    // All three must be clear after any drag, whether it dropped, was cancelled or went elsewhere.
    EXPECT_FALSE(E->DraggingFromSelf());
    EXPECT_FALSE(E->DroppedOntoSelf());
    EXPECT_FALSE(E->DropMarkerVisible());
  }

  QTemporaryDir Dir;
  std::unique_ptr<QWidget> Window;
  QWidget* Other = nullptr;
  TKorHexEditorEx* E = nullptr;
  int Dialogs = 0;
  int Loops = 0;
  Qt::DropActions Offered;
};

// ---- inside the control -----------------------------------------------------------------------

TEST_F(DragDropTest, MovingABlockLaterIsOneUndoStep) {
  const QByteArray before = Data();
  E->SetSelection(10, 19);
  // The selection 10..19 is ten bytes, and a drop onto byte 40 without keys moves it.
  DragSelection(12, 15, OntoSelf(40));
  ASSERT_EQ(Loops, 1);
  // Link is never offered for the control's own bytes.
  EXPECT_EQ(Offered, Qt::CopyAction | Qt::MoveAction);
  // Inserted just before the byte under the marker: after the deletion that is 30.
  EXPECT_EQ(Data(), before.left(10) + before.mid(20, 20) + before.mid(10, 10) + before.mid(40));
  // The deletion and the insertion share the one undo entry "Data moved".
  EXPECT_EQ(E->UndoDescription(), QStringLiteral("Data moved"));
  ExpectDragEnded();
  E->Undo();
  EXPECT_EQ(Data(), before);
  EXPECT_FALSE(E->CanUndo()) << "the deletion and the insertion are one step";
}

TEST_F(DragDropTest, CtrlCopiesTheBlockAndKeepsIt) {
  const QByteArray before = Data();
  E->SetSelection(10, 19);
  DragSelection(12, 15, OntoSelf(40, Qt::ControlModifier));
  // The copy goes in before byte 40 and the source bytes stay, so the document grows by ten.
  EXPECT_EQ(Data(), before.left(40) + before.mid(10, 10) + before.mid(40));
  EXPECT_EQ(E->UndoDescription(), QStringLiteral("Data dropped"));
  ExpectDragEnded();
  E->Undo();
  EXPECT_EQ(Data(), before);
}

TEST_F(DragDropTest, DroppingTheSelectionOntoItselfChangesNothing) {
  const QByteArray before = Data();
  E->SetSelection(10, 19);
  // Byte 17 lies inside the selection 10..19, so the drop makes no change.
  DragSelection(12, 15, OntoSelf(17));
  EXPECT_EQ(Data(), before);
  ExpectDragEnded();
}

TEST_F(DragDropTest, TheReadOnlyViewOffersCopyOnlyAndRefusesDrops) {
  const QByteArray before = Data();
  E->SetReadOnlyView(true);
  E->SetSelection(10, 19);
  DragSelection(12, 15, OntoSelf(40, Qt::ControlModifier));
  // The read-only view offers only copying, and even its own copy drop changes nothing.
  EXPECT_EQ(Offered, Qt::CopyAction);
  EXPECT_EQ(Data(), before);

  QMimeData text;
  text.setText(QStringLiteral("xyz"));
  // An outside drop is refused before any format is asked for: no marker and no dialog.
  EXPECT_EQ(Deliver(View(), &text, Hex(5)), Qt::IgnoreAction);
  EXPECT_EQ(Data(), before);
  EXPECT_FALSE(E->DropMarkerVisible());
  EXPECT_EQ(Dialogs, 0);
}

TEST_F(DragDropTest, EscapeCancelsTheDrag) {
  const QByteArray before = Data();
  E->SetSelection(10, 19);
  DragSelection(12, 15, [this](QDrag& drag, Qt::DropActions allowed) {
    QDragEnterEvent enter(Hex(40), allowed, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &enter);
    // Entering shows the drop marker, which the cancel must hide again.
    EXPECT_TRUE(E->DropMarkerVisible());
    // The drag loop hands Escape to the drop source first, which cancels; the loop leaves.
    QCoreApplication::processEvents();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(View(), &escape);
    QDragLeaveEvent leave;
    QApplication::sendEvent(View(), &leave);
    return Qt::IgnoreAction;
  });
  EXPECT_EQ(Data(), before);
  // A cancelled drag keeps the selection as it was.
  EXPECT_EQ(E->SelectionStart(), 10);
  EXPECT_EQ(E->SelectionEnd(), 19);
  ExpectDragEnded();
}

// ---- drops from other programs ----------------------------------------------------------------

TEST_F(DragDropTest, FilesDropInTheFirstOnesContentOrWithShiftAllNames) {
  test::WriteFile(Dir.filePath("a.txt"), "AAA");
  test::WriteFile(Dir.filePath("b.txt"), "BB");
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(Dir.filePath("a.txt")), QUrl::fromLocalFile(Dir.filePath("b.txt"))});
  const QByteArray before = Data();

  // Of the two files, only the first one's content, AAA, is inserted; b.txt is ignored.
  EXPECT_EQ(Deliver(View(), &files, Hex(5)), Qt::CopyAction);
  EXPECT_EQ(Data(), before.left(5) + "AAA" + before.mid(5));
  EXPECT_EQ(E->UndoDescription(), QStringLiteral("Data dropped"));
  E->Undo();

  // Shift makes the drop a link and inserts the file names instead of the content.
  EXPECT_EQ(Deliver(View(), &files, Hex(5), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier),
            Qt::LinkAction)
      << "the files themselves stay where they are";
  // Each path is UTF-8 with a terminating zero, in the order dropped.
  const QByteArray names = Dir.filePath("a.txt").toUtf8() + '\0' + Dir.filePath("b.txt").toUtf8() + '\0';
  EXPECT_EQ(Data(), before.left(5) + names + before.mid(5));
  // File lists never open the format dialog.
  EXPECT_EQ(Dialogs, 0);
}

TEST_F(DragDropTest, AFileThatCannotBeReadIsShownAndChangesNothing) {
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(Dir.filePath("missing.bin"))});
  const QByteArray before = Data();
  // An unreadable file turns the drop into a refusal, and the error is shown once with the file's
  // name in it.
  EXPECT_EQ(Deliver(View(), &files, Hex(5)), Qt::IgnoreAction);
  const QStringList shown = test::TakeShownExceptions();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(QStringLiteral("missing.bin"))) << shown[0].toStdString();
  EXPECT_EQ(Data(), before);
  EXPECT_FALSE(E->DropMarkerVisible());
}

TEST_F(DragDropTest, TextGoesToTheMarkerAsItIsNeverHexDecoded) {
  Load(test::Pattern(100));
  const QByteArray before = Data();
  // Hex text on the clipboard does not change drops: "41" arrives as the two characters 4 and 1,
  // not as the byte 0x41.
  E->SetClipboardAsHexText(true);
  QMimeData text;
  text.setText(QStringLiteral("41"));
  struct Case {
    const char* name;
    bool noSizeChange;
    int32_t at;
    QByteArray data;
  } cases[] = {
      {"inserted before the byte", false, 5, before.left(5) + "41" + before.mid(5)},
      {"over the selection", false, 15, before.left(10) + "41" + before.mid(20)},
      {"appended after the end", false, 102, before + "41"},
      {"size locked: overwriting", true, 5, before.left(5) + "41" + before.mid(7)},
      {"size locked: the selection keeps its size", true, 15, before.left(10) + "41" + before.mid(12)},
      {"size locked: nothing after the end", true, 102, before},
  };
  // The selection is 10..19 in each case. Without the lock, the text goes before the byte,
  // replaces the selection when dropped inside it, or is appended past the 100 bytes. With the
  // lock, it overwrites two bytes, replaces only the selection's first two bytes, and past the end
  // adds nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reloads the document, so earlier drops leave no trace.
    Load(before);
    E->SetNoSizeChange(c.noSizeChange);
    E->SetSelection(10, 19);
    EXPECT_EQ(Deliver(View(), &text, Hex(c.at)), Qt::CopyAction);
    EXPECT_EQ(Data(), c.data);
    EXPECT_FALSE(E->DropMarkerVisible());
    E->SetNoSizeChange(false);
  }
  EXPECT_EQ(Dialogs, 6) << "text comes in four formats: the user picks one";
}

TEST_F(DragDropTest, APointOnNoCellDropsAtTheFirstByte) {
  Load("0123456789");
  QMimeData text;
  text.setText(QStringLiteral("ab"));
  // A point 40 pixels below the third row's cell lies on no cell, as the ASSERT checks.
  const QPoint below(Hex(3).x(), E->CellRect(2, 2).bottom() + 40);
  ASSERT_EQ(E->MouseCoord(below.x(), below.y()), (TGridCoord{-1, -1}));
  EXPECT_EQ(Deliver(View(), &text, below), Qt::CopyAction);
  // With no byte under the point, the text goes in at offset 0.
  EXPECT_EQ(Data(), QByteArray("ab0123456789"));
}

TEST_F(DragDropTest, DragOverAnEdgeScrollsOneRowAtATime) {
  Load(test::Pattern(16 * 200));
  // Putting row 6 at the top leaves room to scroll up.
  E->SetTopRow(6);
  QMimeData text;
  text.setText(QStringLiteral("x"));
  // A point in the top visible row counts as over the top edge.
  const QPoint top = E->CellRect(10, 6).center();
  QDragEnterEvent enter(top, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(View(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  // Qt follows every enter with a move at the same point.
  std::vector<int> rows;
  // Each move over the edge scrolls one row. The enter already scrolled once, so the first move
  // reads 4, and scrolling then stops at row 2.
  for (int i = 0; i < 6; ++i) {
    QDragMoveEvent move(top, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &move);
    rows.push_back(E->TopRow());
  }
  EXPECT_EQ(rows, (std::vector<int>{4, 3, 2, 2, 2, 2})) << "up to row 2 and no further";

  // The last visible row, counted from the current top row 2.
  const int last = E->TopRow() + E->VisibleRowCount() - 1;
  const QPoint bottom = E->CellRect(10, last).center();
  rows.clear();
  for (int i = 0; i < 3; ++i) {
    QDragMoveEvent move(bottom, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &move);
    rows.push_back(E->TopRow());
  }
  // Over the bottom edge, each move scrolls one row down: 3, 4, 5.
  EXPECT_EQ(rows, (std::vector<int>{3, 4, 5}));
  QDragLeaveEvent leave;
  QApplication::sendEvent(View(), &leave);
  // Leaving removes the marker.
  EXPECT_FALSE(E->DropMarkerVisible());
}

// ---- drags to other programs --------------------------------------------------------------------

TEST_F(DragDropTest, AMoveToAnotherProgramDeletesTheSelection) {
  const QByteArray before = Data();
  E->SetSelection(10, 19);
  // The loop answers move, as a target in another program would, and the control then deletes what
  // was dragged.
  DragSelection(12, 15, [](QDrag&, Qt::DropActions) { return Qt::MoveAction; });
  EXPECT_EQ(Data(), before.left(10) + before.mid(20));
  // The deletion is undone as "Remove data", not as a move.
  EXPECT_EQ(E->UndoDescription(), QStringLiteral("Remove data"));
  ExpectDragEnded();

  // A copy leaves the document as it is.
  Load(before);
  E->SetSelection(10, 19);
  DragSelection(12, 15, [](QDrag&, Qt::DropActions) { return Qt::CopyAction; });
  EXPECT_EQ(Data(), before);
}

TEST_F(DragDropTest, AMoveReportedThroughThePerformedEffectCountsAsAMove) {
  const QByteArray before = Data();
  E->SetSelection(10, 19);
  DragSelection(12, 15, [](QDrag& drag, Qt::DropActions) {
    // The drag's mime data wraps the control's data object, so the target can reach SetData
    // directly.
    auto* adapter = qobject_cast<const TDataObjectMimeData*>(drag.mimeData());
    EXPECT_TRUE(adapter);
    if (!adapter) return Qt::CopyAction;
    const DROPEFFECT move = DROPEFFECT_MOVE;
    STGMEDIUM medium;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAllocCopy(&move, sizeof move);
    // Only the format is set; the other FORMATETC fields are zero.
    const FORMATETC format{KorHClipFormats().PerformedDropEffect};
    // Reports a move through the performed effect while the loop itself answers copy.
    EXPECT_EQ(adapter->DataObject()->SetData(format, medium, true), S_OK);
    return Qt::CopyAction;
  });
  // The reported effect wins over the loop's copy answer, so the selection is deleted.
  EXPECT_EQ(Data(), before.left(10) + before.mid(20));
}

TEST_F(DragDropTest, AMoveOutUnderTheSizeLockIsRefusedAndTheBytesStay) {
  const QByteArray before = Data();
  E->SetNoSizeChange(true);
  E->SetSelection(10, 19);
  DragSelection(12, 15, [](QDrag&, Qt::DropActions) { return Qt::MoveAction; });
  // The move is refused with this message, and the drag still ends cleanly.
  EXPECT_EQ(test::TakeShownExceptions(), QStringList{"Cannot update undo storage"});
  EXPECT_EQ(Data(), before);
  ExpectDragEnded();
}

TEST_F(DragDropTest, AFileManagerGetsTheSelectionAsADumpFile) {
  const QByteArray before = Data();
  E->SetSelection(10, 19);
  QString path;
  QByteArray suggested;
  DragSelection(12, 15, [&](QDrag& drag, Qt::DropActions) {
    const QMimeData* data = drag.mimeData();
    EXPECT_TRUE(data->hasUrls());
    // A file manager is offered one local file, whose path is kept for checks after the loop.
    if (data->urls().size() == 1) path = data->urls().front().toLocalFile();
    // The suggested name travels as its own MIME format.
    suggested = data->data(MimeSuggestedFileName);
    return Qt::CopyAction;
  });
  // The file is named after the document d.bin, whose .bin extension is replaced by .bin again.
  EXPECT_EQ(suggested, QByteArray("Dump of d.bin"));
  EXPECT_TRUE(path.endsWith(QStringLiteral("/Dump of d.bin"))) << path.toStdString();
  // The file lives in the control's export folder and holds only the ten selected bytes.
  EXPECT_TRUE(path.startsWith(E->DragExportFolder() + QLatin1Char('/'))) << path.toStdString();
  EXPECT_EQ(test::ReadFile(path), before.mid(10, 10));
  EXPECT_EQ(Data(), before);

  // The folder goes with the control.
  const QString folder = E->DragExportFolder();
  ASSERT_TRUE(QDir(folder).exists());
  // Destroying the window ends the control, which removes its export folder and the file in it.
  Window.reset();
  EXPECT_FALSE(QDir(folder).exists());
  EXPECT_FALSE(QFile::exists(path));
}

// ---- switching it on and off --------------------------------------------------------------------

TEST_F(DragDropTest, OffStartsNoDragAndTakesNoDrop) {
  E->SetOleDragDrop(false);
  // Off means no drop target is registered for the viewport and Qt drops are not accepted.
  EXPECT_EQ(RegisteredDropTarget(View()), nullptr);
  EXPECT_FALSE(View()->acceptDrops());
  const QByteArray before = Data();
  E->SetSelection(10, 19);
  DragSelection(12, 15, OntoSelf(40));
  // No drag loop was entered.
  EXPECT_EQ(Loops, 0);
  QMimeData text;
  text.setText(QStringLiteral("xyz"));
  EXPECT_EQ(Deliver(View(), &text, Hex(5)), Qt::IgnoreAction);
  EXPECT_EQ(Data(), before);
  EXPECT_EQ(Dialogs, 0);

  E->SetOleDragDrop(true);
  // Switching it on registers the control's own target.
  EXPECT_EQ(RegisteredDropTarget(View()), E->DropTarget());
  EXPECT_TRUE(E->DropTarget()->Registered());
}

TEST_F(DragDropTest, AStoredLayoutTurnsItOnWhenTheWindowIsMade) {
  auto editor = std::make_unique<TKorHexEditorEx>();
  // The stored layout sets the flag before any window exists; registration waits until the editor
  // is shown.
  ReadStoredLayout(editor.get(), QJsonObject{{"OleDragDrop", true}});
  EXPECT_TRUE(editor->OleDragDrop());
  EXPECT_EQ(RegisteredDropTarget(editor->viewport()), nullptr);
  editor->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  EXPECT_EQ(RegisteredDropTarget(editor->viewport()), editor->DropTarget());
  EXPECT_TRUE(editor->viewport()->acceptDrops());
}

TEST_F(DragDropTest, ADropTargetThatOutlivesItsControlRefusesEverything) {
  // The ComPtr keeps the target alive after its control is destroyed with the window.
  ComPtr<IDropTarget> target(E->DropTarget());
  Window.reset();
  auto object = MakeComObject<TKorHDataObject>(nullptr, 0, 0, QString(), false, false);
  DROPEFFECT effect = DROPEFFECT_COPY;
  // Both calls answer E_UNEXPECTED and set the effect to none.
  EXPECT_EQ(target->DragEnter(object.Get(), 0, POINTL{}, effect), E_UNEXPECTED);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(object.Get(), 0, POINTL{}, effect), E_UNEXPECTED);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
}

// ---- the answers of the target and the source ---------------------------------------------------

TEST_F(DragDropTest, TheDropEffectFollowsTheKeysAndWhereTheDragComesFrom) {
  struct Case {
    bool fromSelf, readOnly, fileList;
    uint32_t keys;
    DROPEFFECT effect;
  } cases[] = {
      {true, false, false, 0, DROPEFFECT_MOVE},        {true, false, false, MK_CONTROL, DROPEFFECT_COPY},
      {true, true, false, 0, DROPEFFECT_COPY},         {true, false, false, MK_SHIFT, DROPEFFECT_MOVE},
      {false, false, false, 0, DROPEFFECT_COPY},       {false, false, false, MK_SHIFT, DROPEFFECT_MOVE},
      {false, true, false, MK_SHIFT, DROPEFFECT_COPY}, {false, false, true, MK_SHIFT, DROPEFFECT_LINK},
      {false, false, true, 0, DROPEFFECT_COPY},
  };
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(Dir.filePath("d.bin"))});
  QMimeData text;
  text.setText(QStringLiteral("t"));
  // From the control itself, the effect is move, or copy with Ctrl or in the read-only view, and
  // Shift keeps the move. From elsewhere it is copy, or move with Shift unless read-only, and a
  // file list with Shift links.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromSelf << c.readOnly << c.fileList << " keys " << c.keys);
    // The drop channel's format is chosen by the data dragged over the control.
    DROPEFFECT allowed = DROPEFFECT_COPY;
    E->SetReadOnlyView(false);
    E->CanAcceptData(DataObjectFromMimeData(c.fileList ? &files : &text).Get(), TKorHexEditorEx::chDrop, allowed);
    E->SetReadOnlyView(c.readOnly);
    DROPEFFECT effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    if (c.fromSelf) {
      E->SetSelection(0, 3);
      // The self cases compute the effect inside a drag from the control, where DraggingFromSelf
      // is true.
      DragSelection(0, 3, [&](QDrag&, Qt::DropActions) {
        EXPECT_EQ(E->ComputeDropEffect(c.keys, effect), S_OK);
        return Qt::IgnoreAction;
      });
    } else {
      EXPECT_EQ(E->ComputeDropEffect(c.keys, effect), S_OK);
    }
    EXPECT_EQ(effect, c.effect);
  }
}

TEST(DropSource, GoesOnWhileTheButtonIsHeldAndShowsTheStandardCursors) {
  TKorHDropSource source;
  // Escape cancels even while the button is held.
  EXPECT_EQ(source.QueryContinueDrag(true, MK_LBUTTON), DRAGDROP_S_CANCEL);
  // While the left button is held the drag goes on, and Shift does not matter.
  EXPECT_EQ(source.QueryContinueDrag(false, MK_LBUTTON | MK_SHIFT), S_OK);
  // Once the left button is up the drag drops, whatever other keys are held.
  EXPECT_EQ(source.QueryContinueDrag(false, MK_CONTROL), DRAGDROP_S_DROP);
  // None, copy, move, and move with scroll get the standard cursors.
  for (DROPEFFECT effect : {DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_MOVE | DROPEFFECT_SCROLL})
    EXPECT_EQ(source.GiveFeedback(effect), DRAGDROP_S_USEDEFAULTCURSORS) << effect;
  // Link and a combined copy-and-move answer E_INVALIDARG.
  for (DROPEFFECT effect : {DROPEFFECT_LINK, DROPEFFECT_COPY | DROPEFFECT_MOVE})
    EXPECT_EQ(source.GiveFeedback(effect), E_INVALIDARG) << effect;
}

}  // namespace
}  // namespace vexa
