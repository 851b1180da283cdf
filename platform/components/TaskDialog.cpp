/*
 * Builds and runs the task dialog as a QDialog that lives on Execute's stack. Execute fills one
 * vertical layout through three helpers in order: the message row, the button box, then the
 * footer. Each helper parents its widgets to the dialog, so they are destroyed with it. The click
 * handler writes the outcome into a local of Execute through a captured reference, so that local
 * must outlive the modal loop.
 */
#include "platform/components/TaskDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace vexa {

namespace {

// Maps the icon kind to the current style's standard icon. tiBlank and any value outside the enum
// give a null QIcon, but both callers skip tiBlank before asking.
QIcon TaskIcon(TTaskDialogIcon icon) {
  QStyle* s = QApplication::style();
  switch (icon) {
    case tiWarning: return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case tiQuestion: return s->standardIcon(QStyle::SP_MessageBoxQuestion);
    case tiError: return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case tiInformation: return s->standardIcon(QStyle::SP_MessageBoxInformation);
    case tiShield: return s->standardIcon(QStyle::SP_VistaShield);
    default: return QIcon();
  }
}

// The icon beside the main instruction (large, bold) and the content below it.
void AddMessage(QDialog& dialog, QVBoxLayout* outer, TTaskDialogIcon iconKind, const QString& instructionText,
                const QString& contentText) {
  auto* top = new QHBoxLayout;
  if (iconKind != tiBlank) {
    auto* icon = new QLabel(&dialog);
    icon->setObjectName(QStringLiteral("Icon"));
    icon->setPixmap(TaskIcon(iconKind).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
  }
  auto* texts = new QVBoxLayout;
  auto* instruction = new QLabel(instructionText, &dialog);
  instruction->setObjectName(QStringLiteral("Instruction"));
  QFont big = instruction->font();
  // Scales the label's own font, so a 10 pt font becomes 14 pt.
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  instruction->setFont(big);
  texts->addWidget(instruction);
  auto* content = new QLabel(contentText, &dialog);
  content->setObjectName(QStringLiteral("Content"));
  content->setWordWrap(true);
  content->setMinimumWidth(320);
  texts->addWidget(content);
  top->addLayout(texts, 1);
  outer->addLayout(top);
}

// The common buttons; a click closes the dialog with mrOk (OK, Yes) or mrCancel, kept in result.
void AddButtons(QDialog& dialog, QVBoxLayout* outer, int commonButtons, int& result) {
  auto* buttons = new QDialogButtonBox(&dialog);
  if (commonButtons & cbOK) buttons->addButton(QDialogButtonBox::Ok);
  if (commonButtons & cbYes) buttons->addButton(QDialogButtonBox::Yes);
  if (commonButtons & cbNo) buttons->addButton(QDialogButtonBox::No);
  if (commonButtons & cbCancel) buttons->addButton(QDialogButtonBox::Cancel);
  if (commonButtons & cbRetry) buttons->addButton(QDialogButtonBox::Retry);
  if (commonButtons & cbClose) buttons->addButton(QDialogButtonBox::Close);
  // The button's role decides the outcome: accept and yes roles give mrOk, every other role gives
  // mrCancel. Execute returns the captured result, not exec's value, so closing the window without
  // a button leaves mrCancel.
  QObject::connect(buttons, &QDialogButtonBox::clicked, &dialog, [&dialog, &result, buttons](QAbstractButton* b) {
    const auto role = buttons->buttonRole(b);
    result = (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole) ? mrOk : mrCancel;
    dialog.done(result);
  });
  outer->addWidget(buttons);
}

// A line, then the footer's small icon and text.
void AddFooter(QDialog& dialog, QVBoxLayout* outer, TTaskDialogIcon iconKind, const QString& footerText) {
  auto* line = new QFrame(&dialog);
  line->setFrameShape(QFrame::HLine);
  outer->addWidget(line);
  auto* footer = new QHBoxLayout;
  if (iconKind != tiBlank) {
    auto* icon = new QLabel(&dialog);
    icon->setObjectName(QStringLiteral("FooterIcon"));
    icon->setPixmap(TaskIcon(iconKind).pixmap(16, 16));
    footer->addWidget(icon);
  }
  auto* text = new QLabel(footerText, &dialog);
  text->setObjectName(QStringLiteral("Footer"));
  footer->addWidget(text, 1);
  outer->addLayout(footer);
}

}  // namespace

int TAdvTaskDialogEx::Execute() {
  QWidget* owner = qobject_cast<QWidget*>(parent());
  if (owner) owner = owner->window();
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("TaskDialog"));
  dialog.setWindowTitle(FTitle);
  auto* outer = new QVBoxLayout(&dialog);
  // A fixed size makes the dialog take exactly the layout's size hint, so it cannot be resized and
  // the wrapped content keeps its 320-pixel minimum width.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  int result = mrCancel;
  AddMessage(dialog, outer, Icon, FInstruction, FContent);
  AddButtons(dialog, outer, CommonButtons, result);
  AddFooter(dialog, outer, FooterIcon, FFooter);

  // The size must be final before centring. For example, an owner frame at (100,100) sized 800x600
  // has its centre at (499,399), so a 400x200 dialog moves to (299,299). Without an owner the
  // screen's available area is used, and with neither the dialog stays where Qt puts it.
  dialog.adjustSize();
  const QRect area =
      owner ? owner->frameGeometry() : (dialog.screen() ? dialog.screen()->availableGeometry() : QRect());
  if (area.isValid()) dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));

  // FDialog is cleared after exec returns, so Dialog() gives the dialog only while the modal loop
  // runs. The count rises before the dialog is shown.
  FDialog = &dialog;
  ++FExecuteCount;
  dialog.exec();
  FDialog = nullptr;
  return result;
}

}  // namespace vexa
