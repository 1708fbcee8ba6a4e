#include "app/MainUnit.h"

// Stub: the fretboard arrives with the windows work.
void MarkFingering() {}
void TMain::Fretboard1Click() { ShowFretboard = true; }
