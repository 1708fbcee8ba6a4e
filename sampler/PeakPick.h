#pragma once
// The pitch pick of the buffer analysis: the three strongest transform
// points over the guitar's range, and the lowest bin among them. One
// definition for AnalyseSamples (sampler/BufferAnalysis.cpp) and for the
// benchmark's FFTW peer (bench/FftwBufferAnalysis.cpp), so both pick alike.
// Core: no Qt.
#include <cstdint>

#include "sampler/BufferAnalysis.h"

namespace tavro {

// Scans points kFirstScannedPoint..kLastScannedPoint (point i holds bin
// i - 1); magnitudeAt(point) gives a point's magnitude (>= 0). Keeps the
// three strongest with strict comparisons (a later equal magnitude does not
// displace an earlier one) and sets result's PeakBin (the lowest bin of
// the three; 0 when nothing exceeds 0), FirstMagnitude and Loud (> 500).
template <typename MagnitudeAt>
void PickPeaks(MagnitudeAt magnitudeAt, TAnalysis& result) {
  struct Peak {
    double magnitude = 0.0;
    std::int32_t bin = 0;
  };
  Peak first, second, third;
  for (std::int32_t i = kFirstScannedPoint; i <= kLastScannedPoint; ++i) {
    const double v = magnitudeAt(i);
    const std::int32_t b = i - 1;
    if (v > first.magnitude) {
      third = second;
      second = first;
      first = Peak{v, b};
    } else if (v > second.magnitude) {
      third = second;
      second = Peak{v, b};
    } else if (v > third.magnitude) {
      third = Peak{v, b};
    }
  }
  std::int32_t lowest = first.bin;
  if (second.bin < lowest) lowest = second.bin;
  if (third.bin < lowest) lowest = third.bin;
  result.PeakBin = lowest;
  result.FirstMagnitude = first.magnitude;
  result.Loud = first.magnitude > kLoudThreshold;
}

}  // namespace tavro
