#pragma once
// One partial of a tone measured on its own: its frequency from the phase
// that its windowed transform advances over one sample, and its power.
//
// For a window w of Length() samples and a frequency omega near the partial,
//   S1 = sum w[n] x[n] e^(-j omega n),   S2 = sum w[n] x[n + 1] e^(-j omega n)
// and for a partial x[n] = A e^(lambda n) alone (any decay, any phase)
// S2 = e^(lambda) S1 exactly, so arg(S2 / S1) is its frequency, with no
// interpolation and no model of the other partials. These leak in only
// through the window's side lobes (a 4-term Blackman-Harris window: 92 dB
// down beyond 4 bins), so the frequency of the first partial is that of
// the string's fundamental alone: upper partials that run sharp (a stiff
// string), lines folded back by aliasing and noise elsewhere in the band
// do not bend it, unless they fall within 4 bins of it.
//
// Core: no Qt. Used by TPitchEstimator on the decimated frame.
#include <span>
#include <vector>

namespace tavro {

class TPartialPhase {
 public:
  // The window's half width of its main lobe, in bins (of 1 / Length()
  // cycles per sample): two partials closer than twice this blur each other.
  static constexpr double kMainLobeBins = 4.0;

  // length: the window's samples (>= 16).
  explicit TPartialPhase(int length);

  int Length() const { return static_cast<int>(window_.size()); }

  struct TPartial {
    double Frequency = 0.0;  // cycles per sample, 0..0.5
    double Power = 0.0;      // mean square of the partial alone (A^2 / 2 for a cosine of amplitude A)
  };

  // The partial near frequency (cycles per sample, 0..0.5) in frame, which
  // holds at least Length() + 1 samples (the first Length() + 1 are used).
  // Measured at frequency, then again at the first result when that lies
  // within reach of frequency (cycles per sample; 0: the main lobe's half
  // width). A partial alone gives its own frequency wherever it is
  // measured, so a reach beyond the main lobe finds a partial that the
  // frequency asked for misses by a few bins.
  TPartial Measure(std::span<const float> frame, double frequency, double reach = 0.0) const;

 private:
  // One measurement at frequency: S1 and S2 as above.
  TPartial MeasureAt(std::span<const float> frame, double frequency) const;

  std::vector<double> window_;
  double windowSum_ = 0.0;
};

}  // namespace tavro
