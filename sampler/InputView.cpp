#include "app/MainUnit.h"
#include "sampler/AudUnit.h"

// View > "&Show Input": from now on every analysed buffer is drawn in the
// input window (the flag is never cleared, also not when the window is
// closed); shows the window and brings it to the front.
void TMain::ShowInput1Click() {
  ShowInput = true;
  if (!AudioInput) return;
  AudioInput->show();
  AudioInput->raise();
  AudioInput->activateWindow();
}
