#pragma once
#include <cstdint>
#include <span>

#include "base/CaptureFormat.h"
#include "spectrum/Fourier.h"

// The analysis of one captured buffer: input level, the transform, and the
// pitch pick over the guitar's range.
namespace tavro {

inline constexpr std::int32_t kFirstScannedPoint = 15;    // bin 14, 75.37 Hz
inline constexpr std::int32_t kLastScannedPoint = 210;    // bin 209, 1125.11 Hz
inline constexpr double kLoudThreshold = 500.0;           // the strongest magnitude must exceed it
inline constexpr double kHzPerBin = static_cast<double>(kCaptureRate) / kSamplesPerBuffer;  // 5.38330078125 Hz

struct TAnalysis {
  std::uint32_t Level = 0;   // mean absolute deviation from 128, rounded half to even: 0..128
  std::int32_t PeakBin = 0;  // lowest bin of the three strongest in the scanned range (0 if none)
  bool Loud = false;         // strongest magnitude > 500.0
  double FirstMagnitude = 0.0;  // strongest magnitude in the scanned range
};

// Round to nearest with exact halves to the even neighbour, evaluated in
// extended precision (64-bit significand).
std::int64_t RoundHalfEven(long double x);

// Analyses 2048 unsigned 8-bit samples (silence at 128) with fft, whose size
// must be 2048: clears and loads points 1..2048 with the raw sample values
// (imaginary 0), transforms under fft's window, and picks the three strongest
// points 15..210 with strict comparisons. Leaves fft holding the spectrum.
// Called once per buffer by the control form and by tavro-scan.
TAnalysis AnalyseSamples(std::span<const std::uint8_t, kSamplesPerBuffer> samples, TFastFourier& fft);

}  // namespace tavro
