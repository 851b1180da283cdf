// The document commands of the main window, driven through its real widgets (offscreen):
// opening from the file browser and by a drop, the read-only toggle on the status bar,
// saving, and the question asked when the window closes with unsaved changes.
#include "app/VexaHEXEditorUnit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

#include "TestSupport.h"

namespace vexa {
namespace {

class DocumentCommands : public ::testing::Test {
protected:
  // Draining the shown messages first means TearDown only sees messages raised by this test.
  void SetUp() override {
    test::TakeShownExceptions();
    ASSERT_TRUE(dir.isValid());
    // The path is made canonical so comparisons with FileName() and List()->Directory() match even
    // when the temporary path goes through a symlink.
    folder = QFileInfo(dir.path()).canonicalFilePath();
    // alpha.bin is four bytes starting with 0x3C and is what the save tests change. beta.bin holds
    // 100 pattern bytes whose last byte is checked as 99. gamma.txt is 5 bytes long.
    test::WriteFile(Path("alpha.bin"), QByteArray("\x3C\x01\x02\x03", 4));
    test::WriteFile(Path("beta.bin"), test::Pattern(100));
    test::WriteFile(Path("gamma.txt"), QByteArray("gamma"));
    window = std::make_unique<TVexaHex>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The browser is pointed at the test folder, so the file list shows exactly the three files
    // written above.
    window->DirectoryListBoxEx1->SetDirectory(folder);
  }
  void TearDown() override {
    // Destroying the window asks nothing; tests that expect messages take them.
    EXPECT_EQ(test::TakeShownExceptions(), QStringList());
  }

  QString Path(const QString& name) const { return folder + QLatin1Char('/') + name; }
  // Panel 0 is the read-only toggle, panel 1 shows "Information", and panel 2 shows the open
  // file's name.
  TAdvOfficeStatusPanel* Panel(int i) const { return window->StatusBar->Panels(i); }
  TFileListBoxEx* List() const { return window->FileListBoxEx1; }

  QListWidgetItem* Item(const QString& name) const {
    const auto found = List()->findItems(name, Qt::MatchExactly);
    // Returns nullptr when the name is not listed; ClickItem asserts on that before clicking.
    return found.isEmpty() ? nullptr : found.first();
  }
  QPoint CentreOf(const QString& name) const { return List()->visualItemRect(Item(name)).center(); }
  void ClickItem(const QString& name) {
    ASSERT_NE(Item(name), nullptr) << name.toStdString();
    // The click lands on the item's centre in viewport coordinates, which selects it in the file
    // list.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, CentreOf(name));
  }
  void ClickPanel(int i) { QTest::mouseClick(Panel(i), Qt::LeftButton, {}, Panel(i)->rect().center()); }

  // Opens a file through "Select File" and unlocks the view through status panel 0.
  void OpenWritable(const QString& name) {
    ClickItem(name);
    QTest::mouseClick(window->SelectFile, Qt::LeftButton);
    // An ASSERT inside this void helper only leaves the helper, so callers continue even after a
    // failed open.
    ASSERT_EQ(window->HexEditor->FileName(), Path(name));
    // Opening keeps the view read-only, so one click on panel 0 switches it to writable.
    ClickPanel(0);
    ASSERT_FALSE(window->HexEditor->ReadOnlyView());
  }

  // Sends a drag carrying the given local files onto the window, then drops it.
  void DropFiles(const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at = window->rect().center();
    // The drag-enter event must be accepted before the drop is sent; a rejected enter aborts the
    // helper through the ASSERT.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
  }

  // Members are destroyed in reverse order, so the window goes before the temporary directory
  // holding its open file is removed.
  QTemporaryDir dir;
  QString folder;
  std::unique_ptr<TVexaHex> window;
};

TEST_F(DocumentCommands, OpeningFromTheBrowserShowsTheEditorPageAndTheBareName) {
  struct Case {
    const char* how;
    std::function<void()> open;
    bool clearsDirectDiskAccess;
  } cases[] = {
      {"Select File button",
       [this] {
         ClickItem("beta.bin");
         QTest::mouseClick(window->SelectFile, Qt::LeftButton);
       },
       false},
      {"double-click on the entry",
       [this] {
         ClickItem("beta.bin");
         QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, CentreOf("beta.bin"));
       },
       true},
      {"type-ahead, then Enter",
       [this] {
         List()->setFocus();
         QTest::keyClicks(List(), "be");
         QTest::keyClick(List(), Qt::Key_Return);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case resets the document, the page, panel 2 and Direct Disk Access, so the checks
    // afterwards show only what this way of opening did.
    window->HexEditor->NewDocument(QStringLiteral("Untitled"));
    window->AdvOfficePager1->SetActivePageIndex(0);
    Panel(2)->SetText(QString());
    window->DDACheck->SetChecked(true);
    c.open();
    EXPECT_EQ(window->HexEditor->FileName(), Path("beta.bin"));
    EXPECT_EQ(window->HexEditor->DataSize(), 100);
    EXPECT_EQ(window->HexEditor->ByteAt(99), 99);
    EXPECT_EQ(window->AdvOfficePager1->ActivePageIndex(), 1);
    EXPECT_TRUE(window->HexEditor->isVisible());
    EXPECT_EQ(Panel(2)->Text(), QStringLiteral("beta.bin"));
    // Only the double-click and Enter paths clear Direct Disk Access; the Select File button
    // leaves it checked.
    EXPECT_EQ(window->DDACheck->Checked(), !c.clearsDirectDiskAccess);
    // Opening keeps the read-only state.
    EXPECT_EQ(Panel(0)->Text(), QStringLiteral("Read Only"));
    EXPECT_TRUE(window->HexEditor->ReadOnlyView());
  }
}

// Panel 2 shows a name too long for it with an ellipsis in the middle, keeping the extension,
// and the whole path as its tooltip, whichever way the file was opened.
TEST_F(DocumentCommands, ALongNameIsElidedInPanelTwoWithThePathAsTooltip) {
  // A 124-character name is far wider than panel 2's 194-pixel width, which forces elision.
  const QString longName = QString(120, QLatin1Char('n')) + QStringLiteral(".bin");
  const QString dropped = QString(90, QLatin1Char('d')) + QStringLiteral(".dat");
  test::WriteFile(Path(longName), QByteArray("long"));
  test::WriteFile(Path(dropped), QByteArray("dropped"));
  // The file list is read again, so the two new files appear as entries that can be clicked.
  List()->Update();
  struct Case {
    QString name;
    std::function<void()> open;
    bool elided;
  } cases[] = {
      {"beta.bin", [this] { OpenWritable("beta.bin"); }, false},
      {longName,
       [&] {
         ClickItem(longName);
         QTest::mouseClick(window->SelectFile, Qt::LeftButton);
       },
       true},
      {dropped, [&] { DropFiles({Path(dropped)}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    c.open();
    ASSERT_EQ(window->HexEditor->FileName(), Path(c.name));
    TAdvOfficeStatusPanel* panel = Panel(2);
    EXPECT_EQ(panel->Text(), c.name);
    EXPECT_EQ(panel->toolTip(), Path(c.name));
    const QString shown = panel->text();
    // Whatever is shown must fit inside the panel's contents rectangle.
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width());
    if (c.elided) {
      EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
      // The last six characters, for example "nn.bin", prove the extension survives the elision.
      EXPECT_TRUE(shown.endsWith(c.name.right(6))) << shown.toStdString();
    } else {
      EXPECT_EQ(shown, c.name);
    }
  }
}

TEST_F(DocumentCommands, NothingSelectedOpensNothing) {
  // Three files are listed but none is selected, so FileName() is empty.
  ASSERT_EQ(List()->count(), 3);
  ASSERT_EQ(List()->FileName(), QString());
  QTest::mouseClick(window->SelectFile, Qt::LeftButton);
  EXPECT_EQ(window->HexEditor->FileName(), QStringLiteral("Untitled"));
  EXPECT_EQ(window->AdvOfficePager1->ActivePageIndex(), 0);

  // A double-click below the last entry only clears "Direct Disk Access".
  window->DDACheck->SetChecked(true);
  // The point lies 20 pixels below the centre row of the last entry and is asserted to hit no
  // item.
  const QRect last = List()->visualItemRect(List()->item(List()->count() - 1));
  const QPoint empty(last.center().x(), last.bottom() + 20);
  ASSERT_EQ(List()->itemAt(empty), nullptr);
  QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, empty);
  EXPECT_FALSE(window->DDACheck->Checked());
  EXPECT_EQ(window->HexEditor->FileName(), QStringLiteral("Untitled"));
  EXPECT_EQ(window->AdvOfficePager1->ActivePageIndex(), 0);
  EXPECT_EQ(Panel(2)->Text(), QString());
}

TEST_F(DocumentCommands, TheDirectoryListDrivesTheFileListAndTheBrowserStartsInTheWorkingDirectory) {
  // A second window that is never shown must start both lists at the canonical current directory.
  TVexaHex fresh;
  const QString cwd = QFileInfo(QDir::currentPath()).canonicalFilePath();
  EXPECT_EQ(fresh.DirectoryListBoxEx1->Directory(), cwd);
  EXPECT_EQ(fresh.FileListBoxEx1->Directory(), cwd);
  EXPECT_GE(fresh.DriveComboBoxEx1->count(), 1);

  ASSERT_TRUE(QDir(folder).mkdir("inner"));
  test::WriteFile(Path("inner/delta.bin"), QByteArray("d"));
  window->DirectoryListBoxEx1->SetDirectory(QDir::rootPath());
  window->DirectoryListBoxEx1->SetDirectory(folder);  // read again, now with "inner"
  const auto found = window->DirectoryListBoxEx1->findItems("inner", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  QWidget* viewport = window->DirectoryListBoxEx1->viewport();
  const QPoint at = window->DirectoryListBoxEx1->visualItemRect(found.first()).center();
  // A click and then a double-click on "inner" enter it, and the file list must follow to that
  // folder.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
  EXPECT_EQ(List()->Directory(), Path("inner"));
  ClickItem("delta.bin");
  EXPECT_EQ(List()->FileName(), Path("inner/delta.bin"));
}

TEST_F(DocumentCommands, ContextMenuOverTheFileListOnlyWithAFileSelected) {
  auto request = [&](const QPoint& pos) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, List()->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(List()->viewport(), &event);
  };
  // The request comes before any file is selected, so no popup may appear.
  request(QPoint(5, 5));
  EXPECT_FALSE(window->FileOptionsPopUp->isVisible());

  ClickItem("gamma.txt");
  request(CentreOf("gamma.txt"));
  EXPECT_TRUE(window->FileOptionsPopUp->isVisible());
  window->FileOptionsPopUp->hide();
  // Showing and hiding the popup does not open the selected file.
  EXPECT_EQ(window->HexEditor->FileName(), QStringLiteral("Untitled"));
}

TEST_F(DocumentCommands, DroppingThreeFilesOpensTheFirstAndKeepsThePage) {
  DropFiles({Path("gamma.txt"), Path("alpha.bin"), Path("beta.bin")});
  EXPECT_EQ(window->HexEditor->FileName(), Path("gamma.txt"));
  EXPECT_EQ(window->HexEditor->DataSize(), 5);
  EXPECT_EQ(Panel(2)->Text(), QStringLiteral("gamma.txt"));
  EXPECT_EQ(window->AdvOfficePager1->ActivePageIndex(), 0);
  // The drop component keeps all three dropped paths, even though only the first is opened.
  EXPECT_EQ(window->JvDragDrop1->Files().size(), 3);
}

TEST_F(DocumentCommands, AFileThatCannotBeOpenedKeepsThePreviousDocument) {
  // A named pipe appears in the listing as a file but is expected to fail to open, giving one
  // shown message.
  ASSERT_EQ(mkfifo(Path("pipe").toLocal8Bit().constData(), 0644), 0);
  window->DirectoryListBoxEx1->SetDirectory(folder);
  // Both lists are read again so the new pipe shows up as an entry.
  window->FileListBoxEx1->Update();
  ClickItem("alpha.bin");
  QTest::mouseClick(window->SelectFile, Qt::LeftButton);
  ASSERT_EQ(window->HexEditor->FileName(), Path("alpha.bin"));
  window->AdvOfficePager1->SetActivePageIndex(0);

  // From the browser: the page and panel 2 stay as they were.
  struct Case {
    const char* name;
    bool removeFirst;
  } cases[] = {{"pipe", false}, {"beta.bin", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClickItem(c.name);
    // beta.bin is removed after it has been selected, so the entry is still there but the file has
    // gone.
    if (c.removeFirst) {
      ASSERT_TRUE(QFile::remove(Path(c.name)));
    }
    QTest::mouseClick(window->SelectFile, Qt::LeftButton);
    // Each failed open shows exactly one message and leaves the previous document, page and panel
    // untouched.
    EXPECT_EQ(test::TakeShownExceptions().size(), 1);
    EXPECT_EQ(window->HexEditor->FileName(), Path("alpha.bin"));
    EXPECT_EQ(window->HexEditor->DataSize(), 4);
    EXPECT_EQ(window->HexEditor->ByteAt(0), 0x3C);
    EXPECT_EQ(window->AdvOfficePager1->ActivePageIndex(), 0);
    EXPECT_EQ(Panel(2)->Text(), QStringLiteral("alpha.bin"));
  }

  // Dropped: panel 2 already shows the new name.
  DropFiles({Path("pipe")});
  EXPECT_EQ(test::TakeShownExceptions().size(), 1);
  EXPECT_EQ(window->HexEditor->FileName(), Path("alpha.bin"));
  EXPECT_EQ(window->HexEditor->DataSize(), 4);
  EXPECT_EQ(Panel(2)->Text(), QStringLiteral("pipe"));
}

TEST_F(DocumentCommands, StatusPanelZeroTogglesTheViewOthersDoNothing) {
  ClickPanel(0);
  EXPECT_EQ(Panel(0)->Text(), QStringLiteral("Write Enabled"));
  EXPECT_FALSE(window->HexEditor->ReadOnlyView());
  EXPECT_TRUE(window->SaveButton->isEnabled());
  // Clicks on panels 1 and 2 must leave both the panel text and the view state alone.
  for (int i : {1, 2}) {
    ClickPanel(i);
    EXPECT_EQ(Panel(0)->Text(), QStringLiteral("Write Enabled"));
    EXPECT_FALSE(window->HexEditor->ReadOnlyView());
  }
  EXPECT_EQ(Panel(1)->Text(), QStringLiteral("Information"));
  EXPECT_EQ(Panel(2)->Text(), QString());
  ClickPanel(0);
  EXPECT_EQ(Panel(0)->Text(), QStringLiteral("Read Only"));
  EXPECT_TRUE(window->HexEditor->ReadOnlyView());
  EXPECT_FALSE(window->SaveButton->isEnabled());
}

TEST_F(DocumentCommands, SaveOnUntitledRaisesNoFilenameSpecified) {
  // Unlocking enables Save, so the click reaches the save handler while the document is still
  // untitled.
  ClickPanel(0);
  QTest::mouseClick(window->SaveButton, Qt::LeftButton);
  EXPECT_EQ(test::TakeShownExceptions(), QStringList({"No filename specified"}));
  EXPECT_EQ(Panel(0)->Text(), QStringLiteral("Write Enabled"));
}

TEST_F(DocumentCommands, SaveWritesTheFileAndABackupOfTheOldOneWhenModified) {
  OpenWritable("alpha.bin");
  // Setting a byte alone is not relied on to mark the document, so the modified flag is set
  // explicitly.
  window->HexEditor->SetByteAt(0, 0xAC);
  window->HexEditor->SetModified(true);
  QTest::mouseClick(window->SaveButton, Qt::LeftButton);
  EXPECT_EQ(test::ReadFile(Path("alpha.bin")), QByteArray("\xAC\x01\x02\x03", 4));
  // The backup name is the file name plus ".bak" and holds the contents from before this save.
  EXPECT_EQ(test::ReadFile(Path("alpha.bin.bak")), QByteArray("\x3C\x01\x02\x03", 4));
  EXPECT_FALSE(window->HexEditor->Modified());

  // Unmodified: written back, without a new backup.
  QFile::remove(Path("alpha.bin.bak"));
  // A second save with the document unmodified must still rewrite the file but create no new
  // backup.
  QTest::mouseClick(window->SaveButton, Qt::LeftButton);
  EXPECT_EQ(test::ReadFile(Path("alpha.bin")), QByteArray("\xAC\x01\x02\x03", 4));
  EXPECT_FALSE(QFileInfo::exists(Path("alpha.bin.bak")));
}

TEST_F(DocumentCommands, SaveDoesNothingWhileThePanelReadsReadOnly) {
  ClickItem("alpha.bin");
  QTest::mouseClick(window->SelectFile, Qt::LeftButton);
  window->HexEditor->SetByteAt(0, 0xAC);
  window->HexEditor->SetModified(true);
  // The handler is called directly because the button is disabled while read-only; the panel text
  // alone must stop the save.
  window->SaveButtonClick(window->SaveButton);
  EXPECT_EQ(test::ReadFile(Path("alpha.bin")), QByteArray("\x3C\x01\x02\x03", 4));
  EXPECT_FALSE(QFileInfo::exists(Path("alpha.bin.bak")));
}

TEST_F(DocumentCommands, DirectDiskAccessOnlySwapsTheOpenButtonsCaption) {
  // DDACheck starts disabled, so it is enabled first to let the clicks toggle it.
  window->DDACheck->setEnabled(true);
  QTest::mouseClick(window->DDACheck, Qt::LeftButton);
  EXPECT_EQ(window->SelectFile->Caption(), QStringLiteral("Select Disk"));
  QTest::mouseClick(window->DDACheck, Qt::LeftButton);
  EXPECT_EQ(window->SelectFile->Caption(), QStringLiteral("Select File"));
}

// --- Unsaved changes: closing the window or opening another file --------------------------------

class UnsavedChanges : public DocumentCommands {
protected:
  void SetUp() override {
    DocumentCommands::SetUp();
    // The question hook records the document name it was asked about and returns the preset
    // answer, so no modal box is shown.
    window->SaveChangesQuestion = [this](const QString& name) {
      asked << name;
      return answer;
    };
  }
  void Modify() {
    window->HexEditor->SetByteAt(0, 0xAC);
    window->HexEditor->SetModified(true);
  }
  // The "Exit" button of the application menu.
  void Exit() {
    window->AdvShapeButton1->click();
    // The Exit button is found by object name, and its caption is checked before it is clicked.
    auto* exit = window->AdvPreviewMenu1->findChild<QPushButton*>("PreviewMenuButton0");
    ASSERT_NE(exit, nullptr);
    ASSERT_EQ(exit->text(), QStringLiteral("Exit"));
    exit->click();
  }

  QStringList asked;
  // Cancel is the default, so a test that forgets to set an answer keeps the window open.
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
};

TEST_F(UnsavedChanges, AnUnmodifiedDocumentClosesAtOnce) {
  OpenWritable("alpha.bin");
  Exit();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(asked, QStringList());
}

TEST_F(UnsavedChanges, AModifiedDocumentIsSavedDiscardedOrKeptAsAnswered) {
  struct Case {
    QMessageBox::StandardButton answer;
    bool closes;
    QByteArray onDisk;
  } cases[] = {
      {QMessageBox::Cancel, false, QByteArray("\x3C\x01\x02\x03", 4)},
      {QMessageBox::Discard, true, QByteArray("\x3C\x01\x02\x03", 4)},
      {QMessageBox::Save, true, QByteArray("\xAC\x01\x02\x03", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    // The file, the modified flag and the visibility are restored each round, because the previous
    // case may have saved or closed the window.
    test::WriteFile(Path("alpha.bin"), QByteArray("\x3C\x01\x02\x03", 4));
    window->HexEditor->SetModified(false);
    window->show();
    OpenWritable("alpha.bin");
    ClickPanel(0);  // back to read-only: the question does not depend on the view
    Modify();
    asked.clear();
    answer = c.answer;
    // close() returns whether the window closed, which the answer decides: only Cancel keeps it
    // open.
    EXPECT_EQ(window->close(), c.closes);
    EXPECT_EQ(asked, QStringList({"alpha.bin"}));
    EXPECT_EQ(window->isVisible(), !c.closes);
    // Only a Save answer writes the changed first byte 0xAC to disk; Cancel and Discard leave the
    // original.
    EXPECT_EQ(test::ReadFile(Path("alpha.bin")), c.onDisk);
  }
}

TEST_F(UnsavedChanges, OpeningAnotherFileAsksFirst) {
  const QByteArray original("\x3C\x01\x02\x03", 4);
  const QByteArray changed("\xAC\x01\x02\x03", 4);
  struct Case {
    const char* how;
    bool drop;
    QMessageBox::StandardButton answer;
    bool replaced;
    QByteArray onDisk;
  } cases[] = {
      {"browser, cancel", false, QMessageBox::Cancel, false, original},
      {"browser, discard", false, QMessageBox::Discard, true, original},
      {"browser, save", false, QMessageBox::Save, true, changed},
      {"drop, cancel", true, QMessageBox::Cancel, false, original},
      {"drop, save", true, QMessageBox::Save, true, changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    test::WriteFile(Path("alpha.bin"), original);
    window->HexEditor->SetModified(false);
    ClickItem("alpha.bin");
    QTest::mouseClick(window->SelectFile, Qt::LeftButton);
    ASSERT_EQ(window->HexEditor->FileName(), Path("alpha.bin"));
    Modify();
    window->AdvOfficePager1->SetActivePageIndex(0);
    asked.clear();
    answer = c.answer;
    if (c.drop) {
      DropFiles({Path("beta.bin")});
    } else {
      ClickItem("beta.bin");
      QTest::mouseClick(window->SelectFile, Qt::LeftButton);
    }
    EXPECT_EQ(asked, QStringList({"alpha.bin"}));
    EXPECT_EQ(window->HexEditor->FileName(), Path(c.replaced ? "beta.bin" : "alpha.bin"));
    EXPECT_EQ(window->HexEditor->Modified(), !c.replaced);
    EXPECT_EQ(Panel(2)->Text(), QString::fromLatin1(c.replaced ? "beta.bin" : "alpha.bin"));
    // A replaced document switches to page 1 only when it was opened from the browser; a drop
    // keeps page 0.
    EXPECT_EQ(window->AdvOfficePager1->ActivePageIndex(), c.replaced && !c.drop ? 1 : 0);
    EXPECT_EQ(test::ReadFile(Path("alpha.bin")), c.onDisk);
  }
}

TEST_F(UnsavedChanges, AFailedSaveIsShownAndKeepsTheWindowOpen) {
  const char byte = 1;
  // Appending one byte to the untitled document marks it as modified, so Exit must ask about
  // "Untitled".
  window->HexEditor->AppendBuffer(&byte, 1, QString(), false);  // the untitled document
  ASSERT_TRUE(window->HexEditor->Modified());
  answer = QMessageBox::Save;
  Exit();
  EXPECT_EQ(asked, QStringList({"Untitled"}));
  // Saving an untitled document fails with this message, and the window stays visible.
  EXPECT_EQ(test::TakeShownExceptions(), QStringList({"No filename specified"}));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(UnsavedChanges, TheStandardQuestionBoxOffersSaveDiscardAndCancel) {
  // Clearing the hook makes the window fall back to its own modal question box.
  window->SaveChangesQuestion = nullptr;
  OpenWritable("alpha.bin");
  Modify();
  QStringList seen;
  // The zero-delay timer runs inside the box's event loop. It records the box text and whether
  // each of the three buttons exists, then clicks Cancel.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen << box->text();
    for (auto b : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel})
      seen << (box->button(b) ? QStringLiteral("yes") : QStringLiteral("no"));
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_FALSE(window->close());
  // Four entries are the text plus three flags; if no box appeared, seen stays empty and this
  // ASSERT fails.
  ASSERT_EQ(seen.size(), 4);
  EXPECT_TRUE(seen[0].contains(QStringLiteral("alpha.bin"))) << seen[0].toStdString();
  EXPECT_EQ(seen.mid(1), QStringList({"yes", "yes", "yes"}));
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace vexa
