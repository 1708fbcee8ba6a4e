#pragma once
// The spectral peaks of one analysis frame for the chord recogniser: a
// Hann-windowed frame, zero-padded to twice its length or more (FFTW), and
// the local maxima of its magnitude that stand well above the frame's noise
// floor, with frequency and amplitude refined by a parabola through the log
// magnitudes. The newest part of a frame alone (the sound since an attack)
// is read under a low-delay window instead (AnalyseRecent). Core: no Qt.
// Called by TChordRecogniser.
#include <fftw3.h>

#include <span>
#include <vector>

namespace tavro {

struct TSpectralPeak {
  double Pitch = 0.0;      // fractional MIDI note of the peak's frequency (69 = 440 Hz)
  double Amplitude = 0.0;  // linear; a full-scale sine gives 1
};

class TSpectralPeaks {
 public:
  // Lowest and highest frequency searched for peaks, Hz (the top is also
  // kept below 0.45 of the sample rate).
  static constexpr double kLowestHz = 60.0;
  static constexpr double kHighestHz = 4200.0;
  // A peak's power must exceed the noise floor of its band (a low
  // percentile of the band's powers) by this factor...
  static constexpr double kOverFloor = 30.0;
  // ... and its amplitude must lie within this many dB of the frame's
  // strongest peak.
  static constexpr double kRangeDb = 60.0;
  // AnalyseRecent's window rises over this share of its length and falls
  // over the rest: its weight lies on the newest samples, so that a string
  // struck late in a strum counts sooner than under a symmetric window.
  static constexpr double kRecentRiseShare = 0.8;
  // Under AnalyseRecent, a noise-floor band spans at least this many main
  // lobes of the window: a short window's lobes are wide, and a band that
  // one lobe fills would put its floor on the peak itself.
  static constexpr double kRecentFloorLobes = 4.0;

  // sampleRate: 8000..96000 Hz; frameSamples: the frame's length, > 16.
  TSpectralPeaks(double sampleRate, int frameSamples);
  ~TSpectralPeaks();
  TSpectralPeaks(const TSpectralPeaks&) = delete;
  TSpectralPeaks& operator=(const TSpectralPeaks&) = delete;

  // The peaks of frame (frameSamples samples, oldest first), in rising
  // frequency. The span is valid until the next call.
  std::span<const TSpectralPeak> Analyse(std::span<const float> frame);
  // The peaks of recent alone (the newest samples of a frame, oldest first;
  // 16 .. frameSamples of them, the rest ignored), under a window of its
  // length that rises over kRecentRiseShare of it and falls over the rest.
  // Amplitudes are on the same scale as Analyse's. The span is valid until
  // the next call.
  std::span<const TSpectralPeak> AnalyseRecent(std::span<const float> recent);

 private:
  // The peaks of the windowed samples in time_; windowSum: the window's sum;
  // leastBand: the narrowest noise-floor band, in bins.
  std::span<const TSpectralPeak> Peaks(double windowSum, int leastBand);

  double rate_;
  int frameSamples_;
  int fftSize_;
  std::vector<float> window_;
  double windowSum_ = 0.0;
  float* time_ = nullptr;
  fftwf_complex* spectrum_ = nullptr;
  fftwf_plan plan_ = nullptr;
  std::vector<float> power_;
  std::vector<float> floor_;
  std::vector<float> scratch_;
  std::vector<TSpectralPeak> peaks_;
};

}  // namespace tavro
