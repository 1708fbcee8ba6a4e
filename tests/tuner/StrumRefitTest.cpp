// The masked refit of each heard string (MeasureStrings): it stands only
// when its first partials, the ones that decide "heard", hold a share of
// the first fit's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/tuner/StrumCases.h"
#include "tuner/NoteNames.h"

namespace tavro {
namespace {

// D2 20 cents flat, its partials as loud as its fundamental, under D3, A2
// and D4 (16 cents sharp): with the other strings' first partials masked,
// the refit through what is left of D2's would read it 23 cents off; what
// it finds among D2's first partials is faint beside the first fit's, so
// the first fit stands.
TEST(StrumRefit, RefitOnlyThroughHighPartialsKeepsTheFirstFit) {
  const TCase c{"DADGAD", 440.0, 44100.0, {-20, 5, -3, 4, -6, 16}, {}, 1e-4, 0.02, 4.0, 0.0};
  const TTuning& tuning = *FindTuning(c.Tuning);
  std::vector<double> truth;
  const std::vector<float> audio = Strum(c, tuning, truth);
  const std::vector<TStrumReading> readings = Analyse(audio, c.Rate, tuning, c.A4, 1920);
  ASSERT_FALSE(readings.empty());
  const TStrumReading& last = readings.back();
  ASSERT_EQ(last.Strings.size(), truth.size());
  for (std::size_t i = 0; i < truth.size(); ++i) {
    ASSERT_TRUE(last.Strings[i].Heard) << "string " << i;
    EXPECT_NEAR(CentsBetween(last.Strings[i].Hz, truth[i]), 0.0, 1.0) << "string " << i;
  }
}

// A sampled D2 67 cents flat in Drop D, its 2nd partial ten times its
// fundamental, under D3 8 cents above that partial (their partials lie a
// few cents off whole multiples, as a sampled guitar's do). The masked
// refit of D2 moves onto D3's partials beside its 4th and 6th and loses
// its fundamental, which the first fit found clear of every other string;
// the tuner reads that fundamental on D2 alone, and so does the analyser.
TEST(StrumRefit, FundamentalTheRefitLosesIsRead) {
  const double rate = 44100.0, a4 = 442.0;
  const TTuning& tuning = *FindTuning("Drop D");
  struct TTone {
    double Start;
    std::vector<double> Hz, Amplitude;
  };
  const TTone d2{0.30,
                 {70.954, 141.843, 213.337, 283.554, 355.146, 426.061, 496.302, 567.835},
                 {0.0041, 0.0422, 0.0103, 0.0042, 0.0014, 0.0019, 0.0017, 0.0020}};
  const TTone others[] = {
      {0.32,
       {106.849, 213.053, 319.518, 426.711, 532.653, 639.411, 746.108, 853.660},
       {0.0022, 0.0063, 0.0039, 0.0035, 0.0009, 0.0007, 0.0005, 0.0005}},
      {0.34,
       {142.545, 285.176, 427.613, 569.796, 711.916, 855.106, 997.667, 1140.621},
       {0.0134, 0.0074, 0.0045, 0.0018, 0.0003, 0.0003, 0.0010, 0.0003}},
      {0.36, {198.709, 398.350, 597.159, 797.230}, {0.0078, 0.0026, 0.0008, 0.0007}},
      {0.38, {239.337, 479.704, 719.131, 960.144}, {0.0062, 0.0019, 0.0005, 0.0005}},
      {0.40, {331.288, 662.362, 993.524, 1324.695}, {0.0006, 0.0012, 0.0026, 0.0018}},
  };
  std::vector<float> audio(static_cast<std::size_t>(3.0 * rate), 0.0f), alone(audio.size(), 0.0f);
  auto add = [&](const TTone& tone, std::vector<float>& into) {
    for (std::size_t j = 0; j < tone.Hz.size(); ++j)
      for (auto i = static_cast<std::size_t>(tone.Start * rate); i < into.size(); ++i) {
        const double t = static_cast<double>(i) / rate - tone.Start;
        into[i] += static_cast<float>(10.0 * tone.Amplitude[j] * std::exp(-t * (0.4 + 0.1 * static_cast<double>(j))) *
                                      std::sin(2.0 * M_PI * tone.Hz[j] * t + static_cast<double>(j)));
      }
  };
  add(d2, audio);
  add(d2, alone);
  for (const TTone& tone : others) add(tone, audio);
  TPitchEstimator estimator(rate, 0.02);
  std::vector<TPitchFrame> frames;
  estimator.Feed(alone, frames);
  std::vector<double> hz;
  for (const TPitchFrame& frame : frames)
    if (frame.Hz && frame.CentreSeconds >= d2.Start + 0.3 && frame.CentreSeconds <= d2.Start + 1.8) hz.push_back(*frame.Hz);
  ASSERT_FALSE(hz.empty());
  std::nth_element(hz.begin(), hz.begin() + static_cast<std::ptrdiff_t>(hz.size() / 2), hz.end());
  const double aloneHz = hz[hz.size() / 2];
  ASSERT_NEAR(CentsBetween(aloneHz, d2.Hz[0]), 0.0, 1.0);  // the tuner reads the fundamental
  const std::vector<TStrumReading> readings = Analyse(audio, rate, tuning, a4, 1920);
  ASSERT_FALSE(readings.empty());
  const TStringReading& low = readings.back().Strings[0];
  ASSERT_TRUE(low.Heard);
  EXPECT_NEAR(CentsBetween(low.Hz, aloneHz), 0.0, 1.0);
}

}  // namespace
}  // namespace tavro
