#include "app/MainUnit.h"

// Stub: wave capture arrives with the sampler work.
void TMain::FormCreate() {}
void TMain::FormDestroy() {}
void TMain::SampleClick() {}
void TMain::StartSampling() {}
void TMain::StopSampling() {}
void TMain::WaveOpenNotify() {}
void TMain::WaveCloseNotify() {}
