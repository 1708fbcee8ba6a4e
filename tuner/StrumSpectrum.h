#pragma once
// The amplitude spectrum of one stretch of audio for the strum analyser: a
// Hann window, zero padding to a power of two of at least four times the
// stretch, one real FFT (FFTW, single precision), scaled so that a steady
// sinusoid of amplitude A shows a peak of A. Peaks are read between bins by
// a parabola through the logarithms of three bins (a Hann window's main
// lobe is close to a Gaussian there, so the error is a small fraction of a
// bin). Core: no Qt. Used by TStrumAnalyser and MeasureStrings; one thread.
#include <fftw3.h>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace tavro {

struct TSpectralPeak {
  double Hz = 0.0;
  double Amplitude = 0.0;  // of the sinusoid, in the samples' units
};

class TStrumSpectrum {
 public:
  TStrumSpectrum() = default;
  ~TStrumSpectrum();
  TStrumSpectrum(const TStrumSpectrum&) = delete;
  TStrumSpectrum& operator=(const TStrumSpectrum&) = delete;

  // Analyses samples (at least 64) taken at rate Hz (> 0).
  void Analyse(std::span<const float> samples, double rate);

  double BinHz() const { return binHz_; }           // spacing of the padded bins, Hz
  double ResolutionHz() const { return resolution_; }  // one bin of the unpadded stretch, Hz (rate / length)
  std::size_t Bins() const { return magnitude_.size(); }
  // Amplitude at bin k (0 .. Bins() - 1), and a writable copy for subtracting.
  const std::vector<float>& Magnitudes() const { return magnitude_; }

  // The highest local maximum of magnitudes within hz +- toleranceHz, read
  // between bins; nothing when that stretch holds no local maximum. A
  // negative magnitude marks a bin masked out: no peak is taken beside one.
  static std::optional<TSpectralPeak> PeakNear(const std::vector<float>& magnitudes, double binHz, double hz,
                                               double toleranceHz);

  // The window's magnitude response at offset bins of the unpadded
  // stretch from a sinusoid's frequency, relative to its peak (1 at 0, 0.5
  // at 1, 0 from 2 on).
  static double HannKernel(double offset);

 private:
  void Plan(std::size_t size);

  std::size_t size_ = 0;
  float* time_ = nullptr;
  fftwf_complex* spectrum_ = nullptr;
  fftwf_plan plan_ = nullptr;
  std::vector<float> magnitude_;
  double binHz_ = 0.0;
  double resolution_ = 0.0;
};

}  // namespace tavro
