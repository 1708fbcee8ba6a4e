#include "app/MainUnit.h"

// Stub: the note display and log arrive with the shell work.
void ShowLevel() {}
void ShowNote() {}
void TMain::WriteBClick() {}
void TMain::ClearTab() {}
void TMain::Button2Click() {}
