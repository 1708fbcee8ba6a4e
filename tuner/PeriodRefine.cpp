#include "tuner/PeriodRefine.h"

#include "tuner/Kaiser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavro {

namespace {

constexpr double kKaiserBeta = 8.0;

// Taps for x(n + frac), frac in [0, 1): tap j (0 .. 2 kHalfTaps - 1) weighs
// sample n + j - kHalfTaps + 1.
std::array<float, 2 * TPeriodRefine::kHalfTaps> FractionalTaps(double frac) {
  constexpr int half = TPeriodRefine::kHalfTaps;
  std::array<float, 2 * half> taps{};
  double sum = 0.0;
  std::array<double, 2 * half> raw{};
  for (int j = 0; j < 2 * half; ++j) {
    const double x = (j - half + 1) - frac;  // distance from the wanted point
    const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double r = x / half;
    const double window = KaiserWindow(r, kKaiserBeta);
    raw[static_cast<std::size_t>(j)] = sinc * window;
    sum += raw[static_cast<std::size_t>(j)];
  }
  for (int j = 0; j < 2 * half; ++j) taps[static_cast<std::size_t>(j)] = static_cast<float>(raw[static_cast<std::size_t>(j)] / sum);
  return taps;
}

double SumOfSquaredDifferences(const float* a, const float* b, std::size_t n) {
  // Eight partial sums so that the compiler may keep them in vector lanes.
  double acc[8] = {};
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (std::size_t j = 0; j < 8; ++j) {
      const double e = static_cast<double>(a[i + j]) - b[i + j];
      acc[j] += e * e;
    }
  for (; i < n; ++i) {
    const double e = static_cast<double>(a[i]) - b[i];
    acc[0] += e * e;
  }
  return ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
}

// Vertex of the parabola through (-h, l), (0, m), (h, r), as an offset.
double Vertex(double l, double m, double r, double h) {
  const double curvature = l - 2.0 * m + r;
  if (curvature <= 0.0) return 0.0;
  const double offset = 0.5 * h * (l - r) / curvature;
  return std::clamp(offset, -h, h);
}

}  // namespace

double TPeriodRefine::IntegerDifference(std::span<const float> span, std::size_t start, std::size_t window,
                                        int lag) const {
  return SumOfSquaredDifferences(span.data() + start, span.data() + start + static_cast<std::size_t>(lag), window);
}

double TPeriodRefine::Difference(std::span<const float> span, std::size_t start, std::size_t window, double lag) {
  const double whole = std::floor(lag);
  const double frac = lag - whole;
  const auto taps = FractionalTaps(frac);
  shifted_.assign(window, 0.0f);
  // shifted[t] = x(start + t + lag), tap by tap over the whole window.
  const float* base = span.data() + start + static_cast<std::size_t>(whole) - (kHalfTaps - 1);
  for (std::size_t j = 0; j < taps.size(); ++j) {
    const float tap = taps[j];
    const float* x = base + j;
    for (std::size_t t = 0; t < window; ++t) shifted_[t] += tap * x[t];
  }
  return SumOfSquaredDifferences(span.data() + start, shifted_.data(), window);
}

TPeriodRefine::TResult TPeriodRefine::Refine(std::span<const float> span, std::size_t start, std::size_t window,
                                             double lag, int radius, bool measure) {
  // The best integer lag near the estimate, then its parabolic vertex.
  const int centre = static_cast<int>(std::lround(lag));
  int best = centre;
  double bestValue = IntegerDifference(span, start, window, centre);
  for (int tau = centre - radius; tau <= centre + radius; ++tau) {
    if (tau == centre) continue;
    const double value = IntegerDifference(span, start, window, tau);
    if (value < bestValue) {
      best = tau;
      bestValue = value;
    }
  }
  double estimate = best + Vertex(IntegerDifference(span, start, window, best - 1), bestValue,
                                  IntegerDifference(span, start, window, best + 1), 1.0);
  // Two rounds of parabolas on the interpolated signal, each narrower.
  // One parabola on the interpolated signal, through points close enough
  // that the function is a parabola there whatever the harmonics.
  constexpr double h = 0.1;
  const double l = Difference(span, start, window, estimate - h);
  const double m = Difference(span, start, window, estimate);
  const double r = Difference(span, start, window, estimate + h);
  estimate += Vertex(l, m, r, h);
  if (!measure) return TResult{estimate, 0.0};
  return TResult{estimate, Difference(span, start, window, estimate)};
}

}  // namespace tavro
