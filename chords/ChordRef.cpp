#include "app/MainUnit.h"

// Stub: the chord reference arrives with the chord work.
void TMain::LoadChordList() {}
void TMain::ComboBox1Change() {}
