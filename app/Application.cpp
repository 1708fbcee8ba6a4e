/*
 * Turns an exception's message into error-box text and shows it in a critical message box. A
 * TApplication can send that text to a sink instead, and it catches any std::exception thrown
 * while an event is dispatched.
 */
#include "app/Application.h"

#include <QMessageBox>
#include <QPushButton>
#include <exception>

// "Cannot open" becomes "Cannot open."; "Done." and "" are returned unchanged.
QString ErrorBoxText(const QString& message) {
  if (message.isEmpty() || message.endsWith(QLatin1Char('.'))) return message;
  return message + QLatin1Char('.');
}

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text, const QString& title, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
  box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box->setDefaultButton(QMessageBox::Ok);
  // Escape also answers OK, so every way of dismissing the box gives the same result.
  box->setEscapeButton(QMessageBox::Ok);
  return box;
}

void ShowDefaultErrorBox(const std::exception& error) {
  // Under any other application object, the box uses the application name as its caption and the
  // active window as its parent.
  if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance())) {
    app->ShowException(error);
    return;
  }
  auto box = MakeErrorBox(ErrorBoxText(QString::fromLocal8Bit(error.what())), QCoreApplication::applicationName(),
                          QApplication::activeWindow());
  box->exec();
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The name under which the help collection is kept (AppDataLocation).
  setApplicationName(QStringLiteral("tavro"));
  // The control form ends the program when it closes (see main.cpp); the
  // side windows and the help window never do.
  setQuitOnLastWindowClosed(false);
}

void TApplication::ShowException(const std::exception& error) {
  const QString text = ErrorBoxText(QString::fromLocal8Bit(error.what()));
  // A set sink takes the text in place of the box, and nothing modal is shown.
  if (sink_) {
    sink_(text);
    return;
  }
  auto box = MakeErrorBox(text, title_, activeWindow());
  box->exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error);
  }
  // Reached only after a caught exception: the event is reported as not handled.
  return false;
}
