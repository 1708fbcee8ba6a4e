#pragma once
// Paints the fretboard's canvas steps (chords/FretGeometry: lines, labels,
// circles, pen changes) with a QPainter. Shared by the fretboard window
// (TFretboard) and the Chord Finder's neck (TFretView), so both draw a
// fingering the same way. User-interface thread only.
#include <QPainter>
#include <QPen>
#include <vector>

#include "chords/FretGeometry.h"

namespace tavro_fret {

// Sets painter up as the fretboard's canvas: pen, a solid white brush, and
// texts on an opaque white background.
void BeginFretCanvas(QPainter& painter, const QPen& pen);

// Replays steps on painter over a view of w x h pixels. pen is the canvas
// pen: colour and width changes are kept in it (they carry over to the next
// painting). Texts take textColor. Shapes wholly outside the view are skipped.
void PaintFretSteps(QPainter& painter, QPen& pen, const QColor& textColor,
                    const std::vector<tavro::TDrawStep>& steps, std::int64_t w, std::int64_t h);

}  // namespace tavro_fret
