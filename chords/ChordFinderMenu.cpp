#include <QAction>

#include "app/MainUnit.h"
#include "chords/ChordFinder.h"

// View > "&Chord Finder" (Ctrl+Shift+K): the item's check says whether the Chord
// Finder window is shown; choosing it shows the window and brings it to the
// front, or hides it (which leaves the shared capture).
void TMain::ChordFinder1Click() {
  if (!ChordFinder) {
    ChordFinder1->setChecked(false);
    return;
  }
  if (ChordFinder1->isChecked()) {
    ChordFinder->show();
    ChordFinder->raise();
    ChordFinder->activateWindow();
  } else {
    ChordFinder->hide();
  }
}
