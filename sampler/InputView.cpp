#include "app/MainUnit.h"

// Stub: the input window arrives with the windows work.
void TMain::ShowInput1Click() { ShowInput = true; }
