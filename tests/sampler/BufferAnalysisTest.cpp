#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "sampler/BufferAnalysis.h"

namespace {

struct ToneCase {
  const char* name;
  double frequency;
  double amplitude;
  std::uint32_t level;
  std::int32_t peakBin;  // -1: not checked
  bool loud;
};

std::array<std::uint8_t, 2048> Tone(double f, double a) {
  std::array<std::uint8_t, 2048> s{};
  for (int n = 0; n < 2048; ++n) {
    const long double v = 128.0L + a * std::cos(2.0L * std::numbers::pi_v<long double> * f * n / 11025.0L);
    s[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(tavro::RoundHalfEven(v));
  }
  return s;
}

class ToneTable : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneTable, LevelPeakAndVerdict) {
  const ToneCase& c = GetParam();
  TFastFourier fft;
  fft.SetSpectrumSize(2048);
  fft.SetWeightingWindow(fwBlackman);
  const auto samples = Tone(c.frequency, c.amplitude);
  const tavro::TAnalysis a = tavro::AnalyseSamples(samples, fft);
  EXPECT_EQ(a.Level, c.level);
  if (c.peakBin >= 0) EXPECT_EQ(a.PeakBin, c.peakBin);
  EXPECT_EQ(a.Loud, c.loud) << "first magnitude " << a.FirstMagnitude;
}

INSTANTIATE_TEST_SUITE_P(
    Tones, ToneTable,
    ::testing::Values(ToneCase{"bin40_a1", 215.33203125, 1, 1, -1, false},
                      ToneCase{"bin40_a2", 215.33203125, 2, 1, 39, true},
                      ToneCase{"bin40_a100", 215.33203125, 100, 64, 39, true},
                      ToneCase{"a440", 440.0, 40, 25, 81, true},
                      ToneCase{"a110", 110.0, 50, 32, 19, true},
                      ToneCase{"lowE", 82.40689, 60, 38, 14, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
