#pragma once
// Test doubles for the control form's platform services: they record what
// the form asks for and answer from a script.
#include <QString>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "platform/FileDialogs.h"
#include "platform/HelpCommand.h"
#include "platform/MessageDialog.h"

// Records every message instead of showing a modal dialog.
class RecordingDialogs : public IMessageDialog {
 public:
  struct Shown {
    QString text;
    TMsgDlgType type;
  };
  void ShowMessage(const QString& text, TMsgDlgType type) override { shown.push_back({text, type}); }
  std::vector<Shown> shown;
};

// Records every help command.
class RecordingHelp : public IHelpViewer {
 public:
  void HelpCommand(THelpCommand command, std::int64_t data) override { calls.emplace_back(command, data); }
  std::vector<std::pair<THelpCommand, std::int64_t>> calls;
};

// Answers the open and save dialogs from queues; an empty queue cancels.
class ScriptedFileDialogs : public IFileDialogs {
 public:
  std::optional<QString> RunOpen(const TOpenDialog& dialog) override {
    lastOpenFilter = dialog.Filter;
    return Next(openAnswers);
  }
  std::optional<QString> RunSave(const TSaveDialog&) override { return Next(saveAnswers); }
  std::deque<std::optional<QString>> openAnswers;
  std::deque<std::optional<QString>> saveAnswers;
  QString lastOpenFilter;

 private:
  static std::optional<QString> Next(std::deque<std::optional<QString>>& q) {
    std::optional<QString> a;
    if (q.empty()) return a;
    a.swap(q.front());
    q.pop_front();
    return a;
  }
};
