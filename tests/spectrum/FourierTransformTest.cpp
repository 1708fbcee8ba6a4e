// The transform itself: TFastFourier against the definition of the discrete
// Fourier transform, the sign of its exponent, and the signals whose spectra
// are known exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "spectrum/Fourier.h"
#include "tests/spectrum/FourierReference.h"

namespace {

using fourier_test::BruteForceDft;
using fourier_test::Complex;
using fourier_test::Load;
using fourier_test::Norm;
using fourier_test::Points;
using fourier_test::RandomPoints;

// Tolerance against the long double DFT: every output point within
// 1e-13 * ||z|| of the exact value. By Parseval ||z|| is the RMS of the
// outputs, so this is a relative error of 1e-13 (about 450 machine epsilons);
// the radix-2 round-off grows like eps * log2 N and the twiddle recurrence adds
// a little per step, which measured stays below 5e-15 up to N = 32768.
constexpr long double kRelativeTolerance = 1e-13L;

void ExpectMatches(const std::vector<Complex>& got, const std::vector<Complex>& want, long double scale) {
  ASSERT_EQ(got.size(), want.size());
  const long double tolerance = kRelativeTolerance * scale;
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_LE(std::abs(got[k] - want[k]), tolerance)
        << "point " << (k + 1) << ": got " << static_cast<double>(got[k].real()) << " + "
        << static_cast<double>(got[k].imag()) << "i, want " << static_cast<double>(want[k].real()) << " + "
        << static_cast<double>(want[k].imag()) << "i";
  }
}

class AgainstDft : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(AgainstDft, RandomComplexInput_matchesBruteForceDft) {
  const std::int32_t n = GetParam();
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    const auto z = RandomPoints(n, seed * 7919u + static_cast<std::uint64_t>(n));
    TFastFourier fft;
    fft.SetSpectrumSize(n);
    Load(fft, z);
    fft.Transform();
    ExpectMatches(Points(fft), BruteForceDft(z), Norm(z));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AgainstDft, ::testing::Values(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096),
                         [](const ::testing::TestParamInfo<std::int32_t>& size) {
                           return "N" + std::to_string(size.param);
                         });

// The exponent is positive: a unit impulse at point 2 (n = 1) turns into
// e^(+2*pi*i*k/N) at point k + 1, whose imaginary part is +sin, not -sin.
TEST(FourierSign, ImpulseAtSecondPoint_givesPositiveExponent) {
  constexpr std::int32_t n = 16;
  TFastFourier fft;
  fft.SetSpectrumSize(n);
  fft.SetReal(2, 1.0);
  fft.Transform();
  for (std::int32_t k = 0; k < n; ++k) {
    const double angle = 2.0 * std::numbers::pi * k / n;
    EXPECT_NEAR(fft.RealAt(k + 1), std::cos(angle), 1e-15) << "point " << k + 1;
    EXPECT_NEAR(fft.ImagAt(k + 1), std::sin(angle), 1e-15) << "point " << k + 1;
  }
}

// e^(-2*pi*i*n/N) is the frequency that the positive exponent brings to
// point 2; a transform with the negative exponent would put it at point N.
TEST(FourierSign, NegativeFrequencyInput_landsInSecondPoint) {
  constexpr std::int32_t n = 64;
  TFastFourier fft;
  fft.SetSpectrumSize(n);
  for (std::int32_t k = 0; k < n; ++k) {
    const double angle = 2.0 * std::numbers::pi * k / n;
    fft.SetReal(k + 1, std::cos(angle));
    fft.SetImag(k + 1, -std::sin(angle));
  }
  fft.Transform();
  EXPECT_NEAR(fft.RealAt(2), n, 1e-12);
  EXPECT_NEAR(fft.ImagAt(2), 0.0, 1e-12);
  EXPECT_NEAR(std::hypot(fft.RealAt(n), fft.ImagAt(n)), 0.0, 1e-12);
}

// Real signals with an exactly known magnitude spectrum under fwRectangle.
enum class Signal { Impulse, Constant, CosineAtIndex6 };

struct KnownSpectrum {
  const char* name;
  Signal signal;
  std::int32_t n;
};

double SignalAt(Signal s, std::int32_t k, std::int32_t n) {
  switch (s) {
    case Signal::Impulse:
      return k == 1 ? 1.0 : 0.0;
    case Signal::Constant:
      return 1.0;
    case Signal::CosineAtIndex6:
      return std::cos(2.0 * std::numbers::pi * 5.0 * (k - 1) / n);
  }
  return 0.0;
}

// Magnitude expected at index i (1..N/2).
double ExpectedMagnitude(Signal s, std::int32_t i, std::int32_t n) {
  switch (s) {
    case Signal::Impulse:
      return 1.0;
    case Signal::Constant:
      return i == 1 ? n : 0.0;
    case Signal::CosineAtIndex6:
      return i == 6 ? n / 2.0 : 0.0;
  }
  return 0.0;
}

class KnownSpectra : public ::testing::TestWithParam<KnownSpectrum> {};

TEST_P(KnownSpectra, Rectangle_givesExactLines) {
  const KnownSpectrum& c = GetParam();
  TFastFourier fft;
  fft.SetSpectrumSize(c.n);
  for (std::int32_t k = 1; k <= c.n; ++k) fft.SetReal(k, SignalAt(c.signal, k, c.n));
  fft.Transform();
  const double tolerance = 1e-13 * c.n;
  for (std::int32_t i = 1; i <= c.n / 2; ++i)
    EXPECT_NEAR(fft.SpectrumAt(i), ExpectedMagnitude(c.signal, i, c.n), tolerance) << "index " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, KnownSpectra,
    ::testing::Values(KnownSpectrum{"impulse_N2", Signal::Impulse, 2}, KnownSpectrum{"impulse_N64", Signal::Impulse, 64},
                      KnownSpectrum{"impulse_N2048", Signal::Impulse, 2048},
                      KnownSpectrum{"impulse_N32768", Signal::Impulse, 32768},
                      KnownSpectrum{"constant_N2", Signal::Constant, 2},
                      KnownSpectrum{"constant_N256", Signal::Constant, 256},
                      KnownSpectrum{"constant_N32768", Signal::Constant, 32768},
                      KnownSpectrum{"cos6_N16", Signal::CosineAtIndex6, 16},
                      KnownSpectrum{"cos6_N128", Signal::CosineAtIndex6, 128},
                      KnownSpectrum{"cos6_N2048", Signal::CosineAtIndex6, 2048},
                      KnownSpectrum{"cos6_N32768", Signal::CosineAtIndex6, 32768}),
    [](const ::testing::TestParamInfo<KnownSpectrum>& c) { return std::string(c.param.name); });

// A tone that completes m whole periods in the block, under fwBlackman: the
// window's three cosine terms turn the one line into five, with the heights
// a0, a1/2 and a2/2 of the window coefficients times A*N/2.
struct BlackmanTone {
  std::int32_t n;
  std::int32_t m;  // 3 <= m <= N/2 - 3
  double amplitude;
};

class BlackmanLine : public ::testing::TestWithParam<BlackmanTone> {};

TEST_P(BlackmanLine, WholePeriodTone_givesFiveLineShape) {
  const BlackmanTone& c = GetParam();
  TFastFourier fft;
  fft.SetSpectrumSize(c.n);
  fft.SetWeightingWindow(fwBlackman);
  for (std::int32_t k = 1; k <= c.n; ++k)
    fft.SetReal(k, c.amplitude * std::cos(2.0 * std::numbers::pi * c.m * (k - 1) / c.n));
  fft.Transform();
  const double unit = c.amplitude * c.n / 2.0;
  const double tolerance = 1e-12 * unit;
  for (std::int32_t i = 1; i <= c.n / 2; ++i) {
    double expected = 0.0;
    const std::int32_t offset = i - (c.m + 1);
    if (offset == 0) expected = 0.42659 * unit;
    if (offset == -1 || offset == 1) expected = 0.24828 * unit;
    if (offset == -2 || offset == 2) expected = 0.038424 * unit;
    EXPECT_NEAR(fft.SpectrumAt(i), expected, tolerance) << "index " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Tones, BlackmanLine,
                         ::testing::Values(BlackmanTone{2048, 40, 1.0}, BlackmanTone{2048, 3, 2.5},
                                           BlackmanTone{2048, 1021, 100.0}, BlackmanTone{16, 5, 1.0},
                                           BlackmanTone{64, 17, 3.0}));

// The figure the pitch pick relies on: a unit tone at N = 2048 peaks at 436.83.
TEST(BlackmanLine, UnitToneAt2048_peaksAt436_83) {
  TFastFourier fft;
  fft.SetSpectrumSize(2048);
  fft.SetWeightingWindow(fwBlackman);
  for (std::int32_t k = 1; k <= 2048; ++k) fft.SetReal(k, std::cos(2.0 * std::numbers::pi * 40 * (k - 1) / 2048));
  fft.Transform();
  EXPECT_NEAR(fft.SpectrumAt(41), 436.83, 0.005);
}

// With N = 1 the transform is the identity, and no magnitude can be read.
TEST(FourierSinglePoint, Transform_leavesPointAndReadsNothing) {
  TFastFourier fft;
  fft.SetSpectrumSize(1);
  fft.SetReal(1, 3.5);
  fft.SetImag(1, -2.25);
  fft.Transform();
  EXPECT_EQ(fft.RealAt(1), 3.5);
  EXPECT_EQ(fft.ImagAt(1), -2.25);
  EXPECT_EQ(fft.SpectrumAt(1), 0.0);
}

// Transforming twice with the positive exponent gives N times the input,
// reversed in index: point k holds N * z at point (N - (k - 1)) mod N + 1.
TEST(FourierTwice, Rectangle_givesNTimesReversedInput) {
  constexpr std::int32_t n = 512;
  const auto z = RandomPoints(n, 99);
  TFastFourier fft;
  fft.SetSpectrumSize(n);
  Load(fft, z);
  fft.Transform();
  fft.Transform();
  std::vector<Complex> want(n);
  for (std::int32_t k = 0; k < n; ++k) want[static_cast<std::size_t>(k)] = static_cast<long double>(n) * z[static_cast<std::size_t>((n - k) % n)];
  ExpectMatches(Points(fft), want, n * Norm(z));
}

// The second Transform weights the first one's spectrum again and transforms
// that; the window is applied on every call.
TEST(FourierTwice, Blackman_weightsAndTransformsTheSpectrum) {
  constexpr std::int32_t n = 256;
  const auto z = RandomPoints(n, 7);
  TFastFourier fft;
  fft.SetSpectrumSize(n);
  fft.SetWeightingWindow(fwBlackman);
  Load(fft, z);
  fft.Transform();
  fft.Transform();
  auto weighted = z;
  auto blackman = [](std::int32_t k, std::int32_t size) {
    const long double x = 2.0L * std::numbers::pi_v<long double> * (k - size / 2.0L) / size;
    return 0.42659L + 0.49656L * std::cos(x) + 0.076848L * std::cos(2.0L * x);
  };
  for (std::int32_t k = 1; k <= n; ++k) weighted[static_cast<std::size_t>(k - 1)] *= blackman(k, n);
  auto once = BruteForceDft(weighted);
  for (std::int32_t k = 1; k <= n; ++k) once[static_cast<std::size_t>(k - 1)] *= blackman(k, n);
  ExpectMatches(Points(fft), BruteForceDft(once), n * Norm(z));
}

}  // namespace
