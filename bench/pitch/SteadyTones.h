#pragma once
// The steady tones of the cents benchmarks: every note from E2 to E6 at
// random detunings within +-45 cents, each tone 0.6 s of one wave (sine,
// square or sawtooth, band-limited) at peak amplitude 0.5 and a random
// starting phase. The generator has a fixed seed, so a seed always gives
// the same tones. Used by bench_pitch_cents and bench_pitch_cents_cli.
#include <cstdint>
#include <vector>

#include "tests/tuner/ToneWaves.h"

namespace tavro::bench {

// Seconds of each tone.
inline constexpr double kSteadyToneSeconds = 0.6;

struct TSteadyTone {
  double Hz = 0.0;              // the tone's true frequency
  std::vector<float> Samples;  // at the rate asked for, -0.5 .. 0.5
};

// Two detunings of each note, note by note upwards, for reference pitch
// a4Hz (A4), at rate samples a second.
std::vector<TSteadyTone> SteadyTones(tavro::testing::TWave wave, double a4Hz, double rate, std::uint32_t seed);

}  // namespace tavro::bench
