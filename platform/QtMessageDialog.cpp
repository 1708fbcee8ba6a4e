/*
 * Builds a message box whose caption and icon depend on the message type, and shows it modally
 * with ShowMessage.
 */
#include "platform/QtMessageDialog.h"

#include <QPushButton>

std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, TMsgDlgType type, QWidget* parent) {
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (type) {
    case TMsgDlgType::mtWarning:
      caption = QStringLiteral("Warning");
      icon = QMessageBox::Warning;
      break;
    case TMsgDlgType::mtError:
      caption = QStringLiteral("Error");
      icon = QMessageBox::Critical;
      break;
    case TMsgDlgType::mtInformation:
      caption = QStringLiteral("Information");
      icon = QMessageBox::Information;
      break;
  }
  auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::Ok, parent);
  // With a parent, the box blocks only that window; without one, it blocks the whole application.
  box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  // The button text is set to "OK" here, not left to the button's default text.
  box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box->setDefaultButton(QMessageBox::Ok);
  // Pressing Escape acts as pressing OK, the only button.
  box->setEscapeButton(QMessageBox::Ok);
  return box;
}

void TQtMessageDialog::ShowMessage(const QString& text, TMsgDlgType type) {
  auto box = MakeMessageBox(text, type, parent_);
  box->exec();
}
