#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavro {

// Weighting windows applied by TFastFourier::Transform before the transform.
// Held in one byte; the numeric values are part of the stored form design.
enum TFastFourierWgtWin : std::uint8_t {
  fwRectangle = 0,
  fwTriangle = 1,
  fwCos2 = 2,
  fwGauss = 3,
  fwHamming = 4,
  fwBlackman = 5,
};

// Raised for a spectrum size that is not a power of two from 1 to 32768, and
// when the point block cannot be allocated.
class EFourierError : public std::runtime_error {
 public:
  explicit EFourierError(const std::string& message) : std::runtime_error(message) {}
};

// A block of N complex points (N a power of two, 1..32768), weighted with a
// selectable window and replaced in place by its unscaled discrete Fourier
// transform with a positive exponent. Points are numbered 1..N in every call.
//
// Used by the control form's buffer analysis: ClearInput, SetImag/SetReal for
// points 1..2048, Transform, then SpectrumAt for the scanned points.
// Not thread-safe; the user-interface thread owns it.
class TFastFourier {
 public:
  TFastFourier();  // N = 256, zero points, fwRectangle
  ~TFastFourier();
  TFastFourier(const TFastFourier&) = delete;
  TFastFourier& operator=(const TFastFourier&) = delete;

  // N. Writing runs the size check (EFourierError "FFT data length must be
  // power of 2" with nothing changed), then replaces the block by N zero points,
  // also when the size is unchanged. Ignored while no block exists.
  std::int32_t SpectrumSize() const { return size_; }
  void SetSpectrumSize(std::int32_t value);

  // Stored only while a block exists; acts at the next Transform.
  TFastFourierWgtWin WeightingWindow() const { return window_; }
  void SetWeightingWindow(TFastFourierWgtWin value);

  // Store one part of point index (1..N); out-of-range indexes are ignored.
  // Inline: the buffer analysis calls them for every point of every buffer.
  void SetReal(std::int32_t index, double value) {
    if (points_ != nullptr && index >= 1 && index <= size_) points_[index - 1].re = value;
  }
  void SetImag(std::int32_t index, double value) {
    if (points_ != nullptr && index >= 1 && index <= size_) points_[index - 1].im = value;
  }
  // Sets every point to 0 + 0i.
  void ClearInput();
  // Weights every point with the current window, then transforms in place.
  void Transform();
  // Magnitude sqrt(re^2 + im^2) of point index for 1 <= index <= N div 2,
  // else 0.0. Point i stands for (i - 1) * fs / N Hz.
  double SpectrumAt(std::int32_t index) const {
    if (points_ == nullptr || index < 1 || index > size_ / 2) return 0.0;
    const Point& p = points_[index - 1];
    return std::sqrt(p.re * p.re + p.im * p.im);
  }

  // True while the component holds a point block (false only after a failed
  // allocation, from which there is no way back).
  bool HasBlock() const { return points_ != nullptr; }
  // Read access to point index (1..N) for tests and peers; {0,0} out of range.
  double RealAt(std::int32_t index) const {
    return (points_ != nullptr && index >= 1 && index <= size_) ? points_[index - 1].re : 0.0;
  }
  double ImagAt(std::int32_t index) const {
    return (points_ != nullptr && index >= 1 && index <= size_) ? points_[index - 1].im : 0.0;
  }

  // Weight of point k (1..N) under window w at size n, as Transform applies it.
  // Exposed so that tests and the FFTW benchmark peer use the very same numbers.
  static double WindowWeight(TFastFourierWgtWin w, std::int32_t k, std::int32_t n);

  // Replaces the block allocator (calloc-like: count, size; nullptr on
  // failure) so tests can make an allocation fail. nullptr restores calloc.
  using Allocator = void* (*)(std::size_t count, std::size_t size);
  static void SetAllocatorForTesting(Allocator allocator);

 private:
  struct Point {
    double re;
    double im;
  };
  void Allocate(std::int32_t n);
  void ApplyWindow();
  void ComputeFFT(int direction);
  const std::vector<double>& WeightsFor(TFastFourierWgtWin w);

  std::int32_t size_ = 0;
  Point* points_ = nullptr;
  TFastFourierWgtWin window_ = fwRectangle;
  // Weights of the last (size, window) pair, computed once and reused.
  std::vector<double> weights_;
  std::int32_t weightsSize_ = 0;
  int weightsWindow_ = -1;
};

}  // namespace tavro

// The component's own names, as the forms use them.
using tavro::EFourierError;
using tavro::TFastFourier;
using tavro::TFastFourierWgtWin;
using enum tavro::TFastFourierWgtWin;
