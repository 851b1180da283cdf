#pragma once
// The task dialog: a modal message with an instruction, content, buttons and a footer.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/components/OfficeControls.h"

namespace vexa {

enum TTaskDialogIcon { tiBlank, tiWarning, tiQuestion, tiError, tiInformation, tiShield };

enum TCommonButton { cbOK = 1, cbYes = 2, cbNo = 4, cbCancel = 8, cbRetry = 16, cbClose = 32 };

// A message dialog with a title, an icon, a main instruction, content, and a footer with its
// own icon. Execute shows it modally, centred on the window that owns the component.
// The dialog's labels carry the object names "Instruction", "Content" and "Footer".
class TAdvTaskDialogEx : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Title READ Title WRITE SetTitle)
  Q_PROPERTY(QString Instruction READ Instruction WRITE SetInstruction)
  Q_PROPERTY(QString Content READ Content WRITE SetContent)
  Q_PROPERTY(QString Footer READ Footer WRITE SetFooter)
public:
  explicit TAdvTaskDialogEx(QObject* parent = nullptr) : QObject(parent) {}
  QString Title() const { return FTitle; }
  void SetTitle(const QString& v) { FTitle = v; }
  QString Instruction() const { return FInstruction; }
  void SetInstruction(const QString& v) { FInstruction = v; }
  QString Content() const { return FContent; }
  void SetContent(const QString& v) { FContent = v; }
  QString Footer() const { return FFooter; }
  void SetFooter(const QString& v) { FFooter = v; }
  TTaskDialogIcon Icon = tiBlank;
  TTaskDialogIcon FooterIcon = tiBlank;
  int CommonButtons = cbOK;

  // Shows the dialog modally; returns mrOk, mrCancel… as the user closed it.
  int Execute();
  // The dialog while Execute runs, otherwise nullptr.
  QDialog* Dialog() const { return FDialog; }
  // Number of times Execute has shown the dialog.
  int ExecuteCount() const { return FExecuteCount; }

private:
  QString FTitle;
  QString FInstruction;
  QString FContent;
  QString FFooter;
  QPointer<QDialog> FDialog;
  int FExecuteCount = 0;
};

}  // namespace vexa
