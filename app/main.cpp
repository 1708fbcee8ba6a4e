// The program's main block (start-up, in its fixed order).
#include <memory>

#include "app/AbUnit.h"
#include "app/Application.h"
#include "app/Fonts.h"
#include "app/MainUnit.h"
#include "app/RealServices.h"
#include "app/SpUnit.h"
#include "chords/FretUnit.h"
#include "sampler/AudUnit.h"

int main(int argc, char** argv) {
  // 1. The platform and the application object (with the default error box).
  TApplication app(argc, argv);
  RegisterFonts();

  // 2. The splash form, shown and painted at once, before the slow work.
  auto splash = std::make_unique<TSplashForm>();
  splash->show();
  splash->repaint();
  app.processEvents();

  // 3. and 4. The title and the help file.
  app.SetTitle(QStringLiteral("Tavro for Windows"));
  app.SetHelpFile(QStringLiteral("Tavro.hlp"));

  // 5. The forms, in order. Creating Main runs its FormCreate, whose
  // messages may show while the splash form is on screen.
  TRealServices realServices(app.HelpFile());
  auto mainForm = std::make_unique<TMain>(realServices.Services());
  QObject::connect(mainForm.get(), &TMain::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  auto fretboard = std::make_unique<TFretboard>();
  Fretboard = fretboard.get();
  auto aboutBox = std::make_unique<TAboutBox>();
  AboutBox = aboutBox.get();
  auto audioInput = std::make_unique<TAudioInput>();
  AudioInput = audioInput.get();
  for (QWidget* side : {static_cast<QWidget*>(Fretboard), static_cast<QWidget*>(AudioInput)}) {
    side->setAttribute(Qt::WA_QuitOnClose, false);
  }

  // 6. The splash form goes.
  splash->hide();
  splash.reset();

  // 7. The main form is shown and the loop runs until it closes.
  mainForm->show();
  const int result = app.exec();

  // 8. The forms are destroyed, the control form last (its FormDestroy
  // stops a running capture before releasing the capture memory).
  audioInput.reset();
  AudioInput = nullptr;
  aboutBox.reset();
  AboutBox = nullptr;
  fretboard.reset();
  Fretboard = nullptr;
  mainForm.reset();
  return result;
}
