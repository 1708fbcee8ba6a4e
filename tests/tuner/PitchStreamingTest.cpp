/*
 * Checks TPitchEstimator as a stream. The frames Feed emits must not depend on the block size the
 * samples arrive in. They come one per hop, with centre times set by the hop and frame sizes, and
 * Reset restarts time from zero. Analyse reads a single frame given exactly FrameSamples samples.
 * Rates or hops outside the accepted range throw std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "tests/tuner/ToneWaves.h"
#include "tuner/PitchEstimator.h"

namespace tavro {
namespace {

TEST(PitchStreaming, FramesDoNotDependOnTheBlockSize) {
  const double rate = 44100.0;
  const std::vector<float> tone = testing::WaveTone(testing::TWave::Sawtooth, 196.0, rate, 0.5, 0.5);
  std::vector<std::vector<TPitchFrame>> runs;
  // Blocks of 1, 441 and 4096 samples and the whole tone at once; runs[0], fed one sample at a
  // time, is the reference.
  for (const std::size_t block : {std::size_t{1}, std::size_t{441}, std::size_t{4096}, tone.size()}) {
    TPitchEstimator estimator(rate);
    std::vector<TPitchFrame> frames;
    for (std::size_t offset = 0; offset < tone.size(); offset += block)
      estimator.Feed(std::span<const float>(tone).subspan(offset, std::min(block, tone.size() - offset)), frames);
    runs.push_back(frames);
  }
  for (std::size_t r = 1; r < runs.size(); ++r) {
    ASSERT_EQ(runs[r].size(), runs[0].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
      EXPECT_EQ(runs[r][i].CentreSeconds, runs[0][i].CentreSeconds);
      // Hz is compared exactly, so the estimate must be bit-identical across block sizes, not
      // merely close.
      EXPECT_EQ(runs[r][i].Hz, runs[0][i].Hz);
    }
  }
}

TEST(PitchStreaming, FramesComeEveryHopWithTheirCentreTimes) {
  for (const double rate : {8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0}) {
    TPitchEstimator estimator(rate);
    EXPECT_LE(estimator.HopSeconds(), kLongestHopSeconds);
    EXPECT_NEAR(estimator.HopSeconds(), kDefaultHopSeconds, 0.001);
    std::vector<TPitchFrame> frames;
    const std::vector<float> second(static_cast<std::size_t>(rate), 0.0f);
    estimator.Feed(second, frames);
    // Every frame whose samples (and the decimator's look-ahead) have arrived.
    const auto complete = static_cast<std::size_t>((static_cast<double>(second.size()) - static_cast<double>(estimator.FrameSamples())) /
                                                   static_cast<double>(estimator.HopSamples()));
    // The two-frame margin allows for frames held back until the decimator's look-ahead arrives.
    EXPECT_NEAR(static_cast<double>(frames.size()), static_cast<double>(complete), 2.0) << rate;
    // Frame i is centred at (i * hop + frame / 2) / rate, so the first centre lies half a frame
    // in.
    for (std::size_t i = 0; i < frames.size(); ++i)
      EXPECT_DOUBLE_EQ(frames[i].CentreSeconds,
                       (static_cast<double>(i) * static_cast<double>(estimator.HopSamples()) +
                        0.5 * static_cast<double>(estimator.FrameSamples())) / rate);
    // A frame covers two periods of the lowest pitch.
    EXPECT_GE(estimator.FrameSeconds(), 2.0 / kLowestPitchHz);
    EXPECT_LE(estimator.FrameSeconds(), 2.0 / 27.0);
  }
}

TEST(PitchStreaming, ResetStartsTimeAgainAndAnalyseNeedsOneFrame) {
  const double rate = 48000.0;
  TPitchEstimator estimator(rate);
  const std::vector<float> tone = testing::WaveTone(testing::TWave::Sine, 330.0, rate, 0.3, 0.5);
  std::vector<TPitchFrame> first, second;
  estimator.Feed(tone, first);
  // Reset then the same input must give the same frame count and first centre time.
  estimator.Reset();
  estimator.Feed(tone, second);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.size(), second.size());
  EXPECT_EQ(first.front().CentreSeconds, second.front().CentreSeconds);

  // Analyse takes exactly FrameSamples samples; the 100-sample span below is too short and throws.
  const TPitchFrame one = estimator.Analyse(std::span<const float>(tone).first(static_cast<std::size_t>(estimator.FrameSamples())));
  ASSERT_TRUE(one.Hz);
  EXPECT_NEAR(*one.Hz, 330.0, 0.05);
  EXPECT_THROW(estimator.Analyse(std::span<const float>(tone).first(100)), std::invalid_argument);
}

TEST(PitchStreaming, RatesAndHopsOutsideTheRangeAreRefused) {
  // 8000 and 96000 Hz are accepted elsewhere in this file, so these two rates sit just outside
  // that range.
  EXPECT_THROW(TPitchEstimator(7999.0), std::invalid_argument);
  EXPECT_THROW(TPitchEstimator(96001.0), std::invalid_argument);
  // A hop of 0.026 s and a hop of 0 both throw, while 0.025 s is accepted at 8000 Hz.
  EXPECT_THROW(TPitchEstimator(48000.0, 0.026), std::invalid_argument);
  EXPECT_THROW(TPitchEstimator(48000.0, 0.0), std::invalid_argument);
  EXPECT_NO_THROW(TPitchEstimator(8000.0, 0.025));
}

}  // namespace
}  // namespace tavro
