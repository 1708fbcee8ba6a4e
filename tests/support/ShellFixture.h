#pragma once
// The program's forms built by the real start-up (TTavroForms) on test
// doubles: a scripted wave device (no machine here lacks a sound server, but
// these tests are about the shell, not capture), recorded message dialogs and
// help commands, scripted file dialogs. The splash form is shown first, as
// main() does.
#include <QApplication>
#include <QPointer>
#include <memory>

#include "app/AbUnit.h"
#include "app/MainUnit.h"
#include "app/SpUnit.h"
#include "app/StartUp.h"
#include "chords/FretUnit.h"
#include "sampler/AudUnit.h"
#include "tests/support/Recorders.h"
#include "tests/support/ScriptedWaveInput.h"

namespace tavro_test {

struct ShellFixture {
  ScriptedWaveInput device;
  RecordingDialogs dialogs;
  RecordingHelp help;
  ScriptedFileDialogs files;
  QPointer<TSplashForm> splash;
  std::unique_ptr<TTavroForms> forms;

  // dialogsOverride, helpOverride: a message dialog or help viewer to use
  // instead of the recorder.
  explicit ShellFixture(int deviceCheckResult = kWaveOk, IMessageDialog* dialogsOverride = nullptr,
                        IHelpViewer* helpOverride = nullptr) {
    device.deviceCheckResult = deviceCheckResult;
    auto splashForm = std::make_unique<TSplashForm>();
    splashForm->show();
    splash = splashForm.get();
    TServices services;
    services.WaveInput = &device;
    services.Dialogs = dialogsOverride ? dialogsOverride : &dialogs;
    services.Help = helpOverride ? helpOverride : &help;
    services.FileDialogs = &files;
    forms = std::make_unique<TTavroForms>(services, std::move(splashForm));
  }
  TMain* form() const { return forms->MainForm(); }

  // The top-level windows on screen, by object name.
  static QStringList VisibleWindows() {
    QStringList names;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible()) names << w->objectName();
    }
    names.sort();
    return names;
  }
};

}  // namespace tavro_test
