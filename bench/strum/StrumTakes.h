#pragma once
// The strums the strum benchmark scores, made at run time (nothing stored
// or downloaded):
//  - sampled: each string rendered alone with FluidSynth from a General
//    MIDI sound font (its own MIDI channel, a pitch bend for its
//    detuning), measured alone as the truth (the tuner's estimator, the
//    median over its first 1.5 s of ringing), then mixed into strums;
//  - stiff: synthetic stiff strings (synth/StiffStrings), each measured
//    alone the same way (a stiff string's tuner reading lies a little above
//    its fundamental).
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
  double TruthHz = 0.0;   // measured alone; 0 when played but not measurable (then left out of the cents)
};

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
