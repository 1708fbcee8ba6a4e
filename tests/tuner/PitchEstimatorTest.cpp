#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/tuner/ToneWaves.h"
#include "tuner/NoteNames.h"
#include "tuner/PitchEstimator.h"

namespace tavro {
namespace {

using testing::TWave;

std::vector<TPitchFrame> Estimate(const std::vector<float>& samples, double rate) {
  TPitchEstimator estimator(rate);
  std::vector<TPitchFrame> frames;
  estimator.Feed(samples, frames);
  return frames;
}

// 8-bit capture: 128 + 127 x rounded, back to -1..1 in steps of 1/128.
std::vector<float> EightBit(std::vector<float> samples) {
  for (float& x : samples) x = std::clamp(std::round(x * 127.0f), -128.0f, 127.0f) / 128.0f;
  return samples;
}

TEST(PitchEstimator, SteadyTonesReadTheirNoteAndCents) {
  const struct {
    double Rate;
    TWave Wave;
    const char* Note;
    double Cents, A4, Tolerance;
    bool EightBits;
  } cases[] = {
      {44100, TWave::Sine, "A4", 0.0, 440.0, 0.5, false},
      {48000, TWave::Sawtooth, "E2", -37.0, 442.0, 0.5, false},
      {44100, TWave::Square, "E6", 45.0, 415.0, 0.5, false},
      {48000, TWave::Sawtooth, "C#6", -12.5, 440.0, 0.5, false},
      {96000, TWave::Square, "G3", 21.0, 440.0, 0.5, false},
      {48000, TWave::Sine, "B0", 10.0, 440.0, 1.0, false},
      {48000, TWave::Sawtooth, "E1", -44.0, 440.0, 1.0, false},
      {8000, TWave::Sine, "A2", -5.0, 440.0, 1.0, false},
      {8000, TWave::Sawtooth, "G6", 3.0, 440.0, 1.0, false},
      {11025, TWave::Sawtooth, "D3", 8.0, 440.0, 2.0, true},
      {11025, TWave::Square, "B5", -20.0, 440.0, 2.0, true},
  };
  for (const auto& c : cases) {
    const int note = NoteFromName(c.Note);
    const double hz = NoteHz(note, c.A4) * std::exp2(c.Cents / 1200.0);
    std::vector<float> tone = testing::WaveTone(c.Wave, hz, c.Rate, 1.0, 0.6, 0.7);
    if (c.EightBits) tone = EightBit(tone);
    const std::string label = std::string(testing::WaveName(c.Wave)) + " " + c.Note + " " +
                              std::to_string(c.Cents) + " cents at " + std::to_string(c.Rate) + " Hz, A4 " +
                              std::to_string(c.A4);
    int checked = 0;
    for (const TPitchFrame& frame : Estimate(tone, c.Rate)) {
      if (frame.CentreSeconds < 0.1 || frame.CentreSeconds > 0.9) continue;
      ++checked;
      EXPECT_TRUE(frame.Hz) << label << " at " << frame.CentreSeconds << " s";
      if (!frame.Hz) continue;
      const TNoteReading reading = ReadNote(*frame.Hz, c.A4);
      EXPECT_EQ(NoteName(reading.Note), c.Note) << label;
      EXPECT_NEAR(reading.Cents, c.Cents, c.Tolerance) << label << " at " << frame.CentreSeconds << " s";
      EXPECT_GT(frame.Clarity, 0.9) << label;
    }
    EXPECT_GT(checked, 20) << label;
  }
}

TEST(PitchEstimator, PartialsThatAreNotMultiplesLeaveTheCentsAlone) {
  // Naive oscillators fold every harmonic above the Nyquist frequency back
  // as lines that are not harmonics of the note; a stiff string's upper
  // partials run sharp (its pitch is its first partial's). Per tone: the
  // median error at most 0.5 cents, every frame within 2.
  const struct {
    double Rate;
    TWave Wave;
    const char* Note;
    double Cents, A4;
  } cases[] = {
      {44100, TWave::NaiveSawtooth, "E6", 17.0, 440.0}, {48000, TWave::NaiveSawtooth, "A5", -31.0, 442.0},
      {44100, TWave::NaiveSquare, "C#6", 8.0, 415.0},   {48000, TWave::NaiveSquare, "G4", 40.0, 440.0},
      {44100, TWave::NaivePulse, "D6", -22.0, 440.0},   {48000, TWave::NaivePulse, "E2", 5.0, 440.0},
      {44100, TWave::StiffString, "E2", -12.0, 440.0},  {48000, TWave::StiffString, "B3", 30.0, 442.0},
      {44100, TWave::StiffString, "E6", -44.0, 415.0},
  };
  for (const auto& c : cases) {
    const double hz = NoteHz(NoteFromName(c.Note), c.A4) * std::exp2(c.Cents / 1200.0);
    const std::string label = std::string(testing::WaveName(c.Wave)) + " " + c.Note + " " +
                              std::to_string(c.Cents) + " cents at " + std::to_string(c.Rate) + " Hz";
    std::vector<double> errors;
    for (const TPitchFrame& frame : Estimate(testing::WaveTone(c.Wave, hz, c.Rate, 0.6, 0.5, 1.1), c.Rate)) {
      if (frame.CentreSeconds < 0.1) continue;
      ASSERT_TRUE(frame.Hz) << label << " at " << frame.CentreSeconds << " s";
      errors.push_back(std::abs(CentsBetween(*frame.Hz, hz)));
    }
    ASSERT_GT(errors.size(), 20u) << label;
    std::sort(errors.begin(), errors.end());
    EXPECT_LE(errors[errors.size() / 2], 0.5) << label;
    EXPECT_LE(errors.back(), 2.0) << label;
  }
}

TEST(PitchEstimator, TonesAboveTheRangeHaveNoPitch_neverASubharmonic) {
  // Sines from just above the range to 8 kHz, and across the decimator's
  // transition band (about 3.6 to 5.3 kHz at 44.1 kHz), at the common rates.
  for (const double rate : {11025.0, 44100.0, 48000.0})
    for (const double hz : {1900.0, 2400.0, 3300.0, 4283.7, 4500.0, 4808.3, 5200.0, 6000.0, 8000.0}) {
      if (hz >= 0.48 * rate) continue;
      for (const TPitchFrame& frame : Estimate(testing::WaveTone(TWave::Sine, hz, rate, 0.4, 0.5, 0.3), rate))
        EXPECT_FALSE(frame.Hz) << hz << " Hz at " << rate << " Hz reads " << frame.Hz.value_or(0.0) << " Hz at "
                               << frame.CentreSeconds << " s";
    }
}

// White noise through a one-pole low-pass at cutoffHz (0: white), peak amplitude.
std::vector<float> Noise(double rate, double amplitude, double cutoffHz, std::uint32_t seed) {
  std::vector<float> noise = testing::WhiteNoise(rate, 1.0, 1.0, seed);
  if (cutoffHz > 0.0) {
    const double pole = std::exp(-2.0 * 3.141592653589793 * cutoffHz / rate);
    double y = 0.0;
    for (float& x : noise) {
      y = pole * y + (1.0 - pole) * x;
      x = static_cast<float>(y);
    }
  }
  float peak = 0.0f;
  for (const float x : noise) peak = std::max(peak, std::abs(x));
  for (float& x : noise) x = static_cast<float>(x / peak * amplitude);
  return noise;
}

TEST(PitchEstimator, SilenceAndNoiseHaveNoPitch) {
  for (const double rate : {8000.0, 11025.0, 44100.0, 48000.0, 96000.0}) {
    for (const TPitchFrame& frame : Estimate(std::vector<float>(static_cast<std::size_t>(rate), 0.0f), rate))
      EXPECT_FALSE(frame.Hz) << "silence at " << rate << " Hz, " << frame.CentreSeconds << " s";
    // White noise at three levels, and noise whose energy lies low (a hum
    // of rumble, a breath), which a period search sees as slow drifts.
    for (const std::uint32_t seed : {1u, 2u, 3u})
      for (const double amplitude : {0.9, 0.05, 0.0005})
        for (const double cutoff : {0.0, 100.0, 500.0})
          for (const TPitchFrame& frame : Estimate(Noise(rate, amplitude, cutoff, seed), rate))
            EXPECT_FALSE(frame.Hz) << "noise " << amplitude << " below " << cutoff << " Hz at " << rate << " Hz, "
                                   << frame.CentreSeconds << " s: " << frame.Hz.value_or(0.0) << " Hz";
  }
}

TEST(PitchEstimator, WeakFundamentalUnderStrongSecondHarmonicKeepsItsOctave) {
  // Fundamental 26 dB below the second harmonic, a weak third: the lag of
  // half the period is nearly as periodic as the period itself.
  const std::vector<double> harmonics = {0.05, 1.0, 0.15, 0.5, 0.1, 0.25, 0.05, 0.1};
  for (const double rate : {11025.0, 44100.0, 48000.0})
    for (const char* note : {"B0", "E1", "E2", "A2", "D3", "G3", "E4"}) {
      const std::vector<float> tone = testing::HarmonicTone(harmonics, NoteHz(NoteFromName(note)), rate, 0.6, 0.3);
      int checked = 0;
      for (const TPitchFrame& frame : Estimate(tone, rate)) {
        if (frame.CentreSeconds < 0.1 || frame.CentreSeconds > 0.5) continue;
        ++checked;
        EXPECT_TRUE(frame.Hz) << note << " at " << rate << " Hz";
        if (!frame.Hz) continue;
        EXPECT_EQ(NoteName(NearestNote(*frame.Hz)), note) << "at " << rate << " Hz, " << *frame.Hz << " Hz";
      }
      EXPECT_GT(checked, 10);
    }
}

TEST(PitchEstimator, AliasedSawtoothAtALowRateKeepsItsNote) {
  // A sawtooth computed sample by sample with no band limit: every harmonic
  // above the Nyquist frequency folds back, mostly near it, as partials that
  // are not harmonics of the note.
  const double rate = 11025.0;
  for (const char* note : {"E2", "A3", "E4", "B4", "E5", "G5", "A5", "B5", "C6", "C#6"}) {
    const double hz = NoteHz(NoteFromName(note));
    std::vector<float> tone(static_cast<std::size_t>(0.6 * rate));
    for (std::size_t n = 0; n < tone.size(); ++n) {
      const double cycles = static_cast<double>(n) * hz / rate;
      tone[n] = static_cast<float>(0.8 * (cycles - std::floor(cycles)) - 0.4);
    }
    int checked = 0;
    for (const TPitchFrame& frame : Estimate(EightBit(tone), rate)) {
      if (frame.CentreSeconds < 0.1 || frame.CentreSeconds > 0.5) continue;
      ++checked;
      EXPECT_TRUE(frame.Hz) << note << " at " << frame.CentreSeconds << " s";
      if (!frame.Hz) continue;
      EXPECT_EQ(NoteName(NearestNote(*frame.Hz)), note) << *frame.Hz << " Hz at " << frame.CentreSeconds << " s";
    }
    EXPECT_GT(checked, 10) << note;
  }
}

}  // namespace
}  // namespace tavro
