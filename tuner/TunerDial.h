#pragma once
// The Tuner window's display: the note heard in large letters, the
// frequency and the cents as numbers, the strip from -50 to +50 cents with
// the in-tune zone and the needle, and, for a tuning with strings, one cell
// per string with its target note, the string being tuned highlighted.
// In tune, the note, the zone and the needle turn green and the line says
// "In tune". Painted with QPainter from TTunerGeometry at any device pixel
// ratio (no pixmaps). Owned by TTunerWindow; user-interface thread only.
#include <QWidget>
#include <optional>
#include <vector>

#include "tuner/TunerReadout.h"

class TTunerDial : public QWidget {
  Q_OBJECT
 public:
  explicit TTunerDial(QWidget* parent = nullptr);

  // What to show: a reading, or nothing ("no pitch"); the tuning's strings
  // (target notes, lowest first; empty for "Chromatic") and how its notes
  // are named (the note heard is named as its reading says); the zone, cents.
  void SetReadout(const std::optional<tavro::TTunerReadout>& readout);
  void SetStrings(const std::vector<int>& strings, tavro::TSpelling spelling = tavro::TSpelling::Sharps);
  void SetInTuneCents(double cents);

  const std::optional<tavro::TTunerReadout>& Readout() const { return readout_; }
  // The texts as painted, for tests and screen readers.
  QString NoteText() const;       // "A4" (or "E♭2" for a tuning named in flats), or "–" without a reading
  QString StringText(std::size_t index) const;  // the name in string cell index (< the strings' count)
  QString FrequencyText() const;  // "440.00 Hz", or ""
  QString CentsText() const;      // "+10.0 cents", or ""

  QSize sizeHint() const override { return {420, 300}; }
  QSize minimumSizeHint() const override { return {200, 140}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateAccessibleText();
  std::optional<tavro::TTunerReadout> readout_;
  std::vector<int> strings_;
  tavro::TSpelling spelling_ = tavro::TSpelling::Sharps;
  double inTuneCents_ = tavro::kDefaultInTuneCents;
};
