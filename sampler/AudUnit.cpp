#include "sampler/AudUnit.h"

TAudioInput::TAudioInput(QWidget* parent) : QWidget(parent) { setWindowTitle("Audio Input"); }
