#pragma once
// The ribbon of the main window: the frameless form it sits on, the toolbar pager with its
// caption bar and pages of toolbars, the round application button and the application menu
// it opens. The shared pieces (events, images, actions, glow buttons) are in OfficeControls.h.

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <vector>

#include "platform/components/OfficeControls.h"

class QStackedWidget;
class QTabBar;

namespace vexa {

// --- The ribbon form --------------------------------------------------------------------------

// A top-level window with OnCreate (fired by the subclass once it is built, see DoCreate) and
// OnShow (fired each time the window is shown by the program, not when the window system
// restores it). The window has no frame of the window system's: its ribbon pager draws the
// title bar, and the outermost pixels resize it (TWindowEdgeGrip).
class TAdvToolBarForm : public QWidget {
  Q_OBJECT
public:
  explicit TAdvToolBarForm(QWidget* parent = nullptr);

  TSenderEvent OnCreate;
  TSenderEvent OnShow;

protected:
  // Runs OnCreate; an exception reaches the default exception display, as when creating a form.
  void DoCreate();
  void showEvent(QShowEvent* event) override;
};

// --- Ribbon pager -----------------------------------------------------------------------------

class TAdvPreviewMenu;

// A toolbar on a ribbon page: its controls above, its caption in a strip below, with an
// option button whose menu reads "Options" and "Add or Remove Buttons". Double-clicking the
// caption strip lets a floating toolbar float in a window of its own, and docks it back.
class TAdvToolBar : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int ToolBarIndex READ ToolBarIndex WRITE SetToolBarIndex)
  Q_PROPERTY(bool AllowFloating READ AllowFloating WRITE SetAllowFloating)
  Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
public:
  explicit TAdvToolBar(QWidget* parent = nullptr);
  QString Caption() const;
  void SetCaption(const QString& caption);
  int ToolBarIndex() const { return FToolBarIndex; }
  void SetToolBarIndex(int index) { FToolBarIndex = index; }
  bool AllowFloating() const { return FAllowFloating; }
  void SetAllowFloating(bool allow) { FAllowFloating = allow; }
  bool ShowCaption() const;
  void SetShowCaption(bool show);
  bool Floating() const { return FFloating; }
  void SetFloating(bool floating);

  // The area that holds the toolbar's controls (children placed at fixed positions).
  QWidget* Client() const { return FClient; }
  QMenu* OptionMenu() const { return FOptionMenu; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* FClient;
  QWidget* FCaptionStrip;
  QLabel* FCaptionLabel;
  QMenu* FOptionMenu;
  int FToolBarIndex = 0;
  bool FAllowFloating = true;
  bool FFloating = false;
  QPointer<QWidget> FDockParent;
  QPoint FDockPos;
};

class TAdvPage : public TTabPage {
  Q_OBJECT
public:
  using TTabPage::TTabPage;
};

// The round application button in the ribbon's corner; clicking it opens its menu.
class TAdvShapeButton : public QToolButton {
  Q_OBJECT
public:
  explicit TAdvShapeButton(QWidget* parent = nullptr);
  TAdvPreviewMenu* AdvPreviewMenu = nullptr;
  TSenderEvent OnClick;
};

// The ribbon: a caption bar (caption text, minimise / maximise / close buttons acting on the
// window), the application button in the corner and the pages as tabs. The caption bar is the
// window's title bar: dragging it moves the window, a double-click maximises or restores it,
// and the caption is the window's title for the window system.
class TAdvToolBarPager : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int ActivePageIndex READ ActivePageIndex WRITE SetActivePageIndex)
  Q_PROPERTY(bool PersistPlacement READ PersistPlacement WRITE SetPersistPlacement)
public:
  explicit TAdvToolBarPager(QWidget* parent = nullptr);
  QString Caption() const;
  void SetCaption(const QString& caption);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  bool PersistPlacement() const { return FPersistPlacement; }
  void SetPersistPlacement(bool persist) { FPersistPlacement = persist; }

  void AddPage(TAdvPage* page);
  int PageCount() const;
  TAdvPage* Pages(int index) const;
  void SetShapeButton(TAdvShapeButton* button);

  QLabel* CaptionLabel() const { return FCaptionLabel; }
  QWidget* CaptionBar() const { return FCaptionBar; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Arrange();
  void WatchWindow();
  void ShowWindowState();

  QWidget* FCaptionBar;
  QToolButton* FMaximizeButton = nullptr;
  QPointer<QWidget> FWatchedWindow;
  QLabel* FCaptionLabel;
  QTabWidget* FTabs;
  TAdvShapeButton* FShapeButton = nullptr;
  bool FPersistPlacement = false;
};

// --- Application menu -------------------------------------------------------------------------

struct TAdvPreviewSubMenuItem {
  QString Caption;
  TAction* Action = nullptr;  // when set, the item shows the action's caption and runs it
  TSenderEvent OnClick;
};

struct TAdvPreviewMenuItem {
  QString Caption;
  bool CanSelect = true;  // false: clicking the item itself does nothing
  int ImageIndex = -1;
  std::vector<TAdvPreviewSubMenuItem> SubItems;
  TSenderEvent OnClick;
};

struct TAdvPreviewMenuButton {
  QString Caption;
  TSenderEvent OnClick;
};

// The application menu: items on the left, the sub-items of the item under the mouse on the
// right, a row of buttons at the bottom. Set the lists, then Popup.
class TAdvPreviewMenu : public QFrame {
  Q_OBJECT
public:
  explicit TAdvPreviewMenu(QWidget* parent = nullptr);
  std::vector<TAdvPreviewMenuItem> MenuItems;
  std::vector<TAdvPreviewMenuButton> Buttons;
  TMenuImageList* Images = nullptr;

  // Builds the menu from the lists and shows it with its top left corner at globalPos.
  void Popup(const QPoint& globalPos);
  // The item whose sub-items are shown (-1 before any).
  int ShownItem() const { return FShownItem; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Rebuild();
  // The item buttons on the left and the button row at the bottom.
  void BuildItemPane();
  void BuildButtonBar();
  void ShowSubItems(int item);

  QWidget* FItemPane = nullptr;
  QWidget* FSubPane = nullptr;
  QWidget* FButtonBar = nullptr;
  int FShownItem = -1;
};
}  // namespace vexa
