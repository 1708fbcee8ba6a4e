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
  // frame is known, e.g. offscreen).
  QSize OuterSize() const;

  // Repaints at once and draws the circles of fingering (Fret1..Fret6) on
  // the neck just painted. The marks live on the screen only: the next
  // ordinary repaint (resize, restore) paints the bare neck. A hidden
  // window shows nothing of them, also when it is shown later; a window
  // shown but not yet exposed draws them with its first paint. Called by
  // MarkFingering.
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
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Replay(QPainter& painter, const std::vector<tavro::TDrawStep>& steps);

  QPen pen_;                                        // black, 1 pixel at creation
  std::optional<tavro::TFingering> pendingMarks_;   // set during MarkFrets' repaint, or until the first expose
  bool marksAwaitExpose_ = false;                   // pendingMarks_ wait for the window's first paint
  bool outerSizeSet_ = false;                       // the designed outer size was applied once shown
};
