#pragma once
// The Tuner's "All strings" display: one row per string of the tuning,
// highest-pitched first and numbered as guitarists count (1 = highest), each
// with the string's target note, its cents from the target as a number, and
// whether it is sharp, flat or in tune (green inside the in-tune zone), or
// "not heard". The readings of the last strum stay until the next strum's
// first reading replaces them. Plain labels, so the rows scale with the
// font on any screen and screen readers read them.
//
// Owned by the Tuner window; user-interface thread only.
#include <QWidget>
#include <optional>
#include <vector>

#include "tuner/StrumAnalyser.h"
#include "tuner/Tunings.h"

class QLabel;

class TStrumPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TStrumPanel(QWidget* parent = nullptr);

  // The strings to show (a tuning with strings; MIDI notes, lowest first)
  // and how they are named; clears the readings.
  void SetTuning(const tavro::TTuning& tuning);
  // cents: the in-tune zone's half width.
  void SetInTuneCents(double cents);
  // Shows reading (its strings lowest first, as the tuning's).
  void ShowReading(const tavro::TStrumReading& reading);
  void Clear();

  // What row i (0 = string 1, the highest) shows, for tests: the note, the
  // cents text ("+3.2", "" when not heard) and the state ("in tune",
  // "sharp", "flat", "not heard", or "" before any strum).
  QString NoteText(int row) const;
  QString CentsText(int row) const;
  QString StateText(int row) const;
  int Rows() const { return static_cast<int>(rows_.size()); }
  const std::optional<tavro::TStrumReading>& Reading() const { return reading_; }

 private:
  struct TRow {
    QLabel* number = nullptr;
    QLabel* note = nullptr;
    QLabel* cents = nullptr;
    QLabel* state = nullptr;
    QString stateWord;  // StateText
  };
  void Paint();
  std::vector<TRow> rows_;
  QLabel* hint_ = nullptr;
  tavro::TTuning tuning_;
  double inTuneCents_ = 3.0;
  std::optional<tavro::TStrumReading> reading_;
};
