#pragma once
// The neck of the Chord Finder: the fretboard drawn as the fretboard window
// draws it (chords/FretGeometry through chords/FretPainter), at the view's
// own size, with the red circles of one fingering or none. Its least size
// follows the font, so it scales with the screen's. User-interface thread
// only; owned by the Chord Finder window.
#include <QPen>
#include <QWidget>
#include <optional>

#include "chords/FretGeometry.h"

class TFretView : public QWidget {
  Q_OBJECT
 public:
  explicit TFretView(QWidget* parent = nullptr);

  // Shows fingering (Fret1..Fret6, string 1 first; 99 leaves a string
  // unmarked), or the bare neck for nothing.
  void SetFingering(const std::optional<tavro::TFingering>& fingering);
  const std::optional<tavro::TFingering>& Fingering() const { return fingering_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPen pen_;
  std::optional<tavro::TFingering> fingering_;
};
