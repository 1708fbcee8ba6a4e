#include "app/MainUnit.h"

// Stub: the data-notification handler arrives with the sampler work.
void TMain::WaveDataNotify() {}
