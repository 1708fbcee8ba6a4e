#pragma once
// Approximate transcription of one frame for the chord recogniser: which
// notes sound, from the frame's spectral peaks, by iterative estimation and
// cancellation (after Klapuri, "Multiple fundamental frequency estimation
// by summing harmonic amplitudes", ISMIR 2006): every candidate note's
// salience is the weighted sum of the peaks at its harmonics; the most
// salient note (or a lower note of which it is a partial) is taken, its
// partials are removed from the peaks up to a smooth spectral envelope (so
// that a partial shared with another note keeps that note's part), and the
// search goes on until the next note is weak against the first. Core: no Qt. Called by TChordRecogniser.
#include <array>
#include <span>
#include <vector>

#include "chords/SpectralPeaks.h"

namespace tavro {

struct TSoundingNote {
  int Note = 0;           // MIDI note, kLowestNote..kHighestNote
  double Salience = 0.0;  // its weighted sum of compressed partial amplitudes, > 0
  // The MIDI notes a twelfth (Note - 19) and two octaves and a major third
  // (Note - 28) below, of which this note may be the 3rd or the 5th
  // partial, -1 for none: such a note's fundamental shows no peak (weak low
  // fundamentals are common on guitars) but its octave does, so whether it
  // or this note sounds cannot be told from this frame alone.
  std::array<int, 2> PartialOf = {-1, -1};
};

class TNoteEstimator {
 public:
  static constexpr int kLowestNote = 40;   // E2, the open low E string
  static constexpr int kHighestNote = 88;  // E6, beyond the top string's 24th fret
  static constexpr int kHarmonics = 12;    // partials summed per note, at most
  static constexpr int kMostNotes = 6;     // one a string
  // A partial may lie this many semitones from its equal-tempered place
  // (a string out of tune, a stretched partial).
  static constexpr double kToleranceSemitones = 0.4;
  // A note after the first must reach this share of the first's salience.
  static constexpr double kRelativeSalience = 0.25;
  // A note on a non-octave harmonic of a lower note is dropped below this
  // share of that note's salience.
  static constexpr double kHarmonicShare = 1.0;
  // A lower note of which the most salient candidate is the 3rd, 5th, 6th
  // or 7th partial is taken instead when its fundamental shows and its
  // salience reaches this share of the candidate's.
  static constexpr double kSubharmonicShare = 0.7;
  // A note shows at least this many partials.
  static constexpr int kLeastPartials = 3;
  // No note below this salience (about a partial at -70 dBFS).
  static constexpr double kLeastSalience = 0.004;
  // A fundamental counts as missing below this share of its octave's
  // amplitude (PartialOf).
  static constexpr double kMissingFundamental = 0.1;
  // A note on a lower note's 3rd or 5th partial whose peak exceeds this
  // multiple of the geometric mean of that partial's two neighbours (the
  // lower note's partials just below and above it) is played itself: it is
  // neither dropped as that partial nor read as possibly standing for it.
  static constexpr double kAbovePartial = 4.0;

  // The notes sounding in peaks (rising pitch), strongest first. The span is
  // valid until the next call.
  std::span<const TSoundingNote> Estimate(std::span<const TSpectralPeak> peaks);

 private:
  static constexpr int kCandidates = kHighestNote - kLowestNote + 1;
  // Lowers the partials of candidate (index from kLowestNote) from
  // firstHarmonic (0: all; 2: the odd ones from the third) to a smooth envelope.
  void Cancel(int candidate, int firstHarmonic);
  // note's own peak amplitude over what base's partial harmonic (1 = the
  // fundamental, 2..kHarmonics - 1) would be, predicted as the geometric
  // mean of base's partials harmonic - 1 and harmonic + 1 in peaks; -1 when
  // a peak is missing. Notes are MIDI, kLowestNote..kHighestNote.
  double PartialExcess(std::span<const TSpectralPeak> peaks, int note, int base, int harmonic) const;
  std::array<std::array<int, kHarmonics>, kCandidates> match_{};  // peak index per partial, -1 none
  std::vector<double> amplitude_;  // compressed, reduced as notes are taken
  std::vector<TSoundingNote> notes_;
};

}  // namespace tavro
