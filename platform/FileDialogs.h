#pragma once
#include <QString>
#include <optional>

// Settings of the open and save dialogs, as designed on the control form.
struct TOpenDialog {
  QString Filter;     // "Name|pattern|Name|pattern..."
  int FilterIndex = 1;
  QString FileName;   // full path of the last confirmed file
};
struct TSaveDialog {
  QString Filter;
  QString FileName;
};

// Runs the dialogs; the real one uses Qt's file dialogs, tests script it.
class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  // The confirmed file's full path, or nothing when the user cancelled.
  virtual std::optional<QString> RunOpen(const TOpenDialog& dialog) = 0;
  virtual std::optional<QString> RunSave(const TSaveDialog& dialog) = 0;
};
