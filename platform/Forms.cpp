/*
 * Holds the process-wide application and screen objects and the code behind them: showing
 * exceptions, posting private messages and overriding the cursor. SetCursor keeps at most one
 * override cursor on Qt's stack, so a later call can change or remove it.
 */
#include "platform/Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>
#include <new>
#include <stdexcept>

#include "platform/Graphics.h"
#include "platform/SysUtils.h"

namespace vexa {

namespace {
// File-local objects; the exported Application and Screen pointers refer to them.
TApplication gApplication;
TScreen gScreen;
}  // namespace

TApplication* Application = &gApplication;
TScreen* Screen = &gScreen;

void TApplication::Initialize() { InstallSystemColors(); }

void TApplication::SetTitle(const QString& title) {
  FTitle = title;
  // Without a Qt application object, only FTitle keeps the title.
  if (QCoreApplication::instance()) QCoreApplication::setApplicationName(title);
}

int TApplication::Run() { return QApplication::exec(); }

void TApplication::HandleException(const std::exception& e) {
  QString message;
  // Our Exception type is checked first, then bad_alloc; any other exception shows its what()
  // text.
  if (const auto* ours = dynamic_cast<const Exception*>(&e))
    message = ours->Message();
  else if (dynamic_cast<const std::bad_alloc*>(&e))
    message = QStringLiteral("Out of memory");  // rather than the library's "std::bad_alloc"
  else
    message = QString::fromUtf8(e.what());
  // A failure is never shown as an empty box.
  if (message.trimmed().isEmpty()) message = QStringLiteral("Unknown error");
  ShowException(message);
}

void TApplication::ShowException(const QString& message) {
  // A set ExceptionDisplay replaces the message box entirely.
  if (ExceptionDisplay) {
    ExceptionDisplay(message);
    return;
  }
  QWidget* parent = QApplication::activeWindow();
  QMessageBox box(QMessageBox::Critical, FTitle.isEmpty() ? QStringLiteral("Error") : FTitle, message, QMessageBox::Ok,
                  parent);
  box.exec();
}

QEvent::Type TMessageEvent::EventType() {
  // Registered on the first call only, so every TMessageEvent shares one event type.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostMessage(QObject* target, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  TMessage m;
  m.Msg = msg;
  m.WParam = wparam;
  m.LParam = lparam;
  // Qt takes ownership of the posted event and deletes it after delivery.
  QCoreApplication::postEvent(target, new TMessageEvent(m));
}

Qt::CursorShape CursorShape(TCursor cursor) {
  switch (cursor) {
    case crIBeam: return Qt::IBeamCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragCopyCursor;
    case crNoDrop: return Qt::ForbiddenCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    // crArrow and unknown ids both give the arrow.
    default: return Qt::ArrowCursor;
  }
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == FCursor) return;
  // Set pushes an override, change replaces it and restore pops it, keeping Qt's override stack
  // one deep.
  const bool hadOverride = FCursor != crDefault;
  FCursor = cursor;
  // Without a GUI application, only FCursor changes.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (cursor == crDefault) {
    if (hadOverride) QGuiApplication::restoreOverrideCursor();
  } else if (hadOverride) {
    QGuiApplication::changeOverrideCursor(QCursor(CursorShape(cursor)));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(CursorShape(cursor)));
  }
}

}  // namespace vexa
