// The program's main block (start-up, in its fixed order).
#include <QDeadlineTimer>
#include <QThread>
#include <QWindow>
#include <memory>

#include "app/Application.h"
#include "app/Fonts.h"
#include "app/MainUnit.h"
#include "app/RealServices.h"
#include "app/SpUnit.h"
#include "app/StartUp.h"

namespace {

// Shows form and paints it once the window system has put it on the screen
// (a paint before that is lost, and the slow work that follows leaves no
// time for another). Waits at most kSplashExposeMs for the window to show.
constexpr int kSplashExposeMs = 2000;
void ShowPainted(TApplication& app, QWidget& form) {
  form.show();
  QDeadlineTimer deadline(kSplashExposeMs);
  while (!(form.windowHandle() && form.windowHandle()->isExposed()) && !deadline.hasExpired()) {
    app.processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  form.repaint();
  app.processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  // The platform and the application object (with the default error box).
  TApplication app(argc, argv);
  RegisterFonts();

  // The splash form, shown and painted at once, before the slow work.
  auto splash = std::make_unique<TSplashForm>();
  ShowPainted(app, *splash);

  // The application's title and its help file.
  app.SetTitle(QStringLiteral("Tavro for Windows"));
  app.SetHelpFile(QStringLiteral("Tavro.hlp"));

  // The forms, in order (creating Main runs its FormCreate, whose
  // messages may show while the splash form is on screen); then the splash
  // form goes.
  TRealServices realServices(app.HelpFile());
  TTavroForms forms(realServices.Services(), std::move(splash));

  // The main form is shown and the loop runs until it closes.
  forms.MainForm()->show();
  return app.exec();
  // The forms are destroyed here, the control form last, and then the
  // services they used.
}
