#pragma once
// Mathematical references for the transform tests: a brute-force discrete
// Fourier transform in long double and seeded random input, so every test
// compares TFastFourier against the definition rather than against itself.
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "spectrum/Fourier.h"

namespace fourier_test {

using Complex = std::complex<long double>;

// X_k = sum over n of z_n * e^(+2*pi*i*n*k/N), k and n zero-based, unscaled:
// the positive exponent TFastFourier::Transform promises. The angle is taken
// from (n*k mod N) so that no precision is lost on large products.
inline std::vector<Complex> BruteForceDft(const std::vector<Complex>& z) {
  const std::size_t n = z.size();
  std::vector<Complex> roots(n);
  for (std::size_t j = 0; j < n; ++j) {
    const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>(j) /
                              static_cast<long double>(n);
    roots[j] = Complex(std::cos(angle), std::sin(angle));
  }
  std::vector<Complex> x(n);
  for (std::size_t k = 0; k < n; ++k) {
    Complex sum = 0.0L;
    for (std::size_t m = 0; m < n; ++m) sum += z[m] * roots[(m * k) % n];
    x[k] = sum;
  }
  return x;
}

// Random points with both parts uniform in [-1, 1); fixed seed per call site.
inline std::vector<Complex> RandomPoints(std::int32_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> part(-1.0, 1.0);
  std::vector<Complex> z(static_cast<std::size_t>(n));
  for (auto& p : z) {
    const double re = part(rng);
    const double im = part(rng);
    p = Complex(re, im);
  }
  return z;
}

// Loads z into points 1..N of fft (whose size must already be z.size()).
inline void Load(TFastFourier& fft, const std::vector<Complex>& z) {
  for (std::size_t i = 0; i < z.size(); ++i) {
    const auto k = static_cast<std::int32_t>(i + 1);
    fft.SetReal(k, static_cast<double>(z[i].real()));
    fft.SetImag(k, static_cast<double>(z[i].imag()));
  }
}

// Points 1..N of fft as complex values.
inline std::vector<Complex> Points(const TFastFourier& fft) {
  std::vector<Complex> p(static_cast<std::size_t>(fft.SpectrumSize()));
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto k = static_cast<std::int32_t>(i + 1);
    p[i] = Complex(fft.RealAt(k), fft.ImagAt(k));
  }
  return p;
}

// Euclidean norm of a vector of points.
inline long double Norm(const std::vector<Complex>& z) {
  long double sum = 0.0L;
  for (const auto& p : z) sum += std::norm(p);
  return std::sqrt(sum);
}

}  // namespace fourier_test
