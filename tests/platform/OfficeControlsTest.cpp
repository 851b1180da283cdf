// The component stand-ins of the main window: office controls, the file browser controls and
// the file drop target.
#include "platform/components/OfficeControls.h"
#include "platform/components/Ribbon.h"
#include "platform/components/TaskDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "TestSupport.h"
#include "platform/components/FileControls.h"
#include "platform/components/FileDrop.h"
#include "platform/SysUtils.h"

namespace vexa {
namespace {

// Three panels 120, 80 and 194 pixels wide, and only panel 0 is made a button. Left clicks on all
// three are still reported, so OnPanelClick does not depend on that flag. The 394 pixels fit in
// the 500-pixel bar, which is why panel 2 keeps its full width.
TEST(OfficeStatusBar, EveryPanelReportsItsIndexWhenClicked) {
  TAdvOfficeStatusBar bar;
  for (int w : {120, 80, 194}) bar.AddPanel()->SetWidth(w);
  bar.Panels(0)->SetButton(true);
  bar.resize(500, 19);
  bar.show();
  QList<int> clicked;
  // The handler gets the bar as sender, not the panel, and the panel's position as index. The
  // right click that follows adds nothing, so the list holds only the three left clicks, in click
  // order.
  bar.OnPanelClick = [&](QObject* sender, int index) {
    EXPECT_EQ(sender, &bar);
    clicked << index;
  };
  for (int i : {2, 0, 1}) QTest::mouseClick(bar.Panels(i), Qt::LeftButton);
  QTest::mouseClick(bar.Panels(1), Qt::RightButton);
  EXPECT_EQ(clicked, QList<int>({2, 0, 1}));
  EXPECT_EQ(bar.Panels(2)->width(), 194);
  // Panels stay in the order they were added, left to right.
  EXPECT_LT(bar.Panels(0)->x(), bar.Panels(1)->x());
  EXPECT_LT(bar.Panels(1)->x(), bar.Panels(2)->x());
}

// An exception thrown by the handler does not unwind through QTest::mouseClick. Its message lands
// in the list that test::TakeShownExceptions returns, and that list is empty after a click with no
// handler assigned.
TEST(OfficeStatusBar, HandlerExceptionGoesToTheExceptionDisplay) {
  TAdvOfficeStatusBar bar;
  bar.AddPanel();
  bar.show();
  QTest::mouseClick(bar.Panels(0), Qt::LeftButton);  // unassigned: nothing happens
  EXPECT_TRUE(test::TakeShownExceptions().isEmpty());
  bar.OnPanelClick = [](QObject*, int) { throw Exception(QStringLiteral("boom")); };
  QTest::mouseClick(bar.Panels(0), Qt::LeftButton);
  EXPECT_EQ(test::TakeShownExceptions(), QStringList({"boom"}));
}

// Selections made through SetItemIndex never fire OnChange; only the key press does, once. An
// index past the three items clears the selection to -1 rather than keeping index 2. From index 1
// ("9"), one Down key moves to index 2, whose text is "10".
TEST(OfficeSelector, OnChangeFiresForTheUserNotForTheProgram) {
  TAdvOfficeSelector s;
  s.SetItems({"8", "9", "10"});
  int changes = 0;
  s.OnChange = [&](QObject*) { ++changes; };
  EXPECT_EQ(s.ItemIndex(), -1);
  EXPECT_EQ(s.Text(), QString());
  s.SetItemIndex(2);
  s.SetItemIndex(7);  // out of range: nothing selected
  EXPECT_EQ(s.ItemIndex(), -1);
  s.SetItemIndex(1);
  EXPECT_EQ(changes, 0);
  s.show();
  s.setFocus();
  QTest::keyClick(&s, Qt::Key_Down);
  EXPECT_EQ(s.ItemIndex(), 2);
  EXPECT_EQ(s.Text(), QStringLiteral("10"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(s.Items(), QStringList({"8", "9", "10"}));
}

// SetChecked is silent both ways. A click at x 5 toggles the box from unchecked to checked before
// OnClick runs, so the recorded value is true. A disabled box neither toggles nor reports.
TEST(OfficeCheckBox, OnClickFiresForTheUserNotForTheProgram) {
  TAdvOfficeCheckBox box;
  box.SetCaption(QStringLiteral("Show Ruler"));
  std::vector<bool> seen;
  box.OnClick = [&](QObject*) { seen.push_back(box.Checked()); };
  box.SetChecked(true);
  box.SetChecked(false);
  EXPECT_TRUE(seen.empty());
  box.show();
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0]);  // the handler sees the new state
  box.setEnabled(false);
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
  EXPECT_EQ(seen.size(), 1u);
}

// Each page's caption becomes its tab text. SetActivePageIndex switches silently, while a click on
// the centre of tab 0 switches back and fires OnChange once.
TEST(OfficePager, ProgramPageChangesAreSilentUserOnesReported) {
  TAdvOfficePager pager;
  for (const char* caption : {"File Browser", "Editor"}) {
    auto* page = new TAdvOfficePage;
    page->SetCaption(QString::fromLatin1(caption));
    pager.AddPage(page);
  }
  int changes = 0;
  pager.OnChange = [&](QObject*) { ++changes; };
  pager.SetActivePageIndex(1);
  EXPECT_EQ(pager.ActivePage()->Caption(), QStringLiteral("Editor"));
  EXPECT_EQ(pager.tabText(0), QStringLiteral("File Browser"));
  EXPECT_EQ(changes, 0);
  pager.show();
  QTest::mouseClick(pager.tabBar(), Qt::LeftButton, {}, pager.tabBar()->tabRect(0).center());
  EXPECT_EQ(pager.ActivePageIndex(), 0);
  EXPECT_EQ(changes, 1);
}

// Execute runs a modal loop until the dialog closes. The zero-delay timer fires inside that loop,
// inspects the live dialog and clicks Ok, which ends Execute with mrOk. Dialog() is non-null only
// while Execute runs, hence the null check afterwards.
TEST(TaskDialog, ExecuteShowsTheTextsModallyUntilClosed) {
  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  TAdvTaskDialogEx dialog(&owner);
  dialog.SetTitle(QStringLiteral("About..."));
  dialog.SetInstruction(QStringLiteral("Main"));
  dialog.SetContent(QStringLiteral("Body"));
  dialog.SetFooter(QStringLiteral("Foot"));
  dialog.Icon = tiInformation;
  dialog.FooterIcon = tiInformation;
  QStringList seen;
  bool modal = false;
  QTimer::singleShot(0, [&] {
    QDialog* d = dialog.Dialog();
    ASSERT_NE(d, nullptr);
    modal = d->isModal() && QApplication::activeModalWidget() == d;
    seen << d->windowTitle();
    for (const char* name : {"Instruction", "Content", "Footer"}) seen << d->findChild<QLabel*>(name)->text();
    EXPECT_NE(d->findChild<QLabel*>("FooterIcon"), nullptr);
    auto* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    ok->click();
  });
  EXPECT_EQ(dialog.Execute(), mrOk);
  EXPECT_TRUE(modal);
  EXPECT_EQ(seen, QStringList({"About...", "Main", "Body", "Foot"}));
  EXPECT_EQ(dialog.Dialog(), nullptr);
  EXPECT_EQ(dialog.ExecuteCount(), 1);
}

// Buttons and items are kept in separate lists, so the two AddButton calls do not shift item
// indices. Items(0) is the hash entry, Items(1) is the "-" entry turned into a separator, and
// Items(2) is the patch entry. Triggering an item or clicking a button with no OnClick does
// nothing, and each assigned handler runs once.
TEST(PopupMenus, ItemsButtonsAndSeparatorsInOrder) {
  TAdvStickyPopupMenu menu;
  int buttonClicks = 0;
  menu.AddButton("SelectFileButton", "Select File")->OnClick = [&](QObject*) { ++buttonClicks; };
  menu.AddButton("InformationButton", "Information");
  int hashClicks = 0;
  menu.Add("HashSHA1", "Hash (SHA-1)")->OnClick = [&](QObject*) { ++hashClicks; };
  menu.Add("Sep", "-");
  menu.Add("ApplyPatch", "Apply Patch");
  EXPECT_EQ(menu.ButtonCount(), 2);
  EXPECT_EQ(menu.Buttons(1)->Caption(), QStringLiteral("Information"));
  EXPECT_TRUE(menu.Items(1)->isSeparator());
  EXPECT_FALSE(menu.Items(0)->isSeparator());
  menu.Items(0)->trigger();
  menu.Items(2)->trigger();  // unassigned: nothing happens
  menu.Buttons(0)->click();
  EXPECT_EQ(hashClicks, 1);
  EXPECT_EQ(buttonClicks, 1);
}

// A TAction with no OnExecute returns false from Execute. The Help entry's only sub-item has an
// empty caption and takes "About..." from its action. Clicking Help (item 1) opens its sub-items
// instead of closing the menu. The sub-item runs the action, with the action as sender, and then
// the menu hides. The child widgets are found by object names numbered by position.
TEST(PreviewMenu, SubItemRunsItsActionAndButtonsReportClicks) {
  TAction about;
  about.SetCaption(QStringLiteral("About..."));
  EXPECT_FALSE(about.Execute());  // unassigned
  int executed = 0;
  about.OnExecute = [&](QObject* sender) {
    EXPECT_EQ(sender, &about);
    ++executed;
  };
  TAdvPreviewMenu menu;
  menu.MenuItems.push_back({"File", false, -1, {{"Save", nullptr, {}}, {"Save As...", nullptr, {}}}, {}});
  menu.MenuItems.push_back({"Help", false, -1, {{QString(), &about, {}}}, {}});
  int exits = 0;
  menu.Buttons.push_back({"Exit", [&](QObject*) { ++exits; }});
  menu.Popup(QPoint(10, 10));
  ASSERT_TRUE(menu.isVisible());

  auto* help = menu.findChild<QToolButton*>("PreviewMenuItem1");
  ASSERT_NE(help, nullptr);
  help->click();  // not selectable: shows its sub-items, menu stays
  EXPECT_TRUE(menu.isVisible());
  EXPECT_EQ(menu.ShownItem(), 1);
  auto* sub = menu.findChild<QToolButton*>("PreviewMenuSubItem0");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->text(), QStringLiteral("About..."));
  sub->click();
  EXPECT_EQ(executed, 1);
  EXPECT_FALSE(menu.isVisible());

  menu.Popup(QPoint(10, 10));
  menu.findChild<QPushButton*>("PreviewMenuButton0")->click();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(menu.findChild<QPushButton*>("PreviewMenuButton0")->text(), QStringLiteral("Exit"));
}

// The tab sits against the page's right edge and stays there. Opening panel 1 widens it leftwards
// by PanelWidth, and a second click on the same tab closes it back to its closed width. Widening
// the page to 700 moves the right edge to 699.
TEST(ToolPanelTab, TabsSlideTheirPanelOutAndIn) {
  QWidget page;
  page.resize(600, 300);
  auto* tab = new TAdvToolPanelTab(&page);
  for (const char* caption : {"Drive", "File"}) {
    auto* panel = new TAdvToolPanel;
    panel->SetCaption(QString::fromLatin1(caption));
    tab->AddPanel(panel);
  }
  page.show();
  const int closedWidth = tab->width();
  EXPECT_EQ(tab->geometry().right(), page.width() - 1);
  EXPECT_EQ(tab->OpenPanel(), -1);
  auto* bar = tab->findChild<QTabBar*>();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(tab->OpenPanel(), 1);
  EXPECT_EQ(tab->width(), closedWidth + tab->PanelWidth);
  EXPECT_EQ(tab->geometry().right(), page.width() - 1);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(tab->OpenPanel(), -1);
  EXPECT_EQ(tab->width(), closedWidth);
  page.resize(700, 300);
  EXPECT_EQ(tab->geometry().right(), 699);
}

// --- File browser -----------------------------------------------------------------------------

class FileBrowser : public ::testing::Test {
protected:
  // Each entry stands for one attribute: A.txt and b.bin are plain, locked.dat is read-only
  // through chmod 0444, .hidden is hidden by its leading dot, pipe is a FIFO and sub is a
  // directory. Nothing inside sub may show at the top level. root is made canonical so it compares
  // equal to the directory the list reports.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = QDir(dir.path()).canonicalPath();
    test::WriteFile(root + "/b.bin", "b");
    test::WriteFile(root + "/A.txt", "a");
    test::WriteFile(root + "/locked.dat", "l");
    ASSERT_EQ(chmod(QFile::encodeName(root + "/locked.dat").constData(), 0444), 0);
    test::WriteFile(root + "/.hidden", "h");
    ASSERT_EQ(mkfifo(QFile::encodeName(root + "/pipe").constData(), 0644), 0);
    ASSERT_TRUE(QDir(root).mkpath("sub/deeper"));
    test::WriteFile(root + "/sub/inner.bin", "i");
  }
  static QStringList Names(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
    return out;
  }
  QTemporaryDir dir;
  QString root;
};

// Each filter's bits select its entries. ftNormal alone leaves out the read-only, hidden, FIFO and
// directory entries. ftSystem alone gives only the FIFO, and ftDirectory gives sub but not
// sub/deeper. The full mask the main window uses lists every non-directory entry and still leaves
// out sub.
TEST_F(FileBrowser, AttributeFilterSelectsTheEntriesListed) {
  struct Case {
    TFileType type;
    QStringList names;
  } cases[] = {
      {ftNormal, {"A.txt", "b.bin"}},
      {ftReadOnly | ftNormal, {"A.txt", "b.bin", "locked.dat"}},
      {ftNormal | ftHidden, {".hidden", "A.txt", "b.bin"}},
      {ftSystem, {"pipe"}},
      {ftDirectory, {"sub"}},
      // What the main window's file list asks for.
      {ftReadOnly | ftHidden | ftSystem | ftVolumeID | ftArchive | ftNormal,
       {".hidden", "A.txt", "b.bin", "locked.dat", "pipe"}},
  };
  TFileListBoxEx list;
  list.SetDirectory(root);
  for (const Case& c : cases) {
    list.SetFileType(c.type);
    EXPECT_EQ(Names(list), c.names) << c.type;
  }
}

// SetDirectory resolves "sub/.." to root. Nothing is selected at first, so FileName is empty. Down
// then End selects the last row, b.bin, which shows that the default filter lists neither
// locked.dat nor pipe.
TEST_F(FileBrowser, FileNameIsTheSelectedEntrysFullPathOrEmpty) {
  TFileListBoxEx list;
  list.SetDirectory(root + "/sub/..");
  EXPECT_EQ(list.Directory(), root);
  EXPECT_EQ(list.FileName(), QString());
  list.show();
  list.setFocus();
  QTest::keyClick(&list, Qt::Key_Down);
  QTest::keyClick(&list, Qt::Key_End);
  EXPECT_EQ(list.FileName(), root + "/b.bin");
  list.SetDirectory(root + "/missing");
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.FileName(), QString());
}

// OnDblClick fires for a double click anywhere in the viewport. OnContextPopup gets the event's
// position in viewport coordinates, (7, 9), not the global point sent with it.
TEST_F(FileBrowser, DoubleClickAndContextRequestReachTheEvents) {
  TFileListBoxEx list;
  list.SetDirectory(root);
  list.resize(200, 300);
  list.show();
  int doubleClicks = 0;
  list.OnDblClick = [&](QObject*) { ++doubleClicks; };
  QPoint asked(-5, -5);
  list.OnContextPopup = [&](QObject*, const QPoint& pos, bool&) { asked = pos; };
  // On an empty part of the list as well as on an entry.
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(50, 290));
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
  EXPECT_EQ(doubleClicks, 2);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(7, 9), list.mapToGlobal(QPoint(7, 9)));
  QApplication::sendEvent(list.viewport(), &menu);
  EXPECT_EQ(asked, QPoint(7, 9));
}

// A new directory list starts at the canonical current directory. Once SetFileList links the two
// lists, SetDirectory also moves the file list and fires OnChange once, unlike the office
// controls' program setters. The current row shows only its direct subdirectories, and Down then
// Return enters the first of them.
TEST_F(FileBrowser, DirectoryListDrivesTheFileList) {
  TDirectoryListBoxEx dirs;
  TFileListBoxEx files;
  EXPECT_EQ(dirs.Directory(), QDir::current().canonicalPath());  // starts where the program runs
  dirs.SetFileList(&files);
  int changes = 0;
  dirs.OnChange = [&](QObject*) { ++changes; };
  dirs.SetDirectory(root);
  EXPECT_EQ(files.Directory(), root);
  EXPECT_EQ(changes, 1);
  // The current directory's row, its one subdirectory below it.
  QTreeWidgetItem* current = dirs.currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->text(0), QFileInfo(root).fileName());
  ASSERT_EQ(current->childCount(), 1);
  EXPECT_EQ(current->child(0)->text(0), QStringLiteral("sub"));

  dirs.show();
  dirs.setFocus();
  QTest::keyClick(&dirs, Qt::Key_Down);
  QTest::keyClick(&dirs, Qt::Key_Return);
  EXPECT_EQ(dirs.Directory(), root + "/sub");
  EXPECT_EQ(Names(files), QStringList({"inner.bin"}));
  // Its ancestors lead back up, down to the root of the file system.
  QTreeWidgetItem* top = dirs.topLevelItem(0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->text(0), QStringLiteral("/"));
  QTest::keyClick(&dirs, Qt::Key_Up);
  QTest::keyClick(&dirs, Qt::Key_Return);
  EXPECT_EQ(dirs.Directory(), root);
}

// Each item keeps its volume's root path under Qt::UserRole + 1, and every valid, ready mounted
// volume must be among those roots. The combo starts on the volume that holds the current
// directory. SetDrive is silent, while setCurrentIndex fires OnChange once and moves the linked
// directory list to the canonical path of the chosen root. Picking index 1 when "/" is at 0, and
// index 0 otherwise, selects a volume other than "/".
TEST(DriveComboBox, ListsMountedVolumesAndMovesTheDirectoryList) {
  TDriveComboBoxEx drives;
  QStringList roots;
  for (int i = 0; i < drives.count(); ++i) roots << drives.itemData(i, Qt::UserRole + 1).toString();
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (v.isValid() && v.isReady()) {
      EXPECT_TRUE(roots.contains(v.rootPath())) << v.rootPath().toStdString();
    }
  }
  EXPECT_EQ(drives.Drive(), QStorageInfo(QDir::currentPath()).rootPath());

  TDirectoryListBoxEx dirs;
  drives.SetDirList(&dirs);
  int changes = 0;
  drives.OnChange = [&](QObject*) { ++changes; };
  const int slash = static_cast<int>(roots.indexOf(QStringLiteral("/")));
  ASSERT_GE(slash, 0);
  drives.SetDrive(QStringLiteral("/"));
  EXPECT_EQ(changes, 0);
  if (drives.count() < 2) GTEST_SKIP() << "one volume only";
  drives.setCurrentIndex(slash == 0 ? 1 : 0);  // as the user's choice does
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(dirs.Directory(), QFileInfo(drives.Drive()).canonicalFilePath());
}

// --- File drop --------------------------------------------------------------------------------

TEST(FileDrop, LocalFilesDroppedOnTheTargetAreReported) {
  // SetDropTarget turns on acceptDrops. Of the three URLs only the two local files are reported,
  // the second with its space intact rather than percent-encoded. Files() keeps the last drop's
  // list, and the drop is taken as a copy although a move was also allowed.
  QWidget target;
  target.resize(100, 100);
  target.show();
  TJvDragDrop drop;
  drop.SetDropTarget(&target);
  EXPECT_TRUE(target.acceptDrops());
  QStringList reported;
  drop.OnDrop = [&](QObject*, const QPoint&, const QStringList& files) { reported = files; };

  QMimeData data;
  data.setUrls(
      {QUrl::fromLocalFile("/tmp/one.bin"), QUrl("https://example.com/x"), QUrl::fromLocalFile("/tmp/two bin")});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&target, &dropEvent);
  EXPECT_EQ(reported, QStringList({"/tmp/one.bin", "/tmp/two bin"}));
  EXPECT_EQ(drop.Files(), reported);
  EXPECT_EQ(dropEvent.dropAction(), Qt::CopyAction);
}

// Plain text that looks like a path and a list of remote URLs are both refused at the enter event.
// The drop events sent anyway reach no OnDrop, and SetDropTarget(nullptr) switches acceptDrops
// back off.
TEST(FileDrop, DragsWithoutLocalFilesAreRefused) {
  QWidget target;
  target.show();
  TJvDragDrop drop;
  drop.SetDropTarget(&target);
  int drops = 0;
  drop.OnDrop = [&](QObject*, const QPoint&, const QStringList&) { ++drops; };
  QMimeData text;
  text.setText(QStringLiteral("/tmp/not-a-file-list"));
  QMimeData remote;
  remote.setUrls({QUrl("https://example.com/file.bin")});
  for (QMimeData* data : {&text, &remote}) {
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent dropEvent(QPointF(1, 1), Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &dropEvent);
  }
  EXPECT_EQ(drops, 0);
  drop.SetDropTarget(nullptr);
  EXPECT_FALSE(target.acceptDrops());
}

}  // namespace
}  // namespace vexa
