/*
 * Builds and runs the main window of the hex editor. The constructor creates its components in
 * code and names each one from Components. It then applies the stored JSON layout from a resource
 * by those names, binds each event field to its handler and centres the window. The file browser
 * page hands a selected or dropped file to the hex editor, and QuerySaveChanges is asked before a
 * modified document is replaced or the window closes. Status panel 0's text doubles as the
 * read-only state that SaveButtonClick checks. The view option handlers pass the ribbon controls'
 * values on to the editor.
 */
#include "app/VexaHEXEditorUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonDocument>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "app/AppVersion.h"
#include "platform/Forms.h"
#include "platform/StoredLayout.h"
#include "platform/SysUtils.h"

// The window's resources live in a static library: register them explicitly.
static void InitWindowResources() {
  Q_INIT_RESOURCE(VexaHEXEditorUnit);
  Q_INIT_RESOURCE(VexaResources);
}

namespace vexa {

TVexaHex* VexaHex = nullptr;

namespace {

const QString kVersionPrefix = QStringLiteral("Vexa HEX Editor v");
// Texts of status panel 0. SaveButtonClick compares that panel's text with kReadOnly, so the first
// panel's initial text in CreateStatusBar must stay equal to this string.
const QString kReadOnly = QStringLiteral("Read Only");
const QString kWriteEnabled = QStringLiteral("Write Enabled");

// Status bar panels.
constexpr int kViewPanel = 0;
// Index 1 is the "Information" panel, which StatusBarPanelClick ignores.
constexpr int kFileNamePanel = 2;

// Pages of the office pager.
constexpr int kEditorPage = 1;

// The translation each item of the translation selector stands for, in the selector's
// order (which is not the order of the enumeration); "Custom" sets none.
constexpr int kNoTranslation = -1;
// Example: selector item 2 maps to tkDos8, while item 5 maps to kNoTranslation and leaves the
// editor's current translation as it is.
constexpr int kSelectorTranslations[] = {tkAsIs, tkASCII, tkDos8, tkMac, tkBCD, kNoTranslation};

// A strict decimal conversion: an optional sign and digits, nothing else.
int StrToInt(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  // The trimmed comparison refuses surrounding whitespace whatever toInt makes of it. So " 12"
  // raises EConvertError, while "-12" gives -12.
  if (!ok || text.trimmed() != text) throw EConvertError(Format("'%s' is not a valid integer value", {text}));
  return value;
}

QByteArray ReadResource(const QString& path) {
  QFile file(path);
  // A missing resource raises, and when this happens during construction the exception leaves the
  // TVexaHex constructor.
  if (!file.open(QIODevice::ReadOnly)) throw Exception(Format("Cannot read the resource %s", {path}));
  return file.readAll();
}

template <class T, class P>
T* Make(P* parent, int x, int y, int w, int h) {
  // Positions are fixed pixel rectangles relative to the parent, not placed by a layout.
  T* widget = new T(parent);
  widget->setGeometry(x, y, w, h);
  return widget;
}

}  // namespace

TVexaHex::TVexaHex(QWidget* parent) : TAdvToolBarForm(parent) {
  // The resources must be registered before the style sheet and the icon below are read from them.
  InitWindowResources();
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString::fromUtf8(ReadResource(QStringLiteral(":/app/OfficeStyle.qss"))));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  setWindowTitle(Application->Title());
  setWindowIcon(QIcon(QStringLiteral(":/resources/VexaHexEditor.png")));

  // Order matters. Components exist before they are named, and they are named before ReadLayout
  // matches the layout's keys against Components. BindEvents comes last, so no handler is attached
  // while the stored values are applied.
  CreateComponents();
  for (const auto& [name, component] : Components()) component->setObjectName(name);
  ReadLayout(StoredLayout());
  BindEvents();

  // Client area 640 x 483, placed at 329, 130 and then centred on the screen.
  resize(640, 483);
  move(329, 130);
  // Example: with an available area from 0,0 to 1919,1079, center() is 959,539, so the 640 x 483
  // window moves to 639,298. Without a primary screen, the position 329,130 stays.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  DoCreate();
}

void TVexaHex::CreateComponents() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  CreateNonVisualComponents();
  // Widgets enter the vertical layout in call order: the ribbon on top, then the pager, then the
  // status bar at the bottom.
  CreateRibbon(layout);
  CreatePager(layout);
  CreateStatusBar(layout);
}

void TVexaHex::CreateNonVisualComponents() {
  // The visual components refer to these, so they come first.
  AdvToolBarOfficeStyler1 = new TAdvToolBarOfficeStyler(this);
  AdvPreviewMenuOfficeStyler1 = new TAdvPreviewMenuOfficeStyler(this);
  AdvOfficeStatusBarOfficeStyler1 = new TAdvOfficeStatusBarOfficeStyler(this);
  AdvFormStyler1 = new TAdvFormStyler(this);
  AdvAppStyler1 = new TAdvAppStyler(this);
  AdvOfficePagerOfficeStyler1 = new TAdvOfficePagerOfficeStyler(this);
  AdvPanelStyler1 = new TAdvPanelStyler(this);
  AdvMenuOfficeStyler1 = new TAdvMenuOfficeStyler(this);
  for (TAdvOfficeStyler* s :
       {AdvToolBarOfficeStyler1, AdvPreviewMenuOfficeStyler1, AdvOfficeStatusBarOfficeStyler1, AdvFormStyler1,
        AdvAppStyler1, AdvOfficePagerOfficeStyler1, AdvPanelStyler1, AdvMenuOfficeStyler1}) {
    // Every styler gets the same fixed style.
    s->Style = tsOffice2007Obsidian;
    s->AutoThemeAdapt = false;
  }

  ImageList1 = new TMenuImageList(32, 32, this);
  {
    const QPixmap strip(QStringLiteral(":/resources/ImageStrip.png"));
    // Cuts the strip into 32 x 32 icons from the left and drops a trailing part narrower than 32
    // pixels. A 100-pixel strip yields three icons, at x 0, 32 and 64. The ImageIndex values 0 and
    // 3 below count in this order.
    for (int x = 0; x + 32 <= strip.width(); x += 32) ImageList1->Add(QIcon(strip.copy(x, 0, 32, 32)));
  }
  ActionList1 = new TActionList(this);
  ActionList1->Images = ImageList1;
  About = new TAction(this);
  ActionList1->Add(About);

  HashManager1 = new THashManager(this);
  AdvTaskDialogEx1 = new TAdvTaskDialogEx(this);
  AdvTaskDialogEx1->Icon = tiInformation;
  AdvTaskDialogEx1->FooterIcon = tiInformation;
  AdvTaskDialogEx1->CommonButtons = cbOK;

  OffsetPopUp = new TAdvPopupMenu(this);
  OffsetPopUp->MenuAnimation = maTopToBottom;
  Hexadecimal1 = OffsetPopUp->Add(QStringLiteral("Hexadecimal1"), QString());
  Decimal1 = OffsetPopUp->Add(QStringLiteral("Decimal1"), QString());
  Octal1 = OffsetPopUp->Add(QStringLiteral("Octal1"), QString());

  FileOptionsPopUp = new TAdvStickyPopupMenu(this);
  FileOptionsPopUp->AddButton(QStringLiteral("FileOptionsSelectFile"), QStringLiteral("Select File"));
  FileOptionsPopUp->AddButton(QStringLiteral("FileOptionsInformation"), QStringLiteral("Information"));
  FileOptionsPopUp->Add(QStringLiteral("FileOptionsHashSHA1"), QStringLiteral("Hash (SHA-1)"));
  FileOptionsPopUp->Add(QStringLiteral("FileOptionsHashMD5"), QStringLiteral("Hash (MD5)"));
  FileOptionsPopUp->Add(QStringLiteral("FileOptionsSeparator"), QStringLiteral("-"));
  FileOptionsPopUp->Add(QStringLiteral("FileOptionsCreatePatch"), QStringLiteral("Create Patch"));
  FileOptionsPopUp->Add(QStringLiteral("FileOptionsApplyPatch"), QStringLiteral("Apply Patch"));

  AdvPreviewMenu1 = new TAdvPreviewMenu(this);
  AdvPreviewMenu1->Images = ImageList1;
  {
    TAdvPreviewMenuItem file;
    file.Caption = QStringLiteral("File");
    file.CanSelect = false;
    file.ImageIndex = 0;
    file.SubItems = {{QStringLiteral("Save"), nullptr, {}}, {QStringLiteral("Save As..."), nullptr, {}}};
    TAdvPreviewMenuItem help;
    help.Caption = QStringLiteral("Help");
    help.CanSelect = false;
    help.ImageIndex = 3;
    // Help's only entry is bound to the About action, whose OnExecute BindEvents sets to
    // AboutExecute.
    help.SubItems = {{QString(), About, {}}};
    AdvPreviewMenu1->MenuItems = {file, help};
    // This single button is index 0, which BindEvents reaches with Buttons.at(0). That call would
    // throw std::out_of_range if the list were empty.
    AdvPreviewMenu1->Buttons = {{QStringLiteral("Exit"), {}}};
  }

  JvDragDrop1 = new TJvDragDrop(this);
  // The window itself is the drop target, so files dropped on it reach JvDragDrop1Drop.
  JvDragDrop1->SetDropTarget(this);
}

// The ribbon: the application button and the three tool bars of its page.
void TVexaHex::CreateRibbon(QVBoxLayout* layout) {
  AdvToolBarPager1 = new TAdvToolBarPager(this);
  AdvToolBarPager1->setFixedHeight(155);
  layout->addWidget(AdvToolBarPager1);
  AdvShapeButton1 = new TAdvShapeButton(AdvToolBarPager1);
  AdvShapeButton1->setIcon(QIcon(QStringLiteral(":/resources/VexaHexEditor.png")));
  AdvShapeButton1->setToolTip(Application->Title());
  AdvShapeButton1->AdvPreviewMenu = AdvPreviewMenu1;
  AdvToolBarPager1->SetShapeButton(AdvShapeButton1);
  AdvPage1 = new TAdvPage;
  AdvToolBarPager1->AddPage(AdvPage1);

  // The three tool bars sit side by side, at x 3 to 103, 106 to 274 and 277 to 482, each 91 pixels
  // high.
  AdvToolBar2 = Make<TAdvToolBar>(AdvPage1, 3, 3, 100, 91);
  ShowRulerCheck = Make<TAdvOfficeCheckBox>(AdvToolBar2->Client(), 4, 3, 92, 17);
  DrawGrid = Make<TAdvOfficeCheckBox>(AdvToolBar2->Client(), 4, 21, 92, 17);

  AdvToolBar1 = Make<TAdvToolBar>(AdvPage1, 106, 3, 168, 91);
  Label1 = Make<TOfficeLabel>(AdvToolBar1->Client(), 5, 1, 150, 14);
  TranslationSelector = Make<TAdvOfficeSelector>(AdvToolBar1->Client(), 4, 16, 158, 20);
  UnicodeCheck = Make<TAdvOfficeCheckBox>(AdvToolBar1->Client(), 4, 38, 158, 16);
  UnicodeBigEndian = Make<TAdvOfficeCheckBox>(AdvToolBar1->Client(), 4, 55, 158, 16);

  AdvToolBar3 = Make<TAdvToolBar>(AdvPage1, 277, 3, 205, 91);
  SearchEdit = Make<TOfficeEdit>(AdvToolBar3->Client(), 4, 3, 195, 20);
  SearchButton = Make<TAdvGlowButton>(AdvToolBar3->Client(), 4, 27, 94, 20);
  SearchNextButton = Make<TAdvGlowButton>(AdvToolBar3->Client(), 104, 27, 94, 20);
  TextSearchCheck = Make<TAdvOfficeCheckBox>(AdvToolBar3->Client(), 4, 52, 96, 16);
  IgnoreCaseCheck = Make<TAdvOfficeCheckBox>(AdvToolBar3->Client(), 104, 52, 96, 16);
}

// The office pager with the file browser page and the editor page.
void TVexaHex::CreatePager(QVBoxLayout* layout) {
  AdvOfficePager1 = new TAdvOfficePager(this);
  // Stretch factor 1 gives the pager all the height left by the fixed 155-pixel ribbon and the
  // status bar.
  layout->addWidget(AdvOfficePager1, 1);
  AdvOfficePager11 = new TAdvOfficePage;
  AdvOfficePager12 = new TAdvOfficePage;
  // Page 0 is the browser and page 1 the editor. kEditorPage and FormCreate's index 0 depend on
  // this order.
  AdvOfficePager1->AddPage(AdvOfficePager11);
  AdvOfficePager1->AddPage(AdvOfficePager12);

  CreateBrowserPage();
  CreateEditorPage();
}

// The first page: drive box, folder list, file list and the tool panels.
void TVexaHex::CreateBrowserPage() {
  DriveComboBoxEx1 = Make<TDriveComboBoxEx>(AdvOfficePager11, 16, 16, 252, 21);
  DirectoryListBoxEx1 = Make<TDirectoryListBoxEx>(AdvOfficePager11, 16, 41, 252, 212);
  FileListBoxEx1 = Make<TFileListBoxEx>(AdvOfficePager11, 283, 16, 329, 225);
  FileListBoxEx1->SetColor(QColor(243, 245, 249));
  FileListBoxEx1->SetShowGlyphs(true);
  FileListBoxEx1->SetFileType(ftReadOnly | ftHidden | ftSystem | ftVolumeID | ftArchive | ftNormal);
  // Links drive box to folder list and folder list to file list. The file list's FileName is what
  // OpenSelectedFile loads.
  DriveComboBoxEx1->SetDirList(DirectoryListBoxEx1);
  DirectoryListBoxEx1->SetFileList(FileListBoxEx1);
  DDACheck = Make<TAdvOfficeCheckBox>(AdvOfficePager11, 281, 242, 140, 17);
  SelectFile = Make<TAdvGlowButton>(AdvOfficePager11, 510, 244, 100, 18);

  AdvToolPanelTab1 = new TAdvToolPanelTab(AdvOfficePager11);
  AdvToolPanel1 = new TAdvToolPanel;
  DriveList = new TTreeList(AdvToolPanel1);
  AdvToolPanel2 = new TAdvToolPanel;
  TreeList1 = new TTreeList(AdvToolPanel2);
  // Both panels get the same headerless tree list with two columns of 200 and 150 pixels.
  for (auto [panel, list] : {std::pair{AdvToolPanel1, DriveList}, std::pair{AdvToolPanel2, TreeList1}}) {
    list->SetColumns({200, 150});
    list->SetHeaderVisible(false);
    panel->layout()->addWidget(list);
    AdvToolPanelTab1->AddPanel(panel);
  }
}

// The second page: the save bar and the hex editor.
void TVexaHex::CreateEditorPage() {
  auto* editorLayout = new QVBoxLayout(AdvOfficePager12);
  editorLayout->setContentsMargins(0, 0, 0, 0);
  editorLayout->setSpacing(0);
  AdvPanel1 = new TAdvPanel(AdvOfficePager12);
  AdvPanel1->setFixedHeight(33);
  editorLayout->addWidget(AdvPanel1);
  SaveButton = Make<TAdvGlowButton>(AdvPanel1, 4, 4, 100, 25);
  Label2 = Make<TOfficeLabel>(AdvPanel1, 120, 9, 60, 14);
  FontSizeSelector = Make<TAdvOfficeSelector>(AdvPanel1, 180, 6, 60, 21);
  HexEditor = new TKorHexEditorEx(AdvOfficePager12);
  editorLayout->addWidget(HexEditor, 1);
  // The offset menu is the control's context menu.
  HexEditor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(HexEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    Guarded([&] {
      // For a scroll area, the signal's position is in viewport coordinates, so it is mapped from
      // the viewport rather than from HexEditor itself.
      const QPoint global = HexEditor->viewport()->mapToGlobal(pos);
      OffsetPopUp->Popup(global.x(), global.y());
    });
  });
}

// The status bar and its three panels.
void TVexaHex::CreateStatusBar(QVBoxLayout* layout) {
  StatusBar = new TAdvOfficeStatusBar(this);
  layout->addWidget(StatusBar);
  // Array order fixes the panel indexes: 0 is the view panel (kViewPanel), 1 is Information and 2
  // is the file name (kFileNamePanel). Panel 0's text "Read Only" must equal kReadOnly for
  // SaveButtonClick's test.
  struct Panel {
    const char* text;
    TAlignment alignment;
    TPanelAppearanceStyle style;
    bool button;
    int width;
  } panels[] = {
      {"Read Only", taCenter, psDark, true, 120},
      {"Information", taCenter, psDark, true, 80},
      {"", taLeftJustify, psLight, false, 194},
  };
  for (const Panel& p : panels) {
    TAdvOfficeStatusPanel* panel = StatusBar->AddPanel();
    panel->SetText(QString::fromLatin1(p.text));
    panel->SetAlignment(p.alignment);
    panel->SetAppearanceStyle(p.style);
    panel->SetButton(p.button);
    panel->SetWidth(p.width);
  }
}

// This order is the order in which ReadLayout applies stored values. The names must equal the
// layout resource's keys, and a member missing from this list cannot be named there.
std::vector<std::pair<QString, QObject*>> TVexaHex::Components() const {
  return {
      {"AdvToolBarPager1", AdvToolBarPager1},
      {"AdvPage1", AdvPage1},
      {"AdvToolBarOfficeStyler1", AdvToolBarOfficeStyler1},
      {"AdvToolBar1", AdvToolBar1},
      {"AdvShapeButton1", AdvShapeButton1},
      {"AdvPreviewMenu1", AdvPreviewMenu1},
      {"AdvPreviewMenuOfficeStyler1", AdvPreviewMenuOfficeStyler1},
      {"StatusBar", StatusBar},
      {"AdvOfficeStatusBarOfficeStyler1", AdvOfficeStatusBarOfficeStyler1},
      {"AdvToolBar2", AdvToolBar2},
      {"AdvFormStyler1", AdvFormStyler1},
      {"AdvAppStyler1", AdvAppStyler1},
      {"TranslationSelector", TranslationSelector},
      {"JvDragDrop1", JvDragDrop1},
      {"AdvOfficePager1", AdvOfficePager1},
      {"AdvOfficePager11", AdvOfficePager11},
      {"AdvOfficePager12", AdvOfficePager12},
      {"AdvOfficePagerOfficeStyler1", AdvOfficePagerOfficeStyler1},
      {"HexEditor", HexEditor},
      {"DirectoryListBoxEx1", DirectoryListBoxEx1},
      {"DriveComboBoxEx1", DriveComboBoxEx1},
      {"FileListBoxEx1", FileListBoxEx1},
      {"Label1", Label1},
      {"HashManager1", HashManager1},
      {"AdvTaskDialogEx1", AdvTaskDialogEx1},
      {"ActionList1", ActionList1},
      {"About", About},
      {"DDACheck", DDACheck},
      {"AdvToolPanelTab1", AdvToolPanelTab1},
      {"AdvToolPanel1", AdvToolPanel1},
      {"AdvPanelStyler1", AdvPanelStyler1},
      {"AdvPanel1", AdvPanel1},
      {"SaveButton", SaveButton},
      {"SelectFile", SelectFile},
      {"FontSizeSelector", FontSizeSelector},
      {"Label2", Label2},
      {"AdvMenuOfficeStyler1", AdvMenuOfficeStyler1},
      {"FileOptionsPopUp", FileOptionsPopUp},
      {"OffsetPopUp", OffsetPopUp},
      {"Decimal1", Decimal1},
      {"Hexadecimal1", Hexadecimal1},
      {"Octal1", Octal1},
      {"UnicodeCheck", UnicodeCheck},
      {"UnicodeBigEndian", UnicodeBigEndian},
      {"DrawGrid", DrawGrid},
      {"ShowRulerCheck", ShowRulerCheck},
      {"DriveList", DriveList},
      {"AdvToolPanel2", AdvToolPanel2},
      {"TreeList1", TreeList1},
      {"AdvToolBar3", AdvToolBar3},
      {"SearchEdit", SearchEdit},
      {"SearchButton", SearchButton},
      {"SearchNextButton", SearchNextButton},
      {"TextSearchCheck", TextSearchCheck},
      {"IgnoreCaseCheck", IgnoreCaseCheck},
      {"ImageList1", ImageList1},
  };
}

// Registers the resources itself, so this static reader also works when no window has been built.
// A parse error, or a top level that is not a JSON object, raises Exception.
QJsonObject TVexaHex::StoredLayout() {
  InitWindowResources();
  QJsonParseError error;
  const QJsonDocument doc =
      QJsonDocument::fromJson(ReadResource(QStringLiteral(":/app/VexaHEXEditorUnit.json")), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    throw Exception(Format("The stored layout of the main window is damaged: %s", {error.errorString()}));
  return doc.object();
}

void TVexaHex::ReadLayout(const QJsonObject& layout) {
  const auto components = Components();
  // The first pass checks every key before any component changes. A bad name or a non-object value
  // therefore raises with nothing applied.
  for (auto it = layout.begin(); it != layout.end(); ++it) {
    const bool known =
        std::any_of(components.begin(), components.end(), [&](const auto& c) { return c.first == it.key(); });
    if (!known) throw Exception(Format("Component %s does not exist", {it.key()}));
    if (!it.value().isObject()) throw Exception(Format("Invalid stored layout for component %s", {it.key()}));
  }
  // Components read in their own order, each one's values named after it in messages.
  for (const auto& [name, component] : components) {
    if (!layout.contains(name)) continue;
    try {
      // The first pass has already ensured the value is an object, so toObject loses nothing here.
      ReadStoredLayout(component, layout.value(name).toObject());
    } catch (const Exception& e) {
      // Prefixes the component's name: an error "bad value" raised while reading HexEditor's
      // values becomes "HexEditor: bad value".
      throw Exception(Format("%s: %s", {name, e.Message()}));
    }
  }
}

void TVexaHex::BindEvents() {
  OnCreate = [this](QObject* sender) { FormCreate(sender); };
  OnShow = [this](QObject* sender) { FormShow(sender); };
  About->OnExecute = [this](QObject* sender) { AboutExecute(sender); };

  // CreateNonVisualComponents adds exactly one button, so at(0) finds it.
  AdvPreviewMenu1->Buttons.at(0).OnClick = [this](QObject* sender) { AdvPreviewMenu1Buttons0Click(sender); };
  StatusBar->OnPanelClick = [this](QObject* sender, int index) { StatusBarPanelClick(sender, index); };
  DriveComboBoxEx1->OnChange = [this](QObject* sender) { DriveComboBoxEx1Change(sender); };
  FileListBoxEx1->OnContextPopup = [this](QObject* sender, const QPoint& pos, bool& handled) {
    FileListBoxEx1ContextPopup(sender, pos, handled);
  };
  FileListBoxEx1->OnDblClick = [this](QObject* sender) { FileListBoxEx1DblClick(sender); };
  DDACheck->OnClick = [this](QObject* sender) { DDACheckClick(sender); };
  SelectFile->OnClick = [this](QObject* sender) { SelectFileClick(sender); };
  SaveButton->OnClick = [this](QObject* sender) { SaveButtonClick(sender); };
  JvDragDrop1->OnDrop = [this](QObject* sender, const QPoint& pos, const QStringList& files) {
    JvDragDrop1Drop(sender, pos, files);
  };

  TranslationSelector->OnChange = [this](QObject* sender) { TranslationSelectorChange(sender); };
  UnicodeCheck->OnClick = [this](QObject* sender) { UnicodeCheckClick(sender); };
  UnicodeBigEndian->OnClick = [this](QObject* sender) { UnicodeBigEndianClick(sender); };
  DrawGrid->OnClick = [this](QObject* sender) { DrawGridClick(sender); };
  ShowRulerCheck->OnClick = [this](QObject* sender) { ShowRulerCheckClick(sender); };
  TextSearchCheck->OnClick = [this](QObject* sender) { TextSearchCheckClick(sender); };
  FontSizeSelector->OnChange = [this](QObject* sender) { FontSizeSelectorChange(sender); };
  Hexadecimal1->OnClick = [this](QObject* sender) { Hexadecimal1Click(sender); };
  Decimal1->OnClick = [this](QObject* sender) { Decimal1Click(sender); };
  Octal1->OnClick = [this](QObject* sender) { Octal1Click(sender); };
}

void TVexaHex::FormCreate(QObject* /*Sender*/) {
  // Starts on the browser page, index 0. Nothing in this file makes the search tool bar visible
  // again.
  AdvOfficePager1->SetActivePageIndex(0);
  AdvToolBar3->setVisible(false);
}

void TVexaHex::FormShow(QObject* /*Sender*/) {
  // Each call to GetAppVersion reads the executable, so every show reads it twice.
  AdvToolBarPager1->SetCaption(kVersionPrefix + GetAppVersion());
  AdvTaskDialogEx1->SetFooter(kVersionPrefix + GetAppVersion());
}

void TVexaHex::AboutExecute(QObject* /*Sender*/) { AdvTaskDialogEx1->Execute(); }

// --- Document commands ------------------------------------------------------------------------

void TVexaHex::OpenSelectedFile() {
  const QString path = FileListBoxEx1->FileName();
  // With nothing selected, no save question is asked.
  if (path.isEmpty()) return;
  // A Cancel answer keeps the current document and stays on the browser page.
  if (!QuerySaveChanges()) return;
  // A failed load raises here, before the page or the status bar change.
  HexEditor->LoadFromFile(path);
  AdvOfficePager1->SetActivePageIndex(kEditorPage);
  ShowFileName(path);
}

void TVexaHex::ShowFileName(const QString& path) {
  // Panels(2) is the file-name panel, created third in CreateStatusBar.
  TAdvOfficeStatusPanel* panel = StatusBar->Panels(kFileNamePanel);
  panel->SetText(ExtractFileName(path));
  panel->setToolTip(path);
}

void TVexaHex::SelectFileClick(QObject* /*Sender*/) { OpenSelectedFile(); }

void TVexaHex::FileListBoxEx1DblClick(QObject* /*Sender*/) {
  DDACheck->SetChecked(false);
  OpenSelectedFile();
}

void TVexaHex::FileListBoxEx1ContextPopup(QObject* /*Sender*/, const QPoint& /*MousePos*/, bool& /*Handled*/) {
  // No menu appears without a selection. The position comes from the cursor, not from MousePos.
  if (FileListBoxEx1->FileName().isEmpty()) return;
  const QPoint at = QCursor::pos();
  FileOptionsPopUp->Popup(at.x(), at.y());
}

void TVexaHex::JvDragDrop1Drop(QObject* /*Sender*/, const QPoint& /*Pos*/, const QStringList& Value) {
  if (Value.isEmpty()) return;
  if (!QuerySaveChanges()) return;
  // The name is shown first, so it stays even when the load fails.
  ShowFileName(Value.first());
  HexEditor->LoadFromFile(Value.first());
}

void TVexaHex::DDACheckClick(QObject* /*Sender*/) {
  SelectFile->SetCaption(DDACheck->Checked() ? QStringLiteral("Select Disk") : QStringLiteral("Select File"));
}

void TVexaHex::DriveComboBoxEx1Change(QObject* /*Sender*/) { DriveInformation(); }

void TVexaHex::DriveInformation() {}

void TVexaHex::StatusBarPanelClick(QObject* /*Sender*/, int PanelIndex) {
  // Clicks on any other panel, Information included, do nothing.
  if (PanelIndex != kViewPanel) return;
  // The state is read back after it is set, so the panel text and the Save button follow what the
  // editor actually holds.
  HexEditor->SetReadOnlyView(!HexEditor->ReadOnlyView());
  const bool readOnly = HexEditor->ReadOnlyView();
  StatusBar->Panels(kViewPanel)->SetText(readOnly ? kReadOnly : kWriteEnabled);
  SaveButton->setEnabled(!readOnly);
}

void TVexaHex::SaveButtonClick(QObject* /*Sender*/) {
  // Tests the panel's text, not the editor, so it relies on CreateStatusBar and
  // StatusBarPanelClick keeping that text in step with the view mode.
  if (StatusBar->Panels(kViewPanel)->Text() == kReadOnly) return;
  HexEditor->Save();
}

void TVexaHex::AdvPreviewMenu1Buttons0Click(QObject* /*Sender*/) { close(); }

QMessageBox::StandardButton TVexaHex::AskSaveChanges(const QString& FileName) {
  // A set SaveChangesQuestion replaces the box entirely. Otherwise the box's default button is
  // Save.
  if (SaveChangesQuestion) return SaveChangesQuestion(FileName);
  return QMessageBox::question(this, Application->Title(), Format("Save the changes to %s?", {FileName}),
                               QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
}

bool TVexaHex::QuerySaveChanges() {
  if (!HexEditor->Modified()) return true;
  // Any answer other than Save or Discard, Cancel included, keeps the document. OpenSelectedFile,
  // JvDragDrop1Drop and FormCloseQuery all treat false as "leave things as they are".
  switch (AskSaveChanges(ExtractFileName(HexEditor->FileName()))) {
    case QMessageBox::Save:
      HexEditor->Save();  // a failure raises: the document stays
      return true;
    case QMessageBox::Discard: return true;
    default: return false;
  }
}

void TVexaHex::FormCloseQuery(QObject* /*Sender*/, bool& CanClose) {
  CanClose = false;  // stays so when the save fails
  CanClose = QuerySaveChanges();
}

void TVexaHex::closeEvent(QCloseEvent* event) {
  bool canClose = false;
  // canClose starts false, so if FormCloseQuery leaves without assigning an answer, the close is
  // ignored.
  Guarded([&] { FormCloseQuery(this, canClose); });
  if (canClose) {
    TAdvToolBarForm::closeEvent(event);
  } else {
    event->ignore();
  }
}

// --- View options -----------------------------------------------------------------------------

void TVexaHex::TranslationSelectorChange(QObject* /*Sender*/) {
  const int index = TranslationSelector->ItemIndex();
  // An index outside the table, for example a negative one, changes nothing.
  if (index < 0 || index >= static_cast<int>(std::size(kSelectorTranslations))) return;
  const int kind = kSelectorTranslations[index];
  if (kind == kNoTranslation) return;
  // The sentinel has already been excluded, so only enumeration values from the table reach this
  // cast.
  HexEditor->SetTranslation(static_cast<TKorHTranslationKind>(kind));
}

void TVexaHex::UnicodeCheckClick(QObject* /*Sender*/) { HexEditor->SetUnicodeChars(UnicodeCheck->Checked()); }

void TVexaHex::UnicodeBigEndianClick(QObject* /*Sender*/) {
  HexEditor->SetUnicodeBigEndian(UnicodeBigEndian->Checked());
}

void TVexaHex::DrawGridClick(QObject* /*Sender*/) { HexEditor->SetDrawGridLines(DrawGrid->Checked()); }

void TVexaHex::ShowRulerCheckClick(QObject* /*Sender*/) { HexEditor->SetShowRuler(ShowRulerCheck->Checked()); }

void TVexaHex::FontSizeSelectorChange(QObject* /*Sender*/) {
  // StrToInt raises EConvertError on text such as "12pt" or " 12". SetSize is then not called, so
  // the font size stays as it was.
  HexEditor->Font()->SetSize(StrToInt(FontSizeSelector->Text()));
}

void TVexaHex::Hexadecimal1Click(QObject* /*Sender*/) { HexEditor->SetOffsetFormat(QStringLiteral("-!10:0x|")); }

void TVexaHex::Decimal1Click(QObject* /*Sender*/) { HexEditor->SetOffsetFormat(QStringLiteral("a:|")); }

void TVexaHex::Octal1Click(QObject* /*Sender*/) { HexEditor->SetOffsetFormat(QStringLiteral("0!8:o|")); }

void TVexaHex::TextSearchCheckClick(QObject* /*Sender*/) { TextSearchCheck->SetChecked(!TextSearchCheck->Checked()); }

}  // namespace vexa
