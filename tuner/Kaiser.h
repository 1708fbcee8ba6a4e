#pragma once
// The Kaiser window, for the tuner's interpolation and decimation filters.
// Core: no Qt.
#include <cmath>

namespace tavro {

// The modified Bessel function of the first kind, order 0 (power series).
inline double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 60; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < 1e-14 * sum) break;
  }
  return sum;
}

// The window at r (-1..1 across the window; 0 outside), for the shape beta.
inline double KaiserWindow(double r, double beta) {
  if (std::abs(r) >= 1.0) return 0.0;
  return BesselI0(beta * std::sqrt(1.0 - r * r)) / BesselI0(beta);
}

}  // namespace tavro
