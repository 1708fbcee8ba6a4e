// The analysis of one buffer: level, the three-place peak pick and the
// verdict, on generated buffers whose results are known in advance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#include "sampler/BufferAnalysis.h"

namespace {

using Buffer = std::array<std::uint8_t, tavro::kSamplesPerBuffer>;

// s_n = Round(128 + A*cos(2*pi*f*n/11025)), as a microphone tone arrives.
Buffer Tone(double f, double a) {
  Buffer s{};
  for (std::size_t n = 0; n < s.size(); ++n) {
    const long double v = 128.0L + a * std::cos(2.0L * std::numbers::pi_v<long double> * f * static_cast<long double>(n) / 11025.0L);
    s[n] = static_cast<std::uint8_t>(tavro::RoundHalfEven(v));
  }
  return s;
}

Buffer Constant(std::uint8_t value) {
  Buffer s{};
  s.fill(value);
  return s;
}

Buffer Alternating() {
  Buffer s{};
  for (std::size_t n = 0; n < s.size(); ++n) s[n] = (n % 2 == 0) ? 0 : 255;
  return s;
}

// A buffer whose deviations from 128 add up to exactly `sum` (0..262144):
// every sample sits q below 128, the first r samples one further.
Buffer WithDeviationSum(std::int32_t sum) {
  const std::int32_t q = sum / tavro::kSamplesPerBuffer;
  const std::int32_t r = sum % tavro::kSamplesPerBuffer;
  Buffer s{};
  for (std::int32_t n = 0; n < tavro::kSamplesPerBuffer; ++n)
    s[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(128 - q - (n < r ? 1 : 0));
  return s;
}

std::int64_t DeviationSum(const Buffer& s) {
  std::int64_t sum = 0;
  for (const std::uint8_t v : s) sum += std::abs(static_cast<int>(v) - 128);
  return sum;
}

// The three strongest scanned bins in rank order, found independently of the
// analysis: a stable sort by magnitude keeps the lower bin first among equals.
std::array<std::int32_t, 3> StrongestBins(const TFastFourier& fft) {
  std::array<std::int32_t, tavro::kLastScannedPoint - tavro::kFirstScannedPoint + 1> points{};
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = tavro::kFirstScannedPoint + static_cast<std::int32_t>(i);
  std::stable_sort(points.begin(), points.end(),
                   [&fft](std::int32_t a, std::int32_t b) { return fft.SpectrumAt(a) > fft.SpectrumAt(b); });
  return {points[0] - 1, points[1] - 1, points[2] - 1};
}

// FFT1 as the control form sets it up: 2048 points, the Blackman window.
void Prepare(TFastFourier& fft, TFastFourierWgtWin window = fwBlackman) {
  fft.SetSpectrumSize(tavro::kSamplesPerBuffer);
  fft.SetWeightingWindow(window);
}

constexpr std::int32_t kAny = -1;
constexpr std::array<std::int32_t, 3> kAnyBins{kAny, kAny, kAny};
constexpr double kNoBound = std::numeric_limits<double>::infinity();

struct BufferCase {
  const char* name;
  Buffer (*make)();
  std::int64_t deviationSum;              // kAny: not checked
  std::uint32_t level;
  std::int32_t peakBin;                   // kAny: carries no meaning here
  bool loud;
  std::array<std::int32_t, 3> strongest;  // expected bins by rank, or kAnyBins
  double firstMin;                        // bounds on the strongest magnitude
  double firstMax;
};

class BufferTable : public ::testing::TestWithParam<BufferCase> {};

TEST_P(BufferTable, LevelPeakAndVerdict) {
  const BufferCase& c = GetParam();
  const Buffer samples = c.make();
  if (c.deviationSum != kAny) {
    ASSERT_EQ(DeviationSum(samples), c.deviationSum) << "the generated buffer is not the one meant";
  }
  TFastFourier fft;
  Prepare(fft);
  const tavro::TAnalysis a = tavro::AnalyseSamples(samples, fft);
  EXPECT_EQ(a.Level, c.level);
  if (c.peakBin != kAny) {
    EXPECT_EQ(a.PeakBin, c.peakBin);
  }
  EXPECT_EQ(a.Loud, c.loud) << "strongest magnitude " << a.FirstMagnitude;
  EXPECT_GE(a.FirstMagnitude, c.firstMin);
  EXPECT_LE(a.FirstMagnitude, c.firstMax);
  for (std::int32_t i = tavro::kFirstScannedPoint; i <= tavro::kLastScannedPoint; ++i)
    EXPECT_LE(fft.SpectrumAt(i), c.firstMax) << "bin " << i - 1;
  if (c.strongest != kAnyBins) {
    const auto strongest = StrongestBins(fft);
    EXPECT_EQ(strongest, c.strongest);
    EXPECT_EQ(a.FirstMagnitude, fft.SpectrumAt(strongest[0] + 1));
    EXPECT_EQ(a.PeakBin, *std::min_element(strongest.begin(), strongest.end()));
  }
}

constexpr double kBin40 = 215.33203125;  // exactly 40 * 11025 / 2048 Hz

// The half-way sums 1024 + 2048k round to the even neighbour of k + 1/2;
// a sum one away from the half rounds to the nearer integer.
#define DEVIATION_CASE(label, sum, level)                                                            \
  BufferCase {                                                                                       \
    label, [] { return WithDeviationSum(sum); }, sum, level, kAny, false, kAnyBins, 0.0, kNoBound \
  }

INSTANTIATE_TEST_SUITE_P(
    Buffers, BufferTable,
    ::testing::Values(
        BufferCase{"bin40_a1", [] { return Tone(kBin40, 1); }, kAny, 1, 39, false, {40, 39, 41}, 470.0, 490.0},
        BufferCase{"bin40_a2", [] { return Tone(kBin40, 2); }, kAny, 1, 39, true, {40, 39, 41}, 900.0, 912.0},
        BufferCase{"bin40_a100", [] { return Tone(kBin40, 100); }, 130336, 64, 39, true, {40, 39, 41}, 500.0,
                   kNoBound},
        BufferCase{"a440", [] { return Tone(440.0, 40); }, kAny, 25, 81, true, {82, 81, 83}, 500.0, kNoBound},
        BufferCase{"a110", [] { return Tone(110.0, 50); }, kAny, 32, 19, true, kAnyBins, 500.0, kNoBound},
        BufferCase{"lowE", [] { return Tone(82.40689, 60); }, kAny, 38, 14, true, {15, 16, 14}, 500.0, kNoBound},
        // Every input point is 0, so every magnitude is exactly 0.0 and no
        // place is taken: all three keep bin 0.
        BufferCase{"all_zero", [] { return Constant(0); }, 262144, 128, 0, false, kAnyBins, 0.0, 0.0},
        BufferCase{"silence", [] { return Constant(128); }, 0, 0, kAny, false, kAnyBins, 0.0, 1e-6},
        // 127.5 on average, and all energy at 0 Hz and half the sampling rate.
        BufferCase{"alternating_0_255", Alternating, 261120, 128, kAny, false, kAnyBins, 0.0, 1e-6},
        DEVIATION_CASE("half_k0", 1024, 0), DEVIATION_CASE("half_k1", 3072, 2), DEVIATION_CASE("half_k2", 5120, 2),
        DEVIATION_CASE("half_k3", 7168, 4), DEVIATION_CASE("half_k62", 1024 + 2048 * 62, 62),
        DEVIATION_CASE("half_k63", 1024 + 2048 * 63, 64), DEVIATION_CASE("half_k126", 1024 + 2048 * 126, 126),
        DEVIATION_CASE("half_k127", 1024 + 2048 * 127, 128), DEVIATION_CASE("below_half_k0", 1023, 0),
        DEVIATION_CASE("above_half_k0", 1025, 1), DEVIATION_CASE("below_half_k1", 3071, 1),
        DEVIATION_CASE("above_half_k2", 5121, 3), DEVIATION_CASE("whole_k5", 2048 * 5, 5)),
    [](const ::testing::TestParamInfo<BufferCase>& row) { return std::string(row.param.name); });

#undef DEVIATION_CASE

// Equal magnitudes: the pick compares strictly, so among equals the lower bin
// keeps its place. Exact ties come from a unit impulse of height `a` at
// sample 0 on top of 128 under fwRectangle: its spectrum is a at every bin,
// computed without a rounding step. A pattern repeating every 16 or 32
// samples adds strong lines at multiples of bin 128 or 64 only, and leaves
// every other bin at exactly a.
struct TieCase {
  const char* name;
  std::int32_t period;  // 0: no pattern
  double amplitude64;   // cosine at bin 64 (period 32)
  double amplitude128;  // cosine at bin 128 (period 16 or 32)
  std::array<std::int32_t, 3> strongest;
  bool loud;
};

constexpr int kImpulse = 100;

Buffer TieBuffer(const TieCase& c) {
  Buffer s{};
  const long double pi = std::numbers::pi_v<long double>;
  for (std::size_t n = 0; n < s.size(); ++n) {
    const long double j = c.period == 0 ? 0.0L : static_cast<long double>(n % static_cast<std::size_t>(c.period));
    const long double v = 128.0L + c.amplitude64 * std::cos(2.0L * pi * j / 32.0L) +
                          c.amplitude128 * std::cos(2.0L * pi * j / 16.0L);
    s[n] = static_cast<std::uint8_t>(tavro::RoundHalfEven(v));
  }
  s[0] = static_cast<std::uint8_t>(s[0] >= 128 ? s[0] - kImpulse : s[0] + kImpulse);
  return s;
}

class TieTable : public ::testing::TestWithParam<TieCase> {};

TEST_P(TieTable, EqualMagnitudes_keepTheLowerBin) {
  const TieCase& c = GetParam();
  TFastFourier fft;
  Prepare(fft, fwRectangle);
  const tavro::TAnalysis a = tavro::AnalyseSamples(TieBuffer(c), fft);
  const std::int32_t lineSpacing = c.period == 0 ? 1 : tavro::kSamplesPerBuffer / c.period;
  for (std::int32_t i = tavro::kFirstScannedPoint; i <= tavro::kLastScannedPoint; ++i) {
    const std::int32_t bin = i - 1;
    if (c.period == 0 || bin % lineSpacing != 0) {
      ASSERT_EQ(fft.SpectrumAt(i), kImpulse) << "bin " << bin << " is not an exact tie";
    } else if (std::find(c.strongest.begin(), c.strongest.end(), bin) == c.strongest.end()) {
      ASSERT_LT(fft.SpectrumAt(i), kImpulse) << "pattern line at bin " << bin << " is not below the ties";
    }
  }
  EXPECT_EQ(StrongestBins(fft), c.strongest);
  EXPECT_EQ(a.PeakBin, 14);
  EXPECT_EQ(a.Loud, c.loud);
}

// Flat: ties for all three places. One line: ties for second and third after
// the line has passed them. Two lines: a tie for third place.
INSTANTIATE_TEST_SUITE_P(Ties, TieTable,
                         ::testing::Values(TieCase{"flat", 0, 0.0, 0.0, {14, 15, 16}, false},
                                           TieCase{"one_line", 16, 0.0, 50.0, {128, 14, 15}, true},
                                           TieCase{"two_lines", 32, 48.0, 56.0, {128, 64, 14}, true}),
                         [](const ::testing::TestParamInfo<TieCase>& row) { return std::string(row.param.name); });

// The analysis leaves the transformed buffer in fft, and nothing that fft
// held before reaches the result.
TEST(BufferAnalysis, LeavesSpectrumAndForgetsEarlierContent) {
  const Buffer samples = Tone(440.0, 40);
  TFastFourier used;
  Prepare(used);
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> junk(-1000.0, 1000.0);
  for (std::int32_t k = 1; k <= tavro::kSamplesPerBuffer; ++k) {
    used.SetReal(k, junk(rng));
    used.SetImag(k, junk(rng));
  }
  const tavro::TAnalysis a = tavro::AnalyseSamples(samples, used);

  TFastFourier fresh;
  Prepare(fresh);
  for (std::int32_t k = 1; k <= tavro::kSamplesPerBuffer; ++k)
    fresh.SetReal(k, samples[static_cast<std::size_t>(k - 1)]);
  fresh.Transform();
  for (std::int32_t k = 1; k <= tavro::kSamplesPerBuffer; ++k) {
    ASSERT_EQ(used.RealAt(k), fresh.RealAt(k)) << "point " << k;
    ASSERT_EQ(used.ImagAt(k), fresh.ImagAt(k)) << "point " << k;
  }
  EXPECT_EQ(a.PeakBin, 81);
  EXPECT_EQ(a.FirstMagnitude, fresh.SpectrumAt(83));
}

// Round: nearest integer, halves to the even neighbour, decided in extended
// precision (a long double just above a half must not collapse onto it).
struct RoundCase {
  long double x;
  std::int64_t rounded;
};

class RoundTable : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundTable, HalvesGoToEven) { EXPECT_EQ(tavro::RoundHalfEven(GetParam().x), GetParam().rounded); }

INSTANTIATE_TEST_SUITE_P(
    Values, RoundTable,
    ::testing::Values(RoundCase{0.0L, 0}, RoundCase{0.5L, 0}, RoundCase{1.5L, 2}, RoundCase{2.5L, 2},
                      RoundCase{127.5L, 128}, RoundCase{128.5L, 128}, RoundCase{-0.5L, 0}, RoundCase{-1.5L, -2},
                      RoundCase{-2.5L, -2}, RoundCase{0.49L, 0}, RoundCase{0.51L, 1}, RoundCase{-0.51L, -1},
                      RoundCase{std::nextafter(2.5L, 3.0L), 3}, RoundCase{std::nextafter(2.5L, 2.0L), 2},
                      RoundCase{std::nextafter(0.5L, 1.0L), 1}));

}  // namespace
