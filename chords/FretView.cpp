/*
 * Draws the Chord Finder's neck from the widget's own client size, not an outer size. SetFingering
 * stores an optional fingering and schedules a paint only when it changes. Each paint resets the
 * pen, then replays the neck steps and, if a fingering is set, its marks.
 */
#include "chords/FretView.h"

#include <QPainter>
#include <QPalette>

#include "chords/FretPainter.h"

TFretView::TFretView(QWidget* parent) : QWidget(parent), pen_(QColor(0, 0, 0), 1) {
  setObjectName(QStringLiteral("FretView"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TFretView::SetFingering(const std::optional<tavro::TFingering>& fingering) {
  if (fingering == fingering_) return;
  fingering_ = fingering;
  update();
}

// The fretboard window's proportions (703 x 178), in lines of the font.
QSize TFretView::sizeHint() const {
  // With a 13-pixel font line, the hint is 624 x 156.
  const int line = fontMetrics().height();
  return {line * 48, line * 12};
}

QSize TFretView::minimumSizeHint() const {
  const int line = fontMetrics().height();
  return {line * 24, line * 7};
}

void TFretView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Each painting starts with the fretboard's fresh pen, so the view looks
  // the same whatever was painted before.
  pen_ = QPen(QColor(0, 0, 0), 1);
  tavro_fret::BeginFretCanvas(painter, pen_);
  const tavro::TFretGeometry g = tavro::ComputeFretGeometry(width(), height());
  const QColor text = palette().color(QPalette::WindowText);
  tavro_fret::PaintFretSteps(painter, pen_, text, tavro::NeckSteps(g), width(), height());
  // The marks use the same height as the geometry, so they land on its string lines.
  if (fingering_)
    tavro_fret::PaintFretSteps(painter, pen_, text, tavro::MarkSteps(tavro::FingeringMarks(g, height(), *fingering_)),
                               width(), height());
}
