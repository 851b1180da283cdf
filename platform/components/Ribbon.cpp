/*
 * Implements the title area and menus of the main window. These are a frameless tool bar form;
 * tool bars that float out and dock back on a double-click of their caption; a shape button that
 * opens a preview menu; a pager that puts a custom caption bar with minimize, maximize and close
 * buttons over a tab widget; and the preview menu itself. The pager installs an event filter on
 * its top-level window so that the window title and the maximize glyph follow that window. The
 * preview menu builds all its widgets again from MenuItems and Buttons on each Popup, so changes
 * to those vectors appear the next time it opens. Hovering or clicking an item fills the sub-item
 * pane.
 */
#include "platform/components/Ribbon.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Forms.h"
#include "platform/FramelessWindow.h"

namespace vexa {

namespace {

enum class TCaptionGlyph { Minimize, Maximize, Restore, Close };

// A caption button's glyph, drawn in the caption text's colour, and dark for the highlighted
// (hovered) button.
QIcon CaptionIcon(TCaptionGlyph glyph) {
  QIcon icon;
  for (const auto& [mode, color] :
       {std::pair{QIcon::Normal, QColor(0xe8, 0xe8, 0xe8)}, std::pair{QIcon::Active, QColor(0x1a, 0x1a, 0x1a)}}) {
    // Each glyph is painted at 1x and 2x, so a high-density screen gets a 24x24 pixmap of the
    // 12x12 glyph.
    for (const qreal ratio : {1.0, 2.0}) {
      QPixmap pixmap(QSize(12, 12) * ratio);
      // With the ratio set, painting stays in 12-unit logical coordinates at both sizes.
      pixmap.setDevicePixelRatio(ratio);
      pixmap.fill(Qt::transparent);
      QPainter p(&pixmap);
      // Only the Close cross has diagonal lines, so only it is antialiased. The other glyphs are
      // straight lines drawn aliased.
      p.setRenderHint(QPainter::Antialiasing, glyph == TCaptionGlyph::Close);
      p.setPen(QPen(color, glyph == TCaptionGlyph::Close ? 1.6 : 1.0, Qt::SolidLine, Qt::SquareCap));
      switch (glyph) {
        case TCaptionGlyph::Minimize: p.fillRect(QRectF(2, 8, 8, 2), color); break;
        case TCaptionGlyph::Maximize:
          p.drawRect(QRectF(1.5, 1.5, 9, 9));
          // The 2-unit band over the top edge gives the maximize box a thick top, like a window's
          // title.
          p.fillRect(QRectF(1.5, 1.5, 9, 2), color);
          break;
        case TCaptionGlyph::Restore:
          p.drawRect(QRectF(4.5, 1.5, 6, 6));
          // The back square is drawn first. The area of the front square is then cleared to
          // transparent, so the back square's lines do not show through the front one before it is
          // drawn.
          p.setCompositionMode(QPainter::CompositionMode_Clear);
          p.fillRect(QRectF(1, 4, 7, 7), Qt::transparent);
          p.setCompositionMode(QPainter::CompositionMode_SourceOver);
          p.drawRect(QRectF(1.5, 4.5, 6, 6));
          break;
        case TCaptionGlyph::Close:
          p.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
          p.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
          break;
      }
      p.end();
      // Both ratios are added under the same mode, so the icon picks the pixmap that matches the
      // screen.
      icon.addPixmap(pixmap, mode);
    }
  }
  return icon;
}

}  // namespace

// --- TAdvToolBarForm --------------------------------------------------------------------------

TAdvToolBarForm::TAdvToolBarForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  // The window flags make the form a top-level window without a native frame, even when it has a
  // parent.
  new TWindowEdgeGrip(this);
}

void TAdvToolBarForm::DoCreate() {
  // OnCreate runs only when DoCreate is called, not from the constructor, so a handler assigned
  // after construction still sees it.
  Guarded([&] {
    if (OnCreate) OnCreate(this);
  });
}

void TAdvToolBarForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window comes
  // back. OnShow fires only for a show done by the program.
  if (event->spontaneous()) return;
  Guarded([&] {
    if (OnShow) OnShow(this);
  });
}

// --- TAdvToolBar ------------------------------------------------------------------------------

TAdvToolBar::TAdvToolBar(QWidget* parent) : QFrame(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  FClient = new QWidget(this);
  FClient->setObjectName(QStringLiteral("ToolBarClient"));
  // The client area takes the stretch. The caption strip is added after it, so the caption sits
  // below the client area at a fixed 17 px.
  layout->addWidget(FClient, 1);

  FCaptionStrip = new QWidget(this);
  FCaptionStrip->setObjectName(QStringLiteral("ToolBarCaption"));
  FCaptionStrip->setFixedHeight(17);
  auto* strip = new QHBoxLayout(FCaptionStrip);
  strip->setContentsMargins(4, 0, 1, 1);
  strip->setSpacing(0);
  FCaptionLabel = new QLabel(FCaptionStrip);
  FCaptionLabel->setAlignment(Qt::AlignCenter);
  strip->addWidget(FCaptionLabel, 1);
  auto* option = new QToolButton(FCaptionStrip);
  option->setObjectName(QStringLiteral("ToolBarOptionButton"));
  option->setFixedSize(14, 14);
  option->setArrowType(Qt::DownArrow);
  option->setAutoRaise(true);
  // InstantPopup opens the options menu on press, with no separate arrow section.
  option->setPopupMode(QToolButton::InstantPopup);
  option->setFocusPolicy(Qt::NoFocus);  // a mouse shortcut, outside the Tab cycle
  FOptionMenu = new QMenu(this);
  QAction* heading = FOptionMenu->addAction(QStringLiteral("Options"));
  heading->setEnabled(false);
  FOptionMenu->addAction(QStringLiteral("Add or Remove Buttons"));
  option->setMenu(FOptionMenu);
  strip->addWidget(option);
  layout->addWidget(FCaptionStrip);
  // The label covers most of the strip and receives double-clicks itself, so both are filtered. A
  // double-click on the option button is not filtered.
  FCaptionStrip->installEventFilter(this);
  FCaptionLabel->installEventFilter(this);
}

QString TAdvToolBar::Caption() const { return FCaptionLabel->text(); }

void TAdvToolBar::SetCaption(const QString& caption) {
  FCaptionLabel->setText(caption);
  // The window title becomes visible once the bar floats as its own tool window.
  setWindowTitle(caption);
}

// isHidden is read rather than isVisible, so the setting is reported even while the bar itself is
// not shown.
bool TAdvToolBar::ShowCaption() const { return !FCaptionStrip->isHidden(); }

void TAdvToolBar::SetShowCaption(bool show) { FCaptionStrip->setVisible(show); }

void TAdvToolBar::SetFloating(bool floating) {
  // Nothing happens when the state is already the one asked for, or when floating is not allowed;
  // docking is always allowed.
  if (floating == FFloating || (floating && !FAllowFloating)) return;
  // Reparenting hides a widget, so its visibility is saved here and restored at the end.
  const bool visible = !isHidden();
  if (floating) {
    FDockParent = parentWidget();
    FDockPos = pos();
    // The screen position is taken before reparenting. As a Qt::Tool window of the dock parent's
    // window, the bar is then moved to the same spot, so it does not jump.
    const QPoint global = mapToGlobal(QPoint(0, 0));
    setParent(FDockParent ? FDockParent->window() : nullptr, Qt::Tool);
    move(global);
  } else {
    // The bar goes back to the parent and position saved when it floated out.
    setParent(FDockParent, Qt::Widget);
    move(FDockPos);
  }
  FFloating = floating;
  setVisible(visible);
}

bool TAdvToolBar::eventFilter(QObject* watched, QEvent* event) {
  // The filter is installed only on the caption strip and its label, so a double-click there
  // toggles floating. Returning true keeps the label from handling the event.
  if (event->type() == QEvent::MouseButtonDblClick) {
    Guarded([&] { SetFloating(!FFloating); });
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

TAdvShapeButton::TAdvShapeButton(QWidget* parent) : QToolButton(parent) {
  setFixedSize(48, 48);
  setIconSize(QSize(32, 32));
  setCursor(Qt::PointingHandCursor);
  connect(this, &QToolButton::clicked, this, [this] {
    Guarded([&] {
      if (OnClick) OnClick(this);
      // The preview menu opens at the button's bottom-left corner in screen coordinates, after
      // OnClick has run.
      if (AdvPreviewMenu) AdvPreviewMenu->Popup(mapToGlobal(QPoint(0, height())));
    });
  });
}

// --- TAdvToolBarPager -------------------------------------------------------------------------

namespace {
constexpr int kCaptionBarHeight = 26;
}

TAdvToolBarPager::TAdvToolBarPager(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground);
  FCaptionBar = new QWidget(this);
  FCaptionBar->setObjectName(QStringLiteral("PagerCaptionBar"));
  FCaptionBar->setAttribute(Qt::WA_StyledBackground);
  auto* bar = new QHBoxLayout(FCaptionBar);
  // The 60 px left margin leaves room for the shape button, which Arrange places at x = 7 and
  // which is 48 px wide, ending at 55.
  bar->setContentsMargins(60, 0, 2, 0);
  bar->setSpacing(1);
  FCaptionLabel = new QLabel(FCaptionBar);
  FCaptionLabel->setObjectName(QStringLiteral("PagerCaption"));
  FCaptionLabel->setAlignment(Qt::AlignCenter);
  bar->addWidget(FCaptionLabel, 1);
  struct Button {
    const char* name;
    TCaptionGlyph glyph;
    const char* tip;
    std::function<void(QWidget*)> act;
  } buttons[] = {
      {"MinimizeButton", TCaptionGlyph::Minimize, "Minimize", [](QWidget* w) { w->showMinimized(); }},
      {"MaximizeButton", TCaptionGlyph::Maximize, "Maximize", [](QWidget* w) { ToggleMaximized(w); }},
      {"CloseButton", TCaptionGlyph::Close, "Close", [](QWidget* w) { w->close(); }},
  };
  for (const Button& b : buttons) {
    auto* button = new QToolButton(FCaptionBar);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setIcon(CaptionIcon(b.glyph));
    button->setToolTip(QString::fromLatin1(b.tip));
    button->setAutoRaise(true);
    button->setFixedSize(22, 20);
    // Like the buttons of any title bar, these take no keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    // act is copied into the lambda because the buttons array is local and ends with the
    // constructor. window() is read at click time, so the buttons act on whichever window holds
    // the pager then.
    connect(button, &QToolButton::clicked, this, [this, act = b.act] { Guarded([&] { act(window()); }); });
    bar->addWidget(button);
    // ShowWindowState keeps this button to swap between the maximize and restore glyphs.
    if (b.glyph == TCaptionGlyph::Maximize) FMaximizeButton = button;
  }
  new TCaptionDragger(FCaptionBar);
  FTabs = new QTabWidget(this);
  FTabs->setObjectName(QStringLiteral("PagerTabs"));
  FTabs->setDocumentMode(true);
}

QString TAdvToolBarPager::Caption() const { return FCaptionLabel->text(); }

void TAdvToolBarPager::SetCaption(const QString& caption) {
  FCaptionLabel->setText(caption);
  // Until the pager is placed in a window, window() is the pager itself. WatchWindow copies the
  // caption to the real window later.
  window()->setWindowTitle(caption);
}

int TAdvToolBarPager::ActivePageIndex() const { return FTabs->currentIndex(); }

void TAdvToolBarPager::SetActivePageIndex(int index) { FTabs->setCurrentIndex(index); }

void TAdvToolBarPager::AddPage(TAdvPage* page) { FTabs->addTab(page, page->Caption()); }

int TAdvToolBarPager::PageCount() const { return FTabs->count(); }

// The result is nullptr for an index out of range or for a page of another type.
TAdvPage* TAdvToolBarPager::Pages(int index) const { return qobject_cast<TAdvPage*>(FTabs->widget(index)); }

void TAdvToolBarPager::SetShapeButton(TAdvShapeButton* button) {
  FShapeButton = button;
  // Reparenting to the pager lets Arrange place the button over the caption bar. The button must
  // not be null.
  button->setParent(this);
  Arrange();
}

void TAdvToolBarPager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

bool TAdvToolBarPager::event(QEvent* event) {
  // Reparenting or showing may change which window is the top level, so the watch is checked again
  // each time.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) WatchWindow();
  return QWidget::event(event);
}

// The pager follows the state of the window it is the title bar of.
void TAdvToolBarPager::WatchWindow() {
  QWidget* w = window();
  // Repeated Show events for the same window return here, so the filter is installed only once.
  if (w == FWatchedWindow) return;
  // The old window's filter is removed, so the pager stops following a window it has left.
  if (FWatchedWindow) FWatchedWindow->removeEventFilter(this);
  FWatchedWindow = w;
  w->installEventFilter(this);
  // An empty caption leaves the window's own title as it is.
  if (!Caption().isEmpty()) w->setWindowTitle(Caption());
  ShowWindowState();
}

bool TAdvToolBarPager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FWatchedWindow && event->type() == QEvent::WindowStateChange) ShowWindowState();
  return QWidget::eventFilter(watched, event);
}

void TAdvToolBarPager::ShowWindowState() {
  // A maximized window shows the Restore glyph and tip; any other state shows Maximize.
  const bool maximized = window()->isMaximized();
  FMaximizeButton->setIcon(CaptionIcon(maximized ? TCaptionGlyph::Restore : TCaptionGlyph::Maximize));
  FMaximizeButton->setToolTip(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
}

void TAdvToolBarPager::Arrange() {
  FCaptionBar->setGeometry(0, 0, width(), kCaptionBarHeight);
  // The caption bar takes the top 26 px and the tabs take the rest. A pager 600 px high gets a tab
  // area 574 px high at y = 26.
  FTabs->setGeometry(0, kCaptionBarHeight, width(), height() - kCaptionBarHeight);
  if (FShapeButton) {
    // At (7, 5) the 48 px button reaches y = 53, past the 26 px caption bar into the tab strip.
    // raise draws it above both.
    FShapeButton->move(7, 5);
    FShapeButton->raise();
  }
}

// --- TAdvPreviewMenu --------------------------------------------------------------------------

TAdvPreviewMenu::TAdvPreviewMenu(QWidget* parent) : QFrame(parent, Qt::Popup) {
  // As a Qt::Popup window the menu closes when the user clicks outside it.
  setObjectName(QStringLiteral("PreviewMenu"));
  setFrameShape(QFrame::StyledPanel);
}

void TAdvPreviewMenu::Rebuild() {
  // A widget cannot take a new layout while it still has one, so the old layout goes first. All
  // direct children, including the previous panes and button bar, are then deleted, so the menu is
  // built from nothing.
  delete layout();
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(4);
  auto* body = new QHBoxLayout;
  outer->addLayout(body, 1);

  BuildItemPane();
  body->addWidget(FItemPane);

  FSubPane = new QWidget(this);
  FSubPane->setObjectName(QStringLiteral("PreviewMenuSubItems"));
  FSubPane->setAttribute(Qt::WA_StyledBackground);
  FSubPane->setMinimumSize(220, 160);
  // The sub-item pane's layout starts empty; ShowSubItems fills it.
  new QVBoxLayout(FSubPane);
  body->addWidget(FSubPane, 1);

  BuildButtonBar();
  outer->addWidget(FButtonBar);
  // The new sub pane is empty, so FShownItem is reset. Otherwise a previous value of 0 would make
  // ShowSubItems(0) return early and leave the pane blank.
  FShownItem = -1;
  // With no menu items, the sub-item pane stays empty.
  if (!MenuItems.empty()) ShowSubItems(0);
}

void TAdvPreviewMenu::BuildItemPane() {
  FItemPane = new QWidget(this);
  FItemPane->setObjectName(QStringLiteral("PreviewMenuItems"));
  FItemPane->setAttribute(Qt::WA_StyledBackground);
  auto* items = new QVBoxLayout(FItemPane);
  items->setContentsMargins(2, 2, 2, 2);
  items->setSpacing(2);
  for (size_t i = 0; i < MenuItems.size(); ++i) {
    const TAdvPreviewMenuItem& item = MenuItems[i];
    auto* button = new QToolButton(FItemPane);
    button->setObjectName(QStringLiteral("PreviewMenuItem%1").arg(i));
    button->setText(item.Caption);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Without Images the items show only text. An ImageIndex out of range gives an empty icon.
    if (Images) {
      button->setIcon(Images->Icon(item.ImageIndex));
      button->setIconSize(QSize(Images->Width(), Images->Height()));
    }
    button->setAutoRaise(true);
    button->setMinimumSize(150, 40);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const int index = static_cast<int>(i);
    // eventFilter reads this property to learn which item the mouse has entered.
    button->setProperty("itemIndex", index);
    button->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, [this, index] {
      Guarded([&] {
        // A click always shows the item's sub-items. Only an item with CanSelect also closes the
        // menu and calls its OnClick; any other item keeps the menu open.
        ShowSubItems(index);
        const TAdvPreviewMenuItem& it = MenuItems[static_cast<size_t>(index)];
        if (!it.CanSelect) return;
        hide();
        if (it.OnClick) it.OnClick(this);
      });
    });
    items->addWidget(button);
  }
  items->addStretch(1);
}

void TAdvPreviewMenu::BuildButtonBar() {
  FButtonBar = new QWidget(this);
  auto* buttons = new QHBoxLayout(FButtonBar);
  buttons->setContentsMargins(0, 0, 0, 0);
  // The stretch comes first, so the buttons sit at the right of the bar.
  buttons->addStretch(1);
  for (size_t i = 0; i < Buttons.size(); ++i) {
    auto* button = new QPushButton(Buttons[i].Caption, FButtonBar);
    button->setObjectName(QStringLiteral("PreviewMenuButton%1").arg(i));
    const int index = static_cast<int>(i);
    connect(button, &QPushButton::clicked, this, [this, index] {
      Guarded([&] {
        // The menu is hidden before the handler runs, so the handler sees it closed.
        hide();
        const TAdvPreviewMenuButton& b = Buttons[static_cast<size_t>(index)];
        if (b.OnClick) b.OnClick(this);
      });
    });
    buttons->addWidget(button);
  }
}

void TAdvPreviewMenu::ShowSubItems(int item) {
  // The item already shown is not rebuilt, so hovering over it again costs nothing. Indexes out of
  // range are ignored.
  if (item == FShownItem || item < 0 || item >= static_cast<int>(MenuItems.size())) return;
  FShownItem = item;
  QLayout* pane = FSubPane->layout();
  // takeAt empties the layout item by item. The stretch item has no widget, so deleting its widget
  // deletes nullptr, which does nothing.
  while (QLayoutItem* child = pane->takeAt(0)) {
    delete child->widget();
    delete child;
  }
  const TAdvPreviewMenuItem& it = MenuItems[static_cast<size_t>(item)];
  auto* heading = new QLabel(it.Caption, FSubPane);
  heading->setObjectName(QStringLiteral("PreviewMenuHeading"));
  pane->addWidget(heading);
  for (size_t i = 0; i < it.SubItems.size(); ++i) {
    const TAdvPreviewSubMenuItem& sub = it.SubItems[i];
    auto* button = new QToolButton(FSubPane);
    button->setObjectName(QStringLiteral("PreviewMenuSubItem%1").arg(i));
    // An action's caption overrides the sub-item's own Caption.
    button->setText(sub.Action ? sub.Action->Caption() : sub.Caption);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // An icon is shown only when there are both Images and an Action to give the index.
    if (Images && sub.Action) {
      button->setIcon(Images->Icon(sub.Action->ImageIndex()));
      button->setIconSize(QSize(Images->Width(), Images->Height()));
    }
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const int subIndex = static_cast<int>(i);
    connect(button, &QToolButton::clicked, this, [this, item, subIndex] {
      Guarded([&] {
        hide();
        const TAdvPreviewSubMenuItem& s = MenuItems[static_cast<size_t>(item)].SubItems[static_cast<size_t>(subIndex)];
        // An Action takes precedence; OnClick runs only for a sub-item without one.
        if (s.Action) {
          s.Action->Execute();
        } else if (s.OnClick) {
          s.OnClick(this);
        }
      });
    });
    pane->addWidget(button);
  }
  // The cast holds because Rebuild gave the pane a QVBoxLayout. The stretch keeps the buttons at
  // the top.
  static_cast<QVBoxLayout*>(pane)->addStretch(1);
}

void TAdvPreviewMenu::Popup(const QPoint& globalPos) {
  Rebuild();
  // The menu is rebuilt and sized to its new contents before it is moved. It is a top-level popup,
  // so the point is in screen coordinates.
  adjustSize();
  move(globalPos);
  show();
}

// Hovering an item shows its sub-items, as in the application menus of office programs.
bool TAdvPreviewMenu::eventFilter(QObject* watched, QEvent* event) {
  // Only item buttons carry itemIndex, so an Enter on any other watched object changes nothing.
  if (event->type() == QEvent::Enter) {
    const QVariant index = watched->property("itemIndex");
    if (index.isValid()) Guarded([&] { ShowSubItems(index.toInt()); });
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace vexa
