#pragma once
// The steady tones of the cents benchmarks: every note from E2 to E6 at
// random detunings within +-45 cents, each tone 0.6 s of one wave (the
// waves of kSteadyToneWaves: band-limited, naive and a stiff string; see
// tests/tuner/ToneWaves.h) at peak amplitude 0.5 and a random starting
// phase. The generator has a fixed seed, so a seed always gives the same
// tones. Also the sines above the estimator's range. Used by
// bench_pitch_cents and bench_pitch_cents_cli.
#include <cstdint>
#include <vector>

#include "tests/tuner/ToneWaves.h"

namespace tavro::bench {

// Seconds of each tone.
inline constexpr double kSteadyToneSeconds = 0.6;

// The waves measured, in the order of the tables.
inline constexpr tavro::testing::TWave kSteadyToneWaves[] = {
    tavro::testing::TWave::Sine,          tavro::testing::TWave::Square,     tavro::testing::TWave::Sawtooth,
    tavro::testing::TWave::Pulse,         tavro::testing::TWave::NaiveSquare, tavro::testing::TWave::NaiveSawtooth,
    tavro::testing::TWave::NaivePulse,    tavro::testing::TWave::StiffString};

// The frequencies of the out-of-range sweep, Hz: 1.7 to 8 kHz, 1/48 octave apart.
std::vector<double> AboveRangeSweepHz();

struct TSteadyTone {
  double Hz = 0.0;              // the tone's true frequency
  std::vector<float> Samples;  // at the rate asked for, -0.5 .. 0.5
};

// Two detunings of each note, note by note upwards, for reference pitch
// a4Hz (A4), at rate samples a second.
std::vector<TSteadyTone> SteadyTones(tavro::testing::TWave wave, double a4Hz, double rate, std::uint32_t seed);

}  // namespace tavro::bench
