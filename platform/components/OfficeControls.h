#pragma once
// Office-style components of the main window: events, image lists and actions, stylers,
// labels, edits, glow buttons, check boxes, selectors, the office pager, the status bar with
// clickable panels, popup menus and tool panels with tree lists. The ribbon is in Ribbon.h,
// the task dialog in TaskDialog.h.
//
// Each is a thin Qt widget with the captions, order and values it is given. Events are public
// std::function fields, empty when unassigned; Qt's signals reach them through Guarded, so no
// exception crosses a Qt frame. The look comes from the application's style sheet, which can
// address these widgets by class name (vexa--TAdvToolBar) and by the dynamic properties they
// set (for instance "appearance" = "dark" on a status panel).

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace vexa {

// An event that carries only its sender.
using TSenderEvent = std::function<void(QObject* Sender)>;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Modal results of dialogs.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// --- Images and actions -----------------------------------------------------------------------

class TMenuImageList : public QObject {
  Q_OBJECT
public:
  explicit TMenuImageList(int width, int height, QObject* parent = nullptr);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return static_cast<int>(FIcons.size()); }
  void Add(const QIcon& icon) { FIcons.push_back(icon); }
  // An empty icon for an index out of range.
  QIcon Icon(int index) const;

private:
  int FWidth;
  int FHeight;
  std::vector<QIcon> FIcons;
};

class TAction : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

public:
  explicit TAction(QObject* parent = nullptr) : QObject(parent) {}
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption) { FCaption = caption; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index) { FImageIndex = index; }
  // Calls OnExecute; false when it is unassigned. Exceptions pass to the caller.
  bool Execute();

  TSenderEvent OnExecute;

private:
  QString FCaption;
  int FImageIndex = -1;
};

class TActionList : public QObject {
  Q_OBJECT
public:
  explicit TActionList(QObject* parent = nullptr) : QObject(parent) {}
  TMenuImageList* Images = nullptr;
  void Add(TAction* action) { FActions.push_back(action); }
  int Count() const { return static_cast<int>(FActions.size()); }
  TAction* Actions(int index) const { return FActions.at(static_cast<size_t>(index)); }

private:
  std::vector<TAction*> FActions;
};

// --- Stylers ----------------------------------------------------------------------------------

enum TOfficeStyle { tsOffice2003Blue, tsOffice2007Luna, tsOffice2007Silver, tsOffice2007Obsidian, tsCustom };

// A styler only names the look; the application's style sheet draws it.
class TAdvOfficeStyler : public QObject {
  Q_OBJECT
public:
  explicit TAdvOfficeStyler(QObject* parent = nullptr) : QObject(parent) {}
  TOfficeStyle Style = tsOffice2007Obsidian;
  bool AutoThemeAdapt = false;
};

using TAdvToolBarOfficeStyler = TAdvOfficeStyler;
using TAdvPreviewMenuOfficeStyler = TAdvOfficeStyler;
using TAdvOfficeStatusBarOfficeStyler = TAdvOfficeStyler;
using TAdvFormStyler = TAdvOfficeStyler;
using TAdvAppStyler = TAdvOfficeStyler;
using TAdvOfficePagerOfficeStyler = TAdvOfficeStyler;
using TAdvPanelStyler = TAdvOfficeStyler;
using TAdvMenuOfficeStyler = TAdvOfficeStyler;

// --- Simple controls --------------------------------------------------------------------------

class TOfficeLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
  explicit TOfficeLabel(QWidget* parent = nullptr) : QLabel(parent) {}
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
};

class TOfficeEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString Text READ Text WRITE SetText)
public:
  explicit TOfficeEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
  QString Text() const { return text(); }
  void SetText(const QString& t) { setText(t); }
};

class TAdvGlowButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
  explicit TAdvGlowButton(QWidget* parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  TSenderEvent OnClick;
};

// OnClick fires when the user toggles the box, not when the program sets Checked.
class TAdvOfficeCheckBox : public QCheckBox {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
public:
  explicit TAdvOfficeCheckBox(QWidget* parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked) { setChecked(checked); }
  TSenderEvent OnClick;
};

// A drop-down list. OnChange fires when the user picks another item, not when the program
// sets ItemIndex.
class TAdvOfficeSelector : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
public:
  explicit TAdvOfficeSelector(QWidget* parent = nullptr);
  QStringList Items() const;
  void SetItems(const QStringList& items);
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index);
  // The text of the selected item ("" when none).
  QString Text() const { return currentText(); }
  TSenderEvent OnChange;

private:
  bool FSetting = false;
};

class TAdvPanel : public QFrame {
  Q_OBJECT
public:
  explicit TAdvPanel(QWidget* parent = nullptr) : QFrame(parent) {}
};

// --- Office pager -----------------------------------------------------------------------------

// A page of a tab widget whose caption is the text of its tab.
class TTabPage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
  explicit TTabPage(QWidget* parent = nullptr) : QWidget(parent) {}
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);

private:
  QString FCaption;
};

class TAdvOfficePage : public TTabPage {
  Q_OBJECT
public:
  using TTabPage::TTabPage;
};

// Pages as tabs. OnChange fires when the user picks another page.
class TAdvOfficePager : public QTabWidget {
  Q_OBJECT
  Q_PROPERTY(int ActivePageIndex READ ActivePageIndex WRITE SetActivePageIndex)
public:
  explicit TAdvOfficePager(QWidget* parent = nullptr);
  void AddPage(TAdvOfficePage* page);
  int PageCount() const { return count(); }
  TAdvOfficePage* Pages(int index) const;
  int ActivePageIndex() const { return currentIndex(); }
  void SetActivePageIndex(int index);
  TAdvOfficePage* ActivePage() const { return Pages(currentIndex()); }
  TSenderEvent OnChange;

private:
  bool FSetting = false;
};

// --- Status bar -------------------------------------------------------------------------------

enum TPanelAppearanceStyle { psLight, psDark };

class TAdvOfficeStatusBar;

class TAdvOfficeStatusPanel : public QLabel {
  Q_OBJECT
public:
  TAdvOfficeStatusPanel(TAdvOfficeStatusBar* bar, int index);
  // The panel's whole text; a text too wide for the panel is shown elided.
  QString Text() const { return FText; }
  void SetText(const QString& text);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment alignment);
  TPanelAppearanceStyle AppearanceStyle() const { return FStyle; }
  void SetAppearanceStyle(TPanelAppearanceStyle style);
  // A button panel shows hover and press feedback; every panel reports clicks.
  bool Button() const { return FButton; }
  void SetButton(bool button);
  int Width() const { return FWidth; }
  void SetWidth(int width);
  int Index() const { return FIndex; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void ShowText();

  TAdvOfficeStatusBar* FBar;
  QString FText;
  int FIndex;
  TAlignment FAlignment = taLeftJustify;
  TPanelAppearanceStyle FStyle = psLight;
  bool FButton = false;
  int FWidth = 50;
};

class TAdvOfficeStatusBar : public QFrame {
  Q_OBJECT
public:
  explicit TAdvOfficeStatusBar(QWidget* parent = nullptr);
  TAdvOfficeStatusPanel* AddPanel();
  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  TAdvOfficeStatusPanel* Panels(int index) const { return FPanels.at(static_cast<size_t>(index)); }

  std::function<void(QObject* Sender, int PanelIndex)> OnPanelClick;

private:
  friend class TAdvOfficeStatusPanel;
  void PanelClicked(int index);
  std::vector<TAdvOfficeStatusPanel*> FPanels;
};

// --- Popup menus ------------------------------------------------------------------------------

// A menu item; the caption "-" makes a separator.
class TMenuItem : public QAction {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
  explicit TMenuItem(const QString& caption, QObject* parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  TSenderEvent OnClick;
};

enum TMenuAnimation { maNone, maTopToBottom, maBottomToTop };

class TAdvPopupMenu : public QMenu {
  Q_OBJECT
public:
  explicit TAdvPopupMenu(QWidget* parent = nullptr) : QMenu(parent) {}
  TMenuItem* Add(const QString& name, const QString& caption);
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int index) const { return FItems.at(static_cast<size_t>(index)); }
  // Shows the menu at screen point (x, y) and returns at once.
  void Popup(int x, int y) { popup(QPoint(x, y)); }
  TMenuAnimation MenuAnimation = maNone;

private:
  std::vector<TMenuItem*> FItems;
};

// A popup menu with a button bar above its items; clicking a checkable item leaves it open.
class TAdvStickyPopupMenu : public TAdvPopupMenu {
  Q_OBJECT
public:
  explicit TAdvStickyPopupMenu(QWidget* parent = nullptr);
  TAdvGlowButton* AddButton(const QString& name, const QString& caption);
  int ButtonCount() const { return static_cast<int>(FButtons.size()); }
  TAdvGlowButton* Buttons(int index) const { return FButtons.at(static_cast<size_t>(index)); }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QWidget* FButtonBar;
  std::vector<TAdvGlowButton*> FButtons;
};

// --- Tool panels ------------------------------------------------------------------------------

// A read-only list of rows with columns.
class TTreeList : public QTreeWidget {
  Q_OBJECT
public:
  explicit TTreeList(QWidget* parent = nullptr);
  void SetColumns(const QList<int>& widths);
  void SetHeaderVisible(bool visible) { setHeaderHidden(!visible); }
};

class TAdvToolPanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
  explicit TAdvToolPanel(QWidget* parent = nullptr);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption) { FCaption = caption; }

private:
  QString FCaption;
};

// A strip of vertical tabs docked on the right edge of its parent. Clicking a tab slides its
// panel out over the parent's content; clicking the open tab slides it back in.
class TAdvToolPanelTab : public QWidget {
  Q_OBJECT
public:
  explicit TAdvToolPanelTab(QWidget* parent);
  void AddPanel(TAdvToolPanel* panel);
  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  TAdvToolPanel* Panels(int index) const { return FPanels.at(static_cast<size_t>(index)); }
  // The panel slid out, or -1 when all are in.
  int OpenPanel() const { return FOpen; }
  void SetOpenPanel(int index);
  int PanelWidth = 260;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Dock();

  QTabBar* FTabs;
  QStackedWidget* FStack;
  std::vector<TAdvToolPanel*> FPanels;
  int FOpen = -1;
};

}  // namespace vexa
