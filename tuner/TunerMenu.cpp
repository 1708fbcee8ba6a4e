#include <QAction>

#include "app/MainUnit.h"
#include "tuner/TunerWindow.h"

// View > "&Tuner" (Ctrl+T): the item's check says whether the Tuner window
// is shown; choosing it shows the window and brings it to the front, or
// hides it (which closes the window's capture).
void TMain::Tuner1Click() {
  if (!Tuner) {
    Tuner1->setChecked(false);
    return;
  }
  if (Tuner1->isChecked()) {
    Tuner->show();
    Tuner->raise();
    Tuner->activateWindow();
  } else {
    Tuner->hide();
  }
}
