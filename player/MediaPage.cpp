#include "app/MainUnit.h"

// Stub: the media page arrives with the media work.
void TMain::Open1Click() {}
void TMain::OpenCD1Click() {}
void TMain::Timer1Timer() {}
