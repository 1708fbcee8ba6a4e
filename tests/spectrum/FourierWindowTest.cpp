// The weighting windows: the weight Transform applies to each point, checked
// through the transform itself (a single weighted point sums exactly into
// point 1) and against the window formulas evaluated in long double.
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

// The weight Transform gives point k: load 1 + 2i at point k alone; point 1 of
// the result is the plain sum of the weighted points (every butterfly on its
// path multiplies by the exact twiddle 1), so it is w + 2w*i exactly.
struct AppliedWeight {
  double re;
  double im;
};

AppliedWeight ApplyAt(TFastFourierWgtWin w, std::int32_t k, std::int32_t n) {
  TFastFourier fft;
  fft.SetSpectrumSize(n);
  fft.SetWeightingWindow(w);
  fft.SetReal(k, 1.0);
  fft.SetImag(k, 2.0);
  fft.Transform();
  return {fft.RealAt(1), fft.ImagAt(1)};
}

struct Reference {
  const char* name;
  TFastFourierWgtWin window;
  std::int32_t n;
  std::int32_t k;
  double weight;
  double tolerance;  // the reference is given to this many places
};

class WindowReference : public ::testing::TestWithParam<Reference> {};

TEST_P(WindowReference, AppliedWeight_matchesReferenceValue) {
  const Reference& c = GetParam();
  const AppliedWeight applied = ApplyAt(c.window, c.k, c.n);
  EXPECT_NEAR(applied.re, c.weight, c.tolerance);
  EXPECT_EQ(applied.im, 2.0 * applied.re) << "the imaginary part carries the same weight";
  // The benchmark's FFTW peer takes its weights from WindowWeight.
  EXPECT_EQ(TFastFourier::WindowWeight(c.window, c.k, c.n), applied.re);
}

// Values at N = 2048 and the triangle at N = 8. The Blackman, Hamming and
// triangle values are exact sums of the window coefficients; the Gauss values
// are exp(-4.5) and exp(-18 * 1023^2 / 2048^2), given to six places.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowReference,
    ::testing::Values(Reference{"blackman_centre", fwBlackman, 2048, 1024, 0.999998, 1e-12},
                      Reference{"blackman_last", fwBlackman, 2048, 2048, 0.006878, 1e-12},
                      Reference{"hamming_centre", fwHamming, 2048, 1024, 1.0, 1e-12},
                      Reference{"hamming_last", fwHamming, 2048, 2048, 0.086956522, 1e-12},
                      Reference{"gauss_centre", fwGauss, 2048, 1024, 1.0, 0.0},
                      Reference{"gauss_last", fwGauss, 2048, 2048, 0.011109, 5e-7},
                      Reference{"gauss_first", fwGauss, 2048, 1, 0.011207, 5e-7},
                      Reference{"cos2_centre", fwCos2, 2048, 1024, 1.0, 0.0},
                      Reference{"cos2_last", fwCos2, 2048, 2048, 0.0, 1e-16},
                      Reference{"rectangle_first", fwRectangle, 2048, 1, 1.0, 0.0},
                      Reference{"rectangle_last", fwRectangle, 2048, 2048, 1.0, 0.0},
                      Reference{"triangle8_1", fwTriangle, 8, 1, 0.25, 0.0},
                      Reference{"triangle8_2", fwTriangle, 8, 2, 0.5, 0.0},
                      Reference{"triangle8_3", fwTriangle, 8, 3, 0.75, 0.0},
                      Reference{"triangle8_4", fwTriangle, 8, 4, 1.0, 0.0},
                      Reference{"triangle8_5", fwTriangle, 8, 5, 1.0, 0.0},
                      Reference{"triangle8_6", fwTriangle, 8, 6, 0.75, 0.0},
                      Reference{"triangle8_7", fwTriangle, 8, 7, 0.5, 0.0},
                      Reference{"triangle8_8", fwTriangle, 8, 8, 0.25, 0.0},
                      Reference{"triangle2_1", fwTriangle, 2, 1, 1.0, 0.0},
                      Reference{"triangle2_2", fwTriangle, 2, 2, 1.0, 0.0},
                      Reference{"triangle1", fwTriangle, 1, 1, 1.0, 0.0}),
    [](const ::testing::TestParamInfo<Reference>& c) { return std::string(c.param.name); });

// Every window at every point: Transform of random data equals the DFT of the
// data weighted by the window formula, evaluated here in long double.
long double FormulaWeight(TFastFourierWgtWin w, std::int32_t k, std::int32_t n) {
  const long double pi = std::numbers::pi_v<long double>;
  const long double x = static_cast<long double>(k) - static_cast<long double>(n) / 2.0L;
  const long double nn = n;
  switch (w) {
    case fwRectangle:
      return 1.0L;
    case fwTriangle: {
      const std::int32_t j = k <= n / 2 ? k : n + 1 - k;  // point k and N + 1 - k share 2j/N
      return n == 1 ? 1.0L : 2.0L * j / nn;
    }
    case fwCos2:
      return std::cos(pi * x / nn) * std::cos(pi * x / nn);
    case fwGauss:
      return std::exp(-18.0L * x * x / (nn * nn));
    case fwHamming:
      return 0.543478261L + 0.456521739L * std::cos(2.0L * pi * x / nn);
    case fwBlackman:
      return 0.42659L + 0.49656L * std::cos(2.0L * pi * x / nn) + 0.076848L * std::cos(4.0L * pi * x / nn);
  }
  return 1.0L;
}

struct WindowAtSize {
  TFastFourierWgtWin window;
  std::int32_t n;
};

class WindowedTransform : public ::testing::TestWithParam<WindowAtSize> {};

TEST_P(WindowedTransform, RandomInput_matchesDftOfWeightedInput) {
  const auto [window, n] = GetParam();
  const auto z = RandomPoints(n, 4242u + static_cast<std::uint64_t>(window));
  TFastFourier fft;
  fft.SetSpectrumSize(n);
  fft.SetWeightingWindow(window);
  Load(fft, z);
  fft.Transform();
  auto weighted = z;
  for (std::int32_t k = 1; k <= n; ++k) weighted[static_cast<std::size_t>(k - 1)] *= FormulaWeight(window, k, n);
  const auto want = BruteForceDft(weighted);
  const auto got = Points(fft);
  const long double tolerance = 1e-13L * Norm(z);  // as in the transform tests
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_LE(std::abs(got[k] - want[k]), tolerance) << "point " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowedTransform,
    ::testing::Values(WindowAtSize{fwTriangle, 8}, WindowAtSize{fwTriangle, 256}, WindowAtSize{fwCos2, 8},
                      WindowAtSize{fwCos2, 256}, WindowAtSize{fwGauss, 8}, WindowAtSize{fwGauss, 256},
                      WindowAtSize{fwHamming, 8}, WindowAtSize{fwHamming, 256}, WindowAtSize{fwBlackman, 8},
                      WindowAtSize{fwBlackman, 256}, WindowAtSize{fwBlackman, 2048}),
    [](const ::testing::TestParamInfo<WindowAtSize>& c) {
      return "window" + std::to_string(static_cast<int>(c.param.window)) + "_N" + std::to_string(c.param.n);
    });

// A stored value outside 0..5 weights nothing: the result is bit for bit the
// one under fwRectangle.
class UnknownWindow : public ::testing::TestWithParam<int> {};

TEST_P(UnknownWindow, Transform_actsLikeRectangle) {
  constexpr std::int32_t n = 128;
  const auto z = RandomPoints(n, 5);
  TFastFourier rectangle;
  rectangle.SetSpectrumSize(n);
  Load(rectangle, z);
  rectangle.Transform();

  TFastFourier unknown;
  unknown.SetSpectrumSize(n);
  const auto value = static_cast<TFastFourierWgtWin>(GetParam());
  unknown.SetWeightingWindow(value);
  EXPECT_EQ(unknown.WeightingWindow(), value);
  Load(unknown, z);
  unknown.Transform();
  for (std::int32_t k = 1; k <= n; ++k) {
    EXPECT_EQ(unknown.RealAt(k), rectangle.RealAt(k)) << "point " << k;
    EXPECT_EQ(unknown.ImagAt(k), rectangle.ImagAt(k)) << "point " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Values, UnknownWindow, ::testing::Values(6, 7, 128, 255));

// Choosing a window only stores it: the loaded points keep their values until
// the next Transform, which then applies the last window chosen.
TEST(WindowChoice, Write_leavesDataUntilTransform) {
  constexpr std::int32_t n = 64;
  const auto z = RandomPoints(n, 11);
  TFastFourier fft;
  fft.SetSpectrumSize(n);
  Load(fft, z);
  fft.SetWeightingWindow(fwBlackman);
  fft.SetWeightingWindow(fwHamming);
  EXPECT_EQ(fft.WeightingWindow(), fwHamming);
  const auto before = Points(fft);
  for (std::size_t k = 0; k < before.size(); ++k) {
    EXPECT_EQ(before[k].real(), static_cast<double>(z[k].real()));
    EXPECT_EQ(before[k].imag(), static_cast<double>(z[k].imag()));
  }
  // The last choice acts at Transform: point 1 is the Hamming-weighted sum.
  fft.Transform();
  Complex sum = 0.0L;
  for (std::int32_t k = 1; k <= n; ++k) sum += z[static_cast<std::size_t>(k - 1)] * FormulaWeight(fwHamming, k, n);
  EXPECT_NEAR(fft.RealAt(1), static_cast<double>(sum.real()), 1e-12);
  EXPECT_NEAR(fft.ImagAt(1), static_cast<double>(sum.imag()), 1e-12);
}

// A size change keeps the chosen window.
TEST(WindowChoice, SizeChange_keepsWindow) {
  TFastFourier fft;
  fft.SetWeightingWindow(fwGauss);
  fft.SetSpectrumSize(2048);
  EXPECT_EQ(fft.WeightingWindow(), fwGauss);
}

}  // namespace
