#pragma once
// The chord benchmark's breakdown of misses by cause, printed with
// TAVRO_BENCH_VERBOSE=1: for every strum whose name 0.4 s or 1.5 s after
// the attack is not right, what was wrong with the name in force (none, a
// note missing, a note too many, both, or a right name that came too late),
// which intervals above the played bass the wrong notes lie at (a note too
// many on the 3rd, 5th, 7th or 9th harmonic of a played note is a partial
// read as a note), and which chord types and sources miss most; for the
// stretches that must stay unnamed, the names told on them. Used by
// bench_chord_accuracy only.
#include <map>
#include <string>
#include <vector>

#include "chords/ChordLibrary.h"

namespace tavro::bench {

class TMissBreakdown {
 public:
  explicit TMissBreakdown(const std::vector<TChordTemplate>& chords) : chords_(chords) {}

  // One strum: played, its pitch classes (bit p for pitch class p); bass,
  // the pitch class of its lowest note; source, where its voicing comes
  // from; early and late, the chord in force 0.4 s and 1.5 s after the
  // attack (-1 none); firstRightMs, when the first right name came (ms
  // after the attack, infinite for never).
  void AddStrum(unsigned played, int bass, const std::string& source, const std::string& font, int early, int late,
                double firstRightMs);
  // One stretch that must stay unnamed (kind: "silence", "noise", "single
  // note") and the chords told on it.
  void AddStretch(const std::string& kind, const std::vector<int>& told);

  void Print() const;

 private:
  std::string Cause(unsigned played, int chord) const;
  std::string TypeOf(unsigned played) const;
  const std::vector<TChordTemplate>& chords_;
  std::map<std::string, std::map<std::string, int>> tables_;  // table title -> row -> count
};

}  // namespace tavro::bench
