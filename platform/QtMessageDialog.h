#pragma once
// The real message dialog behind IMessageDialog: a Qt message box with the
// type's caption ("Error", "Warning", "Information") and symbol, the text and
// one "OK" button, shown modally. Created once by app/RealServices.cpp and
// used by the control form's handlers on the user-interface thread.
#include <QMessageBox>
#include <memory>

#include "platform/MessageDialog.h"

class QWidget;

// Builds the box ShowMessage runs (not yet shown), so its caption, symbol,
// text and buttons can be checked without a modal loop.
std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, TMsgDlgType type, QWidget* parent = nullptr);

class TQtMessageDialog : public IMessageDialog {
 public:
  // parent: the window the box is modal to, or nullptr for the application.
  explicit TQtMessageDialog(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  // Runs the box's own event loop until it is closed; events, timers and
  // posted notifications go on being handled meanwhile.
  void ShowMessage(const QString& text, TMsgDlgType type) override;

 private:
  QWidget* parent_;
};
