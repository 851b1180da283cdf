/*
 * Asks the user, in a dialog built in code, which of several offered clipboard or drop formats to
 * take. ShowFormatSelDialog builds the dialog, seeds the "Hex text" box from the caller's flag,
 * and fills the list, preselecting LastSelectedFormat when it is offered. It then runs the dialog
 * modally, or hands it to FormatSelDialogRunner, and reads the number stored in the selected item.
 * Only a confirmed selection writes Format, the hex flag (for the two text formats only) and
 * LastSelectedFormat.
 */
#include "hexeditor/FormatSelDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "hexeditor/Messages.h"

namespace vexa {

int LastSelectedFormat = -1;
std::function<void(TFormatSelDialog&)> FormatSelDialogRunner;

QString ClipboardFormatDisplayName(uint16_t Format) {
  // A number from 1 to the table's size takes the entry at Format - 1, so 1 reads entry 0; any
  // other number asks the system for its registered name.
  if (Format >= 1 && Format <= StandardClipFormatNames.size()) return StandardClipFormatNames[Format - 1];
  char buffer[512];
  // The call answers the count of characters copied, 0 when the format has no registered name, so
  // the name comes out empty and falls back to the number, e.g. "(700)".
  const int length = GetClipboardFormatNameA(Format, buffer, int(sizeof buffer));
  const QString name = QString::fromLatin1(buffer, length).trimmed();
  return name.isEmpty() ? QStringLiteral("(%1)").arg(Format) : name;
}

TFormatSelDialog::TFormatSelDialog(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, an 800 x 600 area is assumed, which gives a 200 x 150 dialog.
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
  const int width = area.width() / 4;
  const int height = area.height() / 4;
  setWindowTitle(msgSelectDataFormat);
  setFixedSize(width, height);
  // Centred: with an 800-wide area and a 200-wide dialog, x = area.x() + 300.
  move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);

  OkButton = new QPushButton(msgOK, this);
  CancelButton = new QPushButton(msgCancel, this);
  HexCheckBox = new QCheckBox(msgHexText, this);
  FormatList = new QListWidget(this);

  // The client area is the dialog's own size here: the window frame lies outside it.
  const int clientWidth = width, clientHeight = height;
  const int buttonHeight = OkButton->sizeHint().height();
  // Each button keeps 16 px from its outer edge: at 200 wide the buttons are 68 px wide, at x 16
  // and x 116.
  const int buttonWidth = width / 2 - 32;
  OkButton->setGeometry(16, clientHeight - buttonHeight - 8, buttonWidth, buttonHeight);
  OkButton->setDefault(true);
  // OK stays disabled until FillList adds an item, and the box until a text format is selected.
  OkButton->setEnabled(false);
  CancelButton->setGeometry(clientWidth - buttonWidth - 16, clientHeight - buttonHeight - 8, buttonWidth, buttonHeight);
  const int checkHeight = HexCheckBox->sizeHint().height();
  HexCheckBox->setGeometry(OkButton->x(), CancelButton->y() - checkHeight - 8, clientWidth - OkButton->x(),
                           checkHeight);
  HexCheckBox->setEnabled(false);
  // The list takes the height that remains above the box, leaving an 8 px gap under the list,
  // another between box and buttons, and 8 px below the buttons.
  FormatList->setGeometry(0, 0, clientWidth, clientHeight - 16 - buttonHeight - 8 - checkHeight);
  // The list comes first when the dialog opens, so that the arrow keys pick a format and Enter
  // confirms it.
  setTabOrder(FormatList, HexCheckBox);
  setTabOrder(HexCheckBox, OkButton);
  setTabOrder(OkButton, CancelButton);
  FormatList->setFocus();

  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(FormatList, &QListWidget::currentRowChanged, this, [this] { UpdateCheckBox(); });
  // A double-click accepts the dialog exactly as OK does.
  connect(FormatList, &QListWidget::itemDoubleClicked, this, [this] { done(QDialog::Accepted); });
}

void TFormatSelDialog::FillList(const TClipFormats& Formats) {
  int selected = -1;
  for (const uint16_t format : Formats) {
    auto* item = new QListWidgetItem(ClipboardFormatDisplayName(format), FormatList);
    item->setData(Qt::UserRole, int(format));
    OkButton->setEnabled(true);
    // Only the first item carrying the remembered format is chosen; count() - 1 is the item just
    // added.
    if (selected < 0 && format == LastSelectedFormat) selected = FormatList->count() - 1;
  }
  // Without a match, row 0 is preselected. setCurrentRow also selects the row, which
  // SelectedFormat requires. An empty list leaves nothing selected and OK disabled.
  if (FormatList->count() > 0) FormatList->setCurrentRow(selected >= 0 ? selected : 0);
  UpdateCheckBox();
}

int TFormatSelDialog::SelectedFormat() const {
  const QListWidgetItem* item = FormatList->currentItem();
  // A current item that is not selected counts as no selection.
  return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

void TFormatSelDialog::UpdateCheckBox() {
  const int format = SelectedFormat();
  HexCheckBox->setEnabled(format == CF_TEXT || format == CF_OEMTEXT);
}

bool ShowFormatSelDialog(const TClipFormats& Formats, bool& HexFlag, uint16_t& Format) {
  TFormatSelDialog dialog(QApplication::activeWindow());
  dialog.HexCheckBox->setChecked(HexFlag);
  dialog.FillList(Formats);
  // The dialog's result starts as Rejected, so the runner must accept it for a format to be taken.
  if (FormatSelDialogRunner) {
    dialog.show();
    FormatSelDialogRunner(dialog);
  } else {
    dialog.exec();
  }
  const int selected = dialog.SelectedFormat();
  // Cancel and the close button both leave the result at Rejected, so Format, HexFlag and the
  // remembered format stay untouched.
  if (dialog.result() != QDialog::Accepted || selected < 0) return false;
  Format = uint16_t(selected);
  // For any other format the caller's HexFlag keeps its incoming value.
  if (Format == CF_TEXT || Format == CF_OEMTEXT) HexFlag = dialog.HexCheckBox->isChecked();
  LastSelectedFormat = Format;
  return true;
}

}  // namespace vexa
