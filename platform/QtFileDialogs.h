#pragma once
// The real open and save dialogs behind IFileDialogs: Qt's own (non-native)
// file dialog with a plain edit field for the name, as the forms design them
// (FileEditStyle fsEdit). Created once by app/RealServices.cpp; called by the
// control form's handlers (Open1Click, Button2Click) on the user-interface
// thread. Each call runs the dialog's own modal loop.
#include <QStringList>

#include "platform/FileDialogs.h"

class QWidget;

// Qt name filters for a filter of the forms' form "Name|pattern|Name|pattern"
// where a pattern may list several masks separated by ';'. Windows matches
// masks without regard to case, so each mask is offered in its given, upper
// and lower case ("MIDI Files|*.MID" -> "MIDI Files (*.MID *.mid)"); "*.*"
// matches every name there, so it becomes "*".
// An empty filter gives no entries (every file is shown); a trailing name
// without a pattern is dropped.
QStringList QtNameFilters(const QString& filter);

class TQtFileDialogs : public IFileDialogs {
 public:
  explicit TQtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  // An existing file; the entry FilterIndex (1-based) is selected first.
  std::optional<QString> RunOpen(const TOpenDialog& dialog) override;
  // Any name; an existing file is replaced without a question and no
  // extension is added.
  std::optional<QString> RunSave(const TSaveDialog& dialog) override;

  // The folder a dialog without a file name starts in: the folder of the
  // last file chosen in it, and before that the user's home folder. (The
  // working directory is the program's data folder, which an installed
  // copy cannot write to and which holds nothing a player opens.)
  QString OpenStartFolder() const;
  QString SaveStartFolder() const;

 private:
  QWidget* parent_;
  QString lastOpenFolder_;
  QString lastSaveFolder_;
};
