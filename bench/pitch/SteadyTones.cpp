/*
 * Builds the detuned steady tones and the above-range sweep. Each tone draws its detune and then
 * its phase from one generator, so the seed and the loop order fix every tone.
 */
#include "bench/pitch/SteadyTones.h"

#include <cmath>
#include <random>

#include "tuner/NoteNames.h"

namespace tavro::bench {

namespace {

constexpr int kDetuningsPerNote = 2;

}  // namespace

std::vector<TSteadyTone> SteadyTones(tavro::testing::TWave wave, double a4Hz, double rate, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> detune(-45.0, 45.0), phase(0.0, 6.283);
  std::vector<TSteadyTone> tones;
  for (int note = tavro::NoteFromName("E2"); note <= tavro::NoteFromName("E6"); ++note)
    for (int i = 0; i < kDetuningsPerNote; ++i) {
      TSteadyTone tone;
      // A detune of +45 cents multiplies the note's frequency by about 1.0263.
      tone.Hz = tavro::NoteHz(note, a4Hz) * std::exp2(detune(generator) / 1200.0);
      tone.Samples = tavro::testing::WaveTone(wave, tone.Hz, rate, kSteadyToneSeconds, 0.5, phase(generator));
      tones.push_back(std::move(tone));
    }
  return tones;
}

std::vector<double> AboveRangeSweepHz() {
  std::vector<double> hz;
  for (int step = 0;; ++step) {
    // Steps 0..107 stay at or below 8 kHz (step 107 is about 7.97 kHz, step 108 about 8.09 kHz),
    // giving 108 frequencies.
    const double f = 1700.0 * std::exp2(step / 48.0);
    if (f > 8000.0) break;
    hz.push_back(f);
  }
  return hz;
}

}  // namespace tavro::bench
