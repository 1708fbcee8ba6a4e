/*
 * Checks the plucked-string synthesis and the helpers built on it. It measures each string model's
 * pitch to a cent from the phase the fundamental gains between two windows, and checks peak
 * scaling and seed repeatability. It also checks how the pick position shapes the second harmonic,
 * the mapping to unsigned 8-bit samples, and that random takes repeat per seed and stay within
 * their limits. Each test builds its own TPluckSettings and inspects the synthesised samples
 * directly; the tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "synth/PluckTakes.h"
#include "synth/PluckedString.h"

using tavro::TPluckSettings;
using tavro::TStringModel;

namespace {

// The fundamental's frequency from the phase it gains between two windows
// 4096 samples apart, each correlated with the expected frequency under a
// Hann window: the decay changes the magnitude, not the phase.
double MeasuredHz(const std::vector<double>& wave, double expectedHz) {
  // wave must hold at least kApart + kWindow = 6144 samples; std::arg wraps beyond half a cycle,
  // so the measured frequency must lie within kCaptureRate / (2 * 4096) Hz of expectedHz.
  constexpr int kWindow = 2048, kApart = 4096;
  auto correlate = [&](int from) {
    std::complex<double> sum;
    for (int n = 0; n < kWindow; ++n) {
      // Hann weight, zero at both window edges, so the window's start and end add little leakage
      // from other partials.
      const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / kWindow);
      const double t = static_cast<double>(from + n) / tavro::kCaptureRate;
      // The phase reference uses the absolute time from + n, so a tone exactly at expectedHz gives
      // sums of equal phase in both windows.
      sum += w * wave[static_cast<std::size_t>(from + n)] * std::polar(1.0, -2.0 * std::numbers::pi * expectedHz * t);
    }
    return sum;
  };
  // Dividing the later sum by the earlier leaves only their phase difference, in (-pi, pi].
  const double advance = std::arg(correlate(kApart) / correlate(0));
  // An advance of phi radians over kApart samples is a frequency offset of phi * rate / (2 pi *
  // 4096); a quarter cycle (pi / 2) adds rate / 16384 Hz.
  return expectedHz + advance / (2.0 * std::numbers::pi * kApart / tavro::kCaptureRate);
}

struct PitchCase {
  const char* name;
  TStringModel model;
  int note;
  double cents;
};

class PluckedStringPitch : public ::testing::TestWithParam<PitchCase> {};

// The fractional-delay tuning holds the pitch to a cent also for the top
// notes, whose loop is only about ten samples long.
TEST_P(PluckedStringPitch, isRightToACent) {
  const PitchCase& c = GetParam();
  TPluckSettings s;
  s.Note = c.note;
  s.Cents = c.cents;
  s.Model = c.model;
  s.BodyCutoffHz = 0.0;  // keep the fundamental strong enough to measure
  s.DecaySeconds = 4.0;
  s.Seed = 7;
  // 8192 samples cover both of MeasuredHz's windows, which read up to sample 6143.
  const std::vector<double> wave = tavro::PluckedString(s, 0.2, 8192);
  const double hz = tavro::PluckHz(s);
  // Measured over expected as cents: a reading 1% high is 1200 * log2(1.01), about 17.2 cents, far
  // outside the one-cent bound.
  const double cents = 1200.0 * std::log2(MeasuredHz(wave, hz) / hz);
  EXPECT_NEAR(cents, 0.0, 1.0) << "at " << hz << " Hz";
}

// Notes 40 to 85 span E2 to C#6; the last argument names each instance by its name field.
INSTANTIATE_TEST_SUITE_P(
    Notes, PluckedStringPitch,
    ::testing::Values(PitchCase{"additive_E2", TStringModel::Additive, 40, 0.0},
                      PitchCase{"additive_A4_sharp", TStringModel::Additive, 69, 9.0},
                      PitchCase{"ks_E2", TStringModel::KarplusStrong, 40, 0.0},
                      PitchCase{"ks_G3_flat", TStringModel::KarplusStrong, 55, -7.5},
                      PitchCase{"ks_A4", TStringModel::KarplusStrong, 69, 0.0},
                      PitchCase{"ks_C6_sharp", TStringModel::KarplusStrong, 84, 10.0},
                      PitchCase{"ks_CSharp6", TStringModel::KarplusStrong, 85, -10.0}),
    [](const auto& row) { return std::string(row.param.name); });

// Both models: the largest magnitude is exactly 1, the same settings give an identical vector, and
// changing only Seed gives a different one.
TEST(PluckedString, IsScaledToPeakOne_andRepeatsBitForBit) {
  for (const TStringModel model : {TStringModel::Additive, TStringModel::KarplusStrong}) {
    TPluckSettings s;
    s.Model = model;
    s.NoiseLevel = 0.01;
    const std::vector<double> a = tavro::PluckedString(s, 0.3, 4096);
    double peak = 0.0;
    for (const double x : a) peak = std::max(peak, std::fabs(x));
    EXPECT_DOUBLE_EQ(peak, 1.0);
    EXPECT_EQ(a, tavro::PluckedString(s, 0.3, 4096));
    s.Seed = 2;
    EXPECT_NE(a, tavro::PluckedString(s, 0.3, 4096));
  }
}

// A pick at the middle of the string cannot excite the even harmonics; near
// the bridge the second harmonic is about as strong as the fundamental.
TEST(PluckedString, PickPositionShapesTheSecondHarmonic) {
  auto secondOverFirst = [](double pick) {
    TPluckSettings s;
    s.Note = 57;  // A3, 220 Hz
    s.PickPosition = pick;
    s.BodyCutoffHz = 0.0;
    s.Brightness = 1.0;
    const std::vector<double> wave = tavro::PluckedString(s, 0.0, 2048);
    auto magnitude = [&](double hz) {
      std::complex<double> sum;
      for (std::size_t n = 0; n < wave.size(); ++n)
        sum += wave[n] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / 2048.0)) *
               std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(n) / tavro::kCaptureRate);
      return std::abs(sum);
    };
    // Hann-weighted magnitudes at 440 and 220 Hz over the 2048 samples, compared as a ratio so the
    // overall level cancels.
    return magnitude(440.0) / magnitude(220.0);
  };
  EXPECT_LT(secondOverFirst(0.5), 0.01);
  EXPECT_GT(secondOverFirst(0.1), 0.8);
}

TEST(ToCaptureSamples, CentresOn128_roundsHalfToEven_andClamps) {
  // With scale 50 each value maps to 128 + 50 x: 0.5 gives 153, 3.0 would give 278 and clamps to
  // 255, -3.0 would give -22 and clamps to 0.
  const std::vector<std::uint8_t> s = tavro::ToCaptureSamples({0.0, 1.0, -1.0, 0.5, 0.25, 3.0, -3.0}, 50.0);
  EXPECT_EQ(s, (std::vector<std::uint8_t>{128, 178, 78, 153, 140, 255, 0}));  // 12.5 -> 12
}

TEST(PluckTakes, SameSeedSameTake_heldOutSeedsDiffer) {
  const tavro::TPluckTake a = tavro::RandomTake(52, tavro::kTuningSeedBase, 3);
  const tavro::TPluckTake b = tavro::RandomTake(52, tavro::kTuningSeedBase, 3);
  EXPECT_EQ(tavro::TakeBuffers(a), tavro::TakeBuffers(b));
  const tavro::TPluckTake held = tavro::RandomTake(52, tavro::kHeldOutSeedBase, 3);
  EXPECT_NE(held.Settings.Seed, a.Settings.Seed);
  for (int t = 0; t < 50; ++t) {
    // Notes 40 + t % 46 run from 40 to 85, the same span as the pitch cases.
    const tavro::TPluckTake take = tavro::RandomTake(40 + t % 46, tavro::kHeldOutSeedBase, t);
    EXPECT_LE(std::fabs(take.Settings.Cents), 10.0);
    EXPECT_GE(take.StartSeconds, 0.1);
    EXPECT_LE(take.Peak, 110.0);
    EXPECT_EQ(tavro::TakeBuffers(take).size(), std::size_t{tavro::kBuffersPerTake});
  }
}

}  // namespace
