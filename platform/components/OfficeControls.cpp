/*
 * Implements the office-style controls declared in OfficeControls.h. Each constructor connects a
 * Qt signal (clicked, currentIndexChanged, currentChanged, triggered) to the matching
 * std::function event, which receives the control as Sender. The selector and the office pager set
 * FSetting around their own index changes, so only a change made by the user reaches OnChange. A
 * status panel keeps its whole text and shows an elided copy that is recomputed on resize, font
 * and style changes; a left press goes to the bar, which passes the panel's index to OnPanelClick.
 * The tool panel strip watches its parent's resizes and docks to the parent's right edge, widening
 * by PanelWidth while a panel is open.
 */
#include "platform/components/OfficeControls.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

#include "platform/Forms.h"
#include "platform/FramelessWindow.h"

namespace vexa {

namespace {

// Re-applies the style sheet after a dynamic property used by it has changed.
void Restyle(QWidget* w) {
  // Changing a dynamic property alone does not make the style sheet re-match selectors such as
  // [appearance="dark"]. Unpolishing and polishing again makes it re-match.
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

// taLeftJustify, and any value not listed, maps to left aligned and vertically centred.
Qt::Alignment ToQt(TAlignment a) {
  switch (a) {
    case taCenter: return Qt::AlignCenter;
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// --- Images and actions -----------------------------------------------------------------------

TMenuImageList::TMenuImageList(int width, int height, QObject* parent)
    : QObject(parent), FWidth(width), FHeight(height) {}

QIcon TMenuImageList::Icon(int index) const {
  // The check also covers the default ImageIndex of -1 on a TAction, which gives an empty icon.
  if (index < 0 || index >= Count()) return QIcon();
  return FIcons[static_cast<size_t>(index)];
}

bool TAction::Execute() {
  // An unassigned handler is not an error, so the caller can test the result to see whether
  // anything ran.
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

// --- Simple controls --------------------------------------------------------------------------

TAdvGlowButton::TAdvGlowButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    Guarded([&] {
      if (OnClick) OnClick(this);
    });
  });
}

TAdvOfficeCheckBox::TAdvOfficeCheckBox(QWidget* parent) : QCheckBox(parent) {
  // clicked is used rather than toggled because setChecked does not emit clicked, so SetChecked
  // stays silent.
  connect(this, &QCheckBox::clicked, this, [this] {
    Guarded([&] {
      if (OnClick) OnClick(this);
    });
  });
}

TAdvOfficeSelector::TAdvOfficeSelector(QWidget* parent) : QComboBox(parent) {
  // The list is not editable, so Text is always the text of an item, or "" when there is no
  // selection.
  setEditable(false);
  // A plain item delegate, so the style sheet colours the item under the mouse.
  setItemDelegate(new QStyledItemDelegate(this));
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    // FSetting is true only inside SetItems and SetItemIndex. The index changes caused by clear,
    // addItems and setCurrentIndex there end here without calling OnChange.
    if (FSetting) return;
    Guarded([&] {
      if (OnChange) OnChange(this);
    });
  });
}

QStringList TAdvOfficeSelector::Items() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << itemText(i);
  return out;
}

void TAdvOfficeSelector::SetItems(const QStringList& items) {
  FSetting = true;
  clear();
  addItems(items);
  // addItems on an empty combo box selects item 0, so the index is reset. For example, after
  // SetItems({"a","b"}), ItemIndex is -1 and Text is "".
  setCurrentIndex(-1);
  FSetting = false;
}

void TAdvOfficeSelector::SetItemIndex(int index) {
  FSetting = true;
  // An index out of range, such as 5 on a three-item list, clears the selection rather than
  // keeping the previous one.
  setCurrentIndex(index >= 0 && index < count() ? index : -1);
  FSetting = false;
}

// --- TAdvOfficePager --------------------------------------------------------------------------

void TTabPage::SetCaption(const QString& caption) {
  FCaption = caption;
  // A QTabWidget holds its pages in an inner stacked widget, so the tab widget is the page's
  // grandparent. Before the page is added there is none, and only FCaption changes. AddPage later
  // uses FCaption as the tab text.
  if (auto* tabs = qobject_cast<QTabWidget*>(parentWidget() ? parentWidget()->parentWidget() : nullptr)) {
    const int i = tabs->indexOf(this);
    if (i >= 0) tabs->setTabText(i, caption);
  }
}

TAdvOfficePager::TAdvOfficePager(QWidget* parent) : QTabWidget(parent) {
  setDocumentMode(false);
  connect(this, &QTabWidget::currentChanged, this, [this] {
    if (FSetting) return;
    Guarded([&] {
      if (OnChange) OnChange(this);
    });
  });
}

void TAdvOfficePager::AddPage(TAdvOfficePage* page) {
  // Adding the first page makes it current and emits currentChanged. The flag keeps that out of
  // OnChange.
  FSetting = true;
  addTab(page, page->Caption());
  FSetting = false;
}

// The result is nullptr for an index out of range or for a page of another type, so ActivePage is
// nullptr on an empty pager.
TAdvOfficePage* TAdvOfficePager::Pages(int index) const { return qobject_cast<TAdvOfficePage*>(widget(index)); }

void TAdvOfficePager::SetActivePageIndex(int index) {
  FSetting = true;
  setCurrentIndex(index);
  FSetting = false;
}

// --- Status bar -------------------------------------------------------------------------------

TAdvOfficeStatusPanel::TAdvOfficeStatusPanel(TAdvOfficeStatusBar* bar, int index)
    : QLabel(bar), FBar(bar), FIndex(index) {
  // The name comes from the index (the third panel is StatusPanel2), so the style sheet can
  // address a single panel.
  setObjectName(QStringLiteral("StatusPanel%1").arg(index));
  // Without WA_Hover a :hover rule in the style sheet would not apply to a button panel.
  setAttribute(Qt::WA_Hover);
  // Both properties get a value at once, so the style sheet selectors match before any setter
  // runs.
  setProperty("appearance", QStringLiteral("light"));
  setProperty("button", false);
  setFixedWidth(FWidth);
  setAlignment(ToQt(FAlignment));
}

void TAdvOfficeStatusPanel::SetText(const QString& text) {
  FText = text;
  ShowText();
}

// A text wider than the panel loses its middle to an ellipsis, so that both the start and the
// end (a file name's extension) stay readable.
void TAdvOfficeStatusPanel::ShowText() {
  // The room is the contents width less the margin on both sides. For example, contents 120 px and
  // margin 4 leave 112 px. On a very narrow panel the clamp at 0 elides the text to nothing.
  const int room = contentsRect().width() - 2 * margin();
  QLabel::setText(fontMetrics().elidedText(FText, Qt::ElideMiddle, std::max(room, 0)));
}

void TAdvOfficeStatusPanel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  ShowText();
}

void TAdvOfficeStatusPanel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // A new font or style changes the text's width, so the text is elided again.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) ShowText();
}

void TAdvOfficeStatusPanel::SetAlignment(TAlignment alignment) {
  FAlignment = alignment;
  setAlignment(ToQt(alignment));
}

void TAdvOfficeStatusPanel::SetAppearanceStyle(TPanelAppearanceStyle style) {
  FStyle = style;
  setProperty("appearance", style == psDark ? QStringLiteral("dark") : QStringLiteral("light"));
  Restyle(this);
}

void TAdvOfficeStatusPanel::SetButton(bool button) {
  FButton = button;
  setProperty("button", button);
  // The hand cursor and the "button" property change together, so the look and the cursor agree.
  setCursor(button ? Qt::PointingHandCursor : Qt::ArrowCursor);
  Restyle(this);
}

void TAdvOfficeStatusPanel::SetWidth(int width) {
  FWidth = width;
  // The width is fixed, so the bar's layout never stretches a panel. Left-over space goes to the
  // stretch at the end of the bar.
  setFixedWidth(width);
}

void TAdvOfficeStatusPanel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  // Clicks are reported on press, and only for the left button, whether or not the panel is a
  // button.
  if (event->button() != Qt::LeftButton) return;
  Guarded([&] { FBar->PanelClicked(FIndex); });
}

TAdvOfficeStatusBar::TAdvOfficeStatusBar(QWidget* parent) : QFrame(parent) {
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(19);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  // The stretch is added first and each panel is inserted before it, so the panels stay packed at
  // the left and the stretch stays last.
  layout->addStretch(1);
}

TAdvOfficeStatusPanel* TAdvOfficeStatusBar::AddPanel() {
  // Before push_back, PanelCount() is both the new panel's index and its layout position in front
  // of the stretch. With two panels, the new one gets index 2, goes to position 2, and the stretch
  // moves to position 3.
  auto* panel = new TAdvOfficeStatusPanel(this, PanelCount());
  auto* box = static_cast<QHBoxLayout*>(layout());
  box->insertWidget(PanelCount(), panel);
  FPanels.push_back(panel);
  return panel;
}

void TAdvOfficeStatusBar::PanelClicked(int index) {
  if (OnPanelClick) OnPanelClick(this, index);
}

// --- Popup menus ------------------------------------------------------------------------------

TMenuItem::TMenuItem(const QString& caption, QObject* parent) : QAction(parent) {
  SetCaption(caption);
  connect(this, &QAction::triggered, this, [this] {
    Guarded([&] {
      if (OnClick) OnClick(this);
    });
  });
}

void TMenuItem::SetCaption(const QString& caption) {
  setText(caption);
  // Only the exact caption "-" makes a separator, which a menu draws as a line that cannot be
  // picked.
  setSeparator(caption == QLatin1String("-"));
}

TMenuItem* TAdvPopupMenu::Add(const QString& name, const QString& caption) {
  // The menu is the item's QObject parent; FItems keeps the order of adding for Items(index).
  auto* item = new TMenuItem(caption, this);
  item->setObjectName(name);
  addAction(item);
  FItems.push_back(item);
  return item;
}

TAdvStickyPopupMenu::TAdvStickyPopupMenu(QWidget* parent) : TAdvPopupMenu(parent) {
  FButtonBar = new QWidget(this);
  FButtonBar->setObjectName(QStringLiteral("StickyButtonBar"));
  auto* row = new QHBoxLayout(FButtonBar);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(2);
  // The button bar is embedded as the menu's first entry. The separator added after it divides it
  // from the items that Add appends later.
  auto* action = new QWidgetAction(this);
  action->setDefaultWidget(FButtonBar);
  addAction(action);
  addSeparator();
}

TAdvGlowButton* TAdvStickyPopupMenu::AddButton(const QString& name, const QString& caption) {
  auto* button = new TAdvGlowButton(FButtonBar);
  button->setObjectName(name);
  button->SetCaption(caption);
  // The bar's layout is the QHBoxLayout made in the constructor, so buttons line up in the order
  // they are added.
  FButtonBar->layout()->addWidget(button);
  FButtons.push_back(button);
  return button;
}

void TAdvStickyPopupMenu::mouseReleaseEvent(QMouseEvent* event) {
  QAction* action = actionAt(event->position().toPoint());
  // For an enabled checkable item, trigger toggles it and fires OnClick, and the default release
  // handling, which would close the menu, is skipped. Other items, separators and clicks away from
  // any action go to QMenu as usual.
  if (action && action->isCheckable() && action->isEnabled()) {
    action->trigger();
    return;
  }
  TAdvPopupMenu::mouseReleaseEvent(event);
}

// --- Tool panels ------------------------------------------------------------------------------

TTreeList::TTreeList(QWidget* parent) : QTreeWidget(parent) {
  // The list is read-only and flat: no edit triggers, and no root decoration because the rows have
  // no children to expand.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setRootIsDecorated(false);
}

void TTreeList::SetColumns(const QList<int>& widths) {
  // An empty list leaves no columns; otherwise each width goes to the column with the same index.
  setColumnCount(static_cast<int>(widths.size()));
  for (int i = 0; i < widths.size(); ++i) setColumnWidth(i, widths[i]);
}

TAdvToolPanel::TAdvToolPanel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
}

TAdvToolPanelTab::TAdvToolPanelTab(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FStack = new QStackedWidget(this);
  FStack->setObjectName(QStringLiteral("ToolPanelStack"));
  // The stack stays hidden until a panel is opened, so a closed strip is only as wide as its tabs.
  FStack->hide();
  layout->addWidget(FStack, 1);
  FTabs = new QTabBar(this);
  FTabs->setObjectName(QStringLiteral("ToolPanelTabs"));
  // RoundedEast draws the tabs on their side with turned text, which fits a strip on the right
  // edge.
  FTabs->setShape(QTabBar::RoundedEast);
  FTabs->setDrawBase(false);
  // Only a click slides a panel out, so the strip stays outside the Tab cycle.
  FTabs->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(FTabs, 0, Qt::AlignTop);
  connect(FTabs, &QTabBar::tabBarClicked, this,
          [this](int index) { Guarded([&] { SetOpenPanel(index == FOpen ? -1 : index); }); });
  // Docking follows the parent's resizes through eventFilter. Without a parent, Dock does nothing.
  if (parent) parent->installEventFilter(this);
}

void TAdvToolPanelTab::AddPanel(TAdvToolPanel* panel) {
  FStack->addWidget(panel);
  FTabs->addTab(panel->Caption());
  FPanels.push_back(panel);
  FTabs->setCurrentIndex(-1);
  Dock();
}

void TAdvToolPanelTab::SetOpenPanel(int index) {
  // -1 is valid and closes the panel. Any other index out of range is ignored.
  if (index < -1 || index >= PanelCount()) return;
  FOpen = index;
  // The stack only switches when a panel opens, so closing just hides the last shown panel.
  if (index >= 0) FStack->setCurrentIndex(index);
  FStack->setVisible(index >= 0);
  Dock();
  // raise keeps the strip and the panel drawn above sibling widgets that overlap the parent's
  // right edge.
  raise();
}

bool TAdvToolPanelTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) Dock();
  return QWidget::eventFilter(watched, event);
}

void TAdvToolPanelTab::Dock() {
  QWidget* p = parentWidget();
  if (!p) return;
  // Captions may have been set after the panels were added.
  for (int i = 0; i < PanelCount(); ++i) FTabs->setTabText(i, FPanels[static_cast<size_t>(i)]->Caption());
  // The strip's width comes from the tab bar's size hint. With a strip of 24 px, an open panel and
  // PanelWidth 260, w is 284; with all panels closed, w is 24.
  const int strip = FTabs->sizeHint().width();
  const int w = strip + (FOpen >= 0 ? PanelWidth : 0);
  // The widget sits against the parent's right edge at full height. In a parent 1000 px wide with
  // w = 284, it starts at x = 716.
  setGeometry(p->width() - w, 0, w, p->height());
}

}  // namespace vexa
