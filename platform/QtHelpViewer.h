#pragma once
// The help command layer in place of WinHelp: carries out the (command,
// data) pairs of the control form's Help menu and F1 on the help window.
//
//   hcContents, 0    the Contents tab and the contents topic
//   hcFinder, 0      the help topics window on its Index tab
//   hcPartialKey, 0  the Search tab (no keyword is given)
//   hcContext, n     the topic numbered n (keyword id "n" in the .qch)
//   hcHelpOnHelp, 0  the topic on using the help window
//
// The window is made at the first command, so a missing help file is
// reported (inside the window) only when help is asked for. Created once by
// app/RealServices.cpp; used on the user-interface thread.
#include <QString>
#include <memory>

#include "platform/HelpCommand.h"

class THelpWindow;

// The compiled help that stands for the application's help file setting:
// the same name with the suffix ".qch" ("Tavro.hlp" -> "Tavro.qch"), taken
// relative to the working directory as the other data files' bare names are.
QString CompiledHelpFile(const QString& helpFile);

class TQtHelpViewer : public IHelpViewer {
 public:
  // helpFile: the application's help file setting ("Tavro.hlp").
  // collectionFile: where the help is registered (see THelpWindow).
  explicit TQtHelpViewer(const QString& helpFile, const QString& collectionFile = QString());
  ~TQtHelpViewer() override;
  void HelpCommand(THelpCommand command, std::int64_t data) override;
  // The help window, or nullptr before the first command.
  THelpWindow* Window() const { return window_.get(); }

 private:
  QString qchPath_;
  QString collectionFile_;
  std::unique_ptr<THelpWindow> window_;
};
