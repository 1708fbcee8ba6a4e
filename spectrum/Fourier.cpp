#include "spectrum/Fourier.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>

namespace tavro {

namespace {

constexpr std::int32_t kMaxSize = 32768;
constexpr std::int32_t kInitialSize = 256;

TFastFourier::Allocator gAllocator = nullptr;

bool IsAcceptedSize(std::int32_t n) {
  return n >= 1 && n <= kMaxSize && (n & (n - 1)) == 0;
}

void* AllocateZeroed(std::size_t count, std::size_t size) {
  return gAllocator != nullptr ? gAllocator(count, size) : std::calloc(count, size);
}

}  // namespace

void TFastFourier::SetAllocatorForTesting(Allocator allocator) { gAllocator = allocator; }

TFastFourier::TFastFourier() {
  // The initial size always passes the size check.
  Allocate(kInitialSize);
  window_ = fwRectangle;
}

TFastFourier::~TFastFourier() { std::free(points_); }

void TFastFourier::Allocate(std::int32_t n) {
  std::free(points_);
  points_ = nullptr;
  size_ = n;
  void* block = AllocateZeroed(static_cast<std::size_t>(n), sizeof(Point));
  if (block == nullptr) throw EFourierError("not enough memory on heap");
  points_ = static_cast<Point*>(block);  // calloc already zero-filled it
}

void TFastFourier::SetSpectrumSize(std::int32_t value) {
  if (points_ == nullptr) return;
  if (!IsAcceptedSize(value)) throw EFourierError("FFT data length must be power of 2");
  Allocate(value);
}

void TFastFourier::SetWeightingWindow(TFastFourierWgtWin value) {
  if (points_ != nullptr) window_ = value;
}

void TFastFourier::ClearInput() {
  if (points_ == nullptr) return;
  for (std::int32_t i = 0; i < size_; ++i) points_[i] = Point{0.0, 0.0};
}

void TFastFourier::Transform() {
  if (points_ == nullptr) return;
  ApplyWindow();
  ComputeFFT(+1);
}

double TFastFourier::WindowWeight(TFastFourierWgtWin w, std::int32_t k, std::int32_t n) {
  // Centred on point N/2 (not N/2 + 1/2), evaluated at k = 1..N.
  const double x = static_cast<double>(k) - static_cast<double>(n) / 2.0;
  const double nn = static_cast<double>(n);
  constexpr double pi = std::numbers::pi;
  switch (w) {
    case fwTriangle: {
      // Point k and its mirror N + 1 - k share the weight 2k/N for k <= N div 2.
      const std::int32_t j = (k <= n / 2) ? k : n + 1 - k;
      if (n == 1 || j > n / 2) return 1.0;
      return 2.0 * static_cast<double>(j) / nn;
    }
    case fwCos2: {
      const double c = std::cos(pi * x / nn);
      return c * c;
    }
    case fwGauss: {
      const double g = (x * 3.0 / nn) * 2.0;
      return std::exp(-(g * g) / 2.0);
    }
    case fwHamming:
      return 0.543478261 + 0.456521739 * std::cos(2.0 * pi * x / nn);
    case fwBlackman:
      return 0.42659 + 0.49656 * std::cos(2.0 * pi * x / nn) + 0.076848 * std::cos(4.0 * pi * x / nn);
    case fwRectangle:
    default:
      return 1.0;
  }
}

const std::vector<double>& TFastFourier::WeightsFor(TFastFourierWgtWin w) {
  if (weightsSize_ != size_ || weightsWindow_ != static_cast<int>(w)) {
    weights_.resize(static_cast<std::size_t>(size_));
    for (std::int32_t k = 1; k <= size_; ++k) weights_[static_cast<std::size_t>(k - 1)] = WindowWeight(w, k, size_);
    weightsSize_ = size_;
    weightsWindow_ = static_cast<int>(w);
  }
  return weights_;
}

void TFastFourier::ApplyWindow() {
  const auto w = window_;
  if (w != fwTriangle && w != fwCos2 && w != fwGauss && w != fwHamming && w != fwBlackman) return;
  if (w == fwTriangle && size_ == 1) return;
  const std::vector<double>& weights = WeightsFor(w);
  for (std::int32_t i = 0; i < size_; ++i) {
    const double g = weights[static_cast<std::size_t>(i)];
    points_[i].re *= g;
    points_[i].im *= g;
  }
}

namespace {

// One point as a pair of doubles (re, im) that the compiler keeps in one
// vector register. Every lane does the scalar operation of the butterfly, so
// the results are the very same doubles as one part at a time.
using PointPair = double __attribute__((vector_size(16)));

PointPair LoadPoint(const void* point) {
  PointPair v;
  std::memcpy(&v, point, sizeof v);
  return v;
}

void StorePoint(void* point, PointPair v) { std::memcpy(point, &v, sizeof v); }

}  // namespace

void TFastFourier::ComputeFFT(int direction) {
  static_assert(sizeof(Point) == sizeof(PointPair), "a point is two doubles, real part first");
  const std::int32_t n = size_;
  // A local copy: the stores below go through memcpy, after which the
  // compiler would otherwise reload the member for every butterfly.
  Point* const pts = points_;
  // Reordering: p and rev(p) swap where rev(p) > p; rev is advanced by a
  // reversed-carry counter instead of a table.
  std::int32_t j = 0;
  for (std::int32_t i = 0; i < n - 1; ++i) {
    if (j > i) std::swap(pts[i], pts[j]);
    std::int32_t bit = n >> 1;
    while (bit >= 1 && (j & bit) != 0) {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
  }
  // Butterfly passes joining blocks of 2h points; the twiddle advances by the
  // trigonometric recurrence so each pass evaluates only two sines.
  for (std::int32_t h = 1; h < n; h <<= 1) {
    const double theta = static_cast<double>(direction) * std::numbers::pi / static_cast<double>(h);
    const double s = std::sin(theta / 2.0);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    for (std::int32_t m = 0; m < h; ++m) {
      // t = w * Q as (wr*Qre + (-wi)*Qim, wr*Qim + wi*Qre): adding the negated
      // product gives exactly wr*Qre - wi*Qim.
      const PointPair wBoth = {wr, wr};
      const PointPair wCross = {-wi, wi};
      for (std::int32_t b = m; b < n; b += 2 * h) {
        const PointPair p = LoadPoint(&pts[b]);
        const PointPair q = LoadPoint(&pts[b + h]);
        const PointPair t = wBoth * q + wCross * __builtin_shufflevector(q, q, 1, 0);
        StorePoint(&pts[b + h], p - t);
        StorePoint(&pts[b], p + t);
      }
      const double wrOld = wr;
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + wrOld * wpi + wi;
    }
  }
}

}  // namespace tavro
