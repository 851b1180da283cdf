/*
 * Builds three linked file browser widgets on Qt list views. The drive box keeps each volume's
 * root path in an item role; choosing one moves the directory list, whose SetDirectory rebuilds
 * its tree and points the file list at the same folder, which re-reads and filters its entries.
 * Items keep full paths under kPathRole, and FSetting keeps programmatic changes in the drive box
 * from echoing down the chain.
 */
#include "platform/components/FileControls.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

#include "platform/Forms.h"

namespace vexa {

namespace {

QFileIconProvider& Icons() {
  static QFileIconProvider provider;
  return provider;
}

QString Absolute(const QString& dir) {
  // cleanPath removes "." and ".." parts; canonicalFilePath also resolves symbolic links but is
  // empty for a path that does not exist, so the cleaned path is the fallback.
  const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
  const QString canonical = QFileInfo(clean).canonicalFilePath();
  return canonical.isEmpty() ? clean : canonical;
}

constexpr int kPathRole = Qt::UserRole + 1;

}  // namespace

// --- TFileListBoxEx ---------------------------------------------------------------------------

TFileListBoxEx::TFileListBoxEx(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  connect(this, &QListWidget::currentRowChanged, this, [this] {
    Guarded([&] {
      if (OnChange) OnChange(this);
    });
  });
  SetDirectory(QDir::currentPath());
}

void TFileListBoxEx::SetDirectory(const QString& dir) {
  FDirectory = Absolute(dir);
  Update();
}

void TFileListBoxEx::SetFileType(TFileType type) {
  if (type == FFileType) return;
  FFileType = type;
  Update();
}

void TFileListBoxEx::SetShowGlyphs(bool show) {
  if (show == FShowGlyphs) return;
  FShowGlyphs = show;
  Update();
}

void TFileListBoxEx::SetColor(const QColor& color) {
  // Qt style sheets write a namespace separator as "--", so the selector matches only this class;
  // the text colour is fixed at black.
  setStyleSheet(QStringLiteral("vexa--TFileListBoxEx { background-color: %1; color: black; }").arg(color.name()));
}

// Checks run in order: a dot-name needs ftHidden first, then directories need ftDirectory,
// non-regular entries (dangling links included) ftSystem, files without a write bit ftReadOnly,
// the rest ftNormal or ftArchive. With the default ftNormal | ftArchive a writable "a.txt" shows,
// while ".profile" and subdirectories do not.
bool TFileListBoxEx::Includes(const QFileInfo& info) const {
  if (info.fileName().startsWith(QLatin1Char('.')) && !(FFileType & ftHidden)) return false;
  if (info.isDir()) return FFileType & ftDirectory;
  if (!info.isFile()) return FFileType & ftSystem;
  const auto writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  if (!(info.permissions() & writable)) return FFileType & ftReadOnly;
  return FFileType & (ftNormal | ftArchive);
}

void TFileListBoxEx::Update() {
  const QString selected = currentItem() ? currentItem()->text() : QString();
  // Signals are blocked during the rebuild, so clearing and reselecting fire no currentRowChanged;
  // OnChange is raised once afterwards, even when the selection is unchanged.
  blockSignals(true);
  clear();
  const QFileInfoList entries =
      QDir(FDirectory)
          .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Name | QDir::IgnoreCase | QDir::DirsFirst);
  for (const QFileInfo& info : entries) {
    if (!Includes(info)) continue;
    auto* item = new QListWidgetItem(info.fileName(), this);
    if (FShowGlyphs) item->setIcon(Icons().icon(info));
    // The old selection is kept by name, so it survives only while an entry of that exact name
    // still passes the filter.
    if (item->text() == selected) setCurrentItem(item);
  }
  blockSignals(false);
  Guarded([&] {
    if (OnChange) OnChange(this);
  });
}

QString TFileListBoxEx::FileName() const {
  const QListWidgetItem* item = currentItem();
  // A current item that is not selected counts as no selection.
  if (!item || !item->isSelected()) return QString();
  return QDir(FDirectory).filePath(item->text());
}

void TFileListBoxEx::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  Guarded([&] {
    if (OnDblClick) OnDblClick(this);
  });
}

// Enter opens the entry as a double-click does, as in any file list.
void TFileListBoxEx::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Keypad Enter carries KeypadModifier, which is masked out; Enter with Shift, Ctrl or Alt goes
  // on to the list's normal key handling.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    Guarded([&] {
      if (OnDblClick) OnDblClick(this);
    });
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TFileListBoxEx::contextMenuEvent(QContextMenuEvent* event) {
  // A menu asked for from the keyboard reports (-1, -1); Handled is not read afterwards, and the
  // event is always accepted so it never reaches the parent.
  const QPoint pos = event->reason() == QContextMenuEvent::Mouse ? event->pos() : QPoint(-1, -1);
  bool handled = false;
  Guarded([&] {
    if (OnContextPopup) OnContextPopup(this, pos, handled);
  });
  event->accept();
}

// --- TDirectoryListBoxEx ----------------------------------------------------------------------

TDirectoryListBoxEx::TDirectoryListBoxEx(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setIndentation(12);
  setExpandsOnDoubleClick(false);
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    Guarded([&] {
      // The path is read from the item before SetDirectory clears the tree and deletes that item.
      if (item) SetDirectory(item->data(0, kPathRole).toString());
    });
  });
  SetDirectory(QDir::currentPath());
}

void TDirectoryListBoxEx::SetDirectory(const QString& dir) {
  const QString path = Absolute(dir);
  if (path == FDirectory && topLevelItemCount() > 0) return;
  FDirectory = path;
  Fill();
  // The file list moves before OnChange, so a handler already sees both lists at the new
  // directory.
  if (FFileList) FFileList->SetDirectory(FDirectory);
  if (OnChange) OnChange(this);
}

void TDirectoryListBoxEx::SetFileList(TFileListBoxEx* list) {
  FFileList = list;
  if (FFileList) FFileList->SetDirectory(FDirectory);
}

void TDirectoryListBoxEx::Fill() {
  clear();
  // The chain from the root down to the current directory, each one level deeper.
  QStringList chain;
  // Walks up with cdUp until the root, adding each at the front: "/home/u" gives "/", "/home",
  // "/home/u".
  for (QDir d(FDirectory);;) {
    chain.prepend(d.absolutePath());
    if (d.isRoot() || !d.cdUp()) break;
  }
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  QTreeWidgetItem* parentItem = nullptr;
  for (const QString& path : chain) {
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
    const QString name = QFileInfo(path).fileName();
    item->setText(0, name.isEmpty() ? path : name);
    item->setIcon(0, open);
    item->setData(0, kPathRole, path);
    item->setExpanded(true);
    parentItem = item;
  }
  QTreeWidgetItem* current = parentItem;
  const QFileInfoList subdirs =
      QDir(FDirectory).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& info : subdirs) {
    auto* item = new QTreeWidgetItem(current);
    item->setText(0, info.fileName());
    item->setIcon(0, closed);
    item->setData(0, kPathRole, info.absoluteFilePath());
  }
  if (current) {
    current->setExpanded(true);
    setCurrentItem(current);
    scrollToItem(current);
  }
}

// --- TDriveComboBoxEx -------------------------------------------------------------------------

TDriveComboBoxEx::TDriveComboBoxEx(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  // A plain item delegate, so the style sheet colours the selected volume of the list.
  setItemDelegate(new QStyledItemDelegate(this));
  Update();
  SetDrive(QStorageInfo(QDir::currentPath()).rootPath());
  // Connected after the first fill and selection, so building the box raises nothing.
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    // Changes made by Update or SetDrive set FSetting, so only a user's choice moves the directory
    // list and raises OnChange.
    if (FSetting) return;
    Guarded([&] {
      if (FDirList) FDirList->SetDirectory(Drive());
      if (OnChange) OnChange(this);
    });
  });
}

QString TDriveComboBoxEx::Drive() const { return currentData(kPathRole).toString(); }

void TDriveComboBoxEx::SetDrive(const QString& rootPath) {
  FSetting = true;
  const int i = findData(rootPath, kPathRole);
  if (i >= 0) setCurrentIndex(i);
  FSetting = false;
}

void TDriveComboBoxEx::Update() {
  const QString keep = Drive();
  FSetting = true;
  clear();
  QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
  std::sort(volumes.begin(), volumes.end(),
            [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
  const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
  for (const QStorageInfo& v : volumes) {
    if (!v.isValid() || !v.isReady()) continue;
    const QString type = QString::fromUtf8(v.fileSystemType());
    // Each entry shows the mount point with its file system type, as in "/mnt/data (ext4)", or the
    // bare mount point when the type is empty.
    addItem(icon, type.isEmpty() ? v.rootPath() : QStringLiteral("%1 (%2)").arg(v.rootPath(), type));
    setItemData(count() - 1, v.rootPath(), kPathRole);
  }
  FSetting = false;
  // clear() dropped the selection while FSetting was set; the old volume is chosen again if it is
  // still mounted.
  if (!keep.isEmpty()) SetDrive(keep);
}

}  // namespace vexa
