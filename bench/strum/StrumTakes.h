#pragma once
// The strums the strum benchmark scores, made at run time (nothing stored
// or downloaded):
//  - sampled: each string rendered alone with FluidSynth from a General
//    MIDI sound font (its own MIDI channel, a pitch bend for its
//    detuning; reverb and chorus off), read alone by the tuner's estimator
//    as the truth, then mixed into strums;
//  - stiff: synthetic stiff strings (synth/StiffStrings), each read alone
//    the same way (a stiff string's tuner reading lies a little above its
//    fundamental).
// A sampled note's pitch moves a few cents while it rings (the recording's
// own drift, the step into its loop), so a reading is compared with the
// string alone over the same stretch of time (TruthOver): the median of
// the tuner's frames whose centres lie within the stretch the reading
// measured.
// Each take holds four strums 3 s apart: down and up, 5 to 60 ms between
// strings, varied velocities, strings detuned up to 90 cents either way
// (half of them within 25), and about a third of the strums with one or
// two strings left out.
#include <cstdint>
#include <string>
#include <vector>

#include "bench/pitch/SampledNotes.h"

namespace tavro::bench {

struct TBenchString {
  int Note = 0;           // target (MIDI)
  double TargetHz = 0.0;  // for the take's A4
  bool Played = false;
  double TruthHz = 0.0;   // measured alone, 0.3 to 1.8 s into its ringing; 0 when played but not measurable
                          // (then left out of the cents)
  // The tuner's frames on the string alone (20 ms apart) within 150 cents
  // of its wanted pitch: centres in seconds from the take's start, and Hz.
  std::vector<double> AloneSeconds, AloneHz;
};

// The median of s's frames alone whose centres lie within [fromSeconds,
// untilSeconds] (seconds from the take's start); s.TruthHz when fewer than
// 5 frames lie there.
double TruthOver(const TBenchString& s, double fromSeconds, double untilSeconds);

struct TBenchStrum {
  double OnsetSeconds = 0.0;  // the first string's first sound
  std::vector<TBenchString> Strings;  // lowest first
};

struct TStrumTake {
  std::string Source;  // "TimGM6mb", ..., "stiff strings"
  std::string Tuning;
  double A4 = 440.0;
  double Rate = 44100.0;
  std::vector<float> Samples;  // mono
  std::vector<TBenchStrum> Strums;
};

inline constexpr double kStrumPeriodSeconds = 3.0;
inline constexpr int kStrumsPerTake = 4;

// The takes of font: every benchmark tuning (guitar tunings on guitars, the
// 4-string bass on a bass) at A4 = 440, 442 and 415 Hz, 44.1 kHz. Empty
// when FluidSynth cannot load the font.
std::vector<TStrumTake> SampledTakes(const TSoundFont& font, std::uint32_t seed);

// Takes of synthetic stiff strings at 48 and 96 kHz, the same tunings and
// references.
std::vector<TStrumTake> StiffTakes(std::uint32_t seed);

}  // namespace tavro::bench
