#pragma once
// The fretboard window "Fretboard": a guitar neck of six strings and 21 frets
// scaled to the window's outer size, and on request the red circles of one
// fingering. It holds no data of its own beyond its canvas pen; what it draws
// comes from chords/FretGeometry and, for the marks, from the caller.
#include <QPen>
#include <QWidget>
#include <optional>

#include "chords/FretGeometry.h"

class TFretboard : public QWidget {
  Q_OBJECT

 public:
  // Created hidden at start-up as the one instance Fretboard: caption
  // "Fretboard", outer size 703 x 178 at (40, 351), "MS Sans Serif" 11 px,
  // button-face background, an ordinary sizeable top-level window.
  explicit TFretboard(QWidget* parent = nullptr);

  // The outer size W x H the drawing is computed from (frame and caption
  // included, as the window manager reports them; the widget size while no
  // frame is known, e.g. on an X server without a window manager).
  QSize OuterSize() const;

  // Repaints at once and draws the circles of fingering (Fret1..Fret6) on
  // the neck just painted. The marks stay on the window until it is resized
  // to another outer size, restored from minimized, hidden, or marked
  // again: the paints the window system asks for while the window appears
  // (its first expose, the resize that gives it its outer size once the
  // frame is known, a repaint on activation) draw them too, so the first
  // view after a choice always shows them. A hidden window keeps nothing:
  // shown later, it shows the bare neck. Called by MarkFingering.
  void MarkFrets(const tavro::TFingering& fingering);

  // The canvas pen as the last painting left it (colour and width carry over
  // from one painting to the next). For tests.
  const QPen& CanvasPen() const { return pen_; }

  // The paint handler: draws the neck, no marks.
  void FormPaint();
  // The resize handler: repaints at once.
  void FormResize();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Replay(QPainter& painter, const std::vector<tavro::TDrawStep>& steps);

  QPen pen_;                               // black, 1 pixel at creation
  std::optional<tavro::TFingering> marks_; // the fingering on the window, if any
  QSize marksOuter_;                       // the outer size W x H marks_ were drawn for
};
