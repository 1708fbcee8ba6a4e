#include "chords/FretUnit.h"

TFretboard::TFretboard(QWidget* parent) : QWidget(parent) { setWindowTitle("Fretboard"); }
