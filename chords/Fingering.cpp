#include "app/MainUnit.h"
#include "chords/FretUnit.h"

// Repaints the fretboard window at once and marks the frets of Main->Current
// on it. Called for every identified note while ShowFretboard is set, and
// after a chord is read.
void MarkFingering() {
  if (!Fretboard) return;
  const TNoteEntry& c = Main->Current;
  Fretboard->MarkFrets({c.Fret1, c.Fret2, c.Fret3, c.Fret4, c.Fret5, c.Fret6});
}

// View > "&Fretboard": from now on every identified note is marked (the flag
// is never cleared, also not when the window is closed); shows the window
// and brings it to the front.
void TMain::Fretboard1Click() {
  ShowFretboard = true;
  if (!Fretboard) return;
  Fretboard->show();
  Fretboard->raise();
  Fretboard->activateWindow();
}
