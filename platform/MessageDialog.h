#pragma once
#include <QString>

// The message dialog: modal, one "OK" button, no help context.
enum class TMsgDlgType {
  mtWarning,      // caption "Warning", warning symbol
  mtError,        // caption "Error", error symbol
  mtInformation,  // caption "Information"
};

class IMessageDialog {
 public:
  virtual ~IMessageDialog() = default;
  // Shows text and returns when the user has closed the dialog. Event
  // handling goes on meanwhile (a modal loop runs).
  virtual void ShowMessage(const QString& text, TMsgDlgType type) = 0;
};
