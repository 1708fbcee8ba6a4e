#pragma once
// The pictures on the media player bar's buttons, drawn with QPainter (no
// image files): play, pause, stop, next, previous, step, back, record and
// eject, in colour or in black, and greyed with a white emboss when the
// button is disabled. Called by TMediaPlayer::paintEvent.
#include <QColor>
#include <QRect>

#include "player/MediaTypes.h"

class QPainter;

enum class TGlyphLook { Colored, Black, Disabled };

// The colour a glyph is drawn in when coloured.
QColor GlyphColor(TMPBtnType button);

// Draws button's glyph centred in area (the button's face, inside its
// border).
void DrawButtonGlyph(QPainter& painter, const QRect& area, TMPBtnType button, TGlyphLook look);
