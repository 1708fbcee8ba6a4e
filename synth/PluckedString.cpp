#include "synth/PluckedString.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "sampler/BufferAnalysis.h"

namespace tavro {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHighestPartialHz = 5000.0;  // below the capture's 5512.5 Hz Nyquist limit

// Uniform in [0, 1) from a Mersenne Twister, whose output sequence the
// standard fixes (the library's distributions are not fixed across
// implementations, and the tables must regenerate bit for bit).
double Uniform(std::mt19937& rng) { return static_cast<double>(rng() >> 8) * (1.0 / 16777216.0); }

// Gain of the body at f Hz: a second-order high-pass, -6 dB at cutoff.
double BodyGain(double hz, double cutoff) {
  if (cutoff <= 0.0) return 1.0;
  const double r = cutoff / hz;
  return 1.0 / (1.0 + r * r);
}

std::vector<double> Additive(const TPluckSettings& s, double start, std::size_t count, std::mt19937& rng) {
  const double f0 = PluckHz(s);
  const double rolloff = 2.0 - 1.3 * std::clamp(s.Brightness, 0.0, 1.0);
  // Upper harmonics lose energy faster (air and internal friction grow with
  // frequency); a dull pluck also damps them more.
  const double fundamentalRate = std::log(1000.0) / s.DecaySeconds;  // 1/s, amplitude e-folding
  const double highDamping = 0.02 + 0.06 * (1.0 - std::clamp(s.Brightness, 0.0, 1.0));
  std::vector<double> wave(count, 0.0);
  for (int h = 1; h <= 64; ++h) {
    const double hz = h * f0 * std::sqrt(1.0 + s.Inharmonicity * h * h);
    if (hz >= kHighestPartialHz) break;
    const double phase = 2.0 * kPi * Uniform(rng);
    const double rate = fundamentalRate * (1.0 + highDamping * (h * h - 1));
    const double amplitude = std::fabs(std::sin(kPi * h * s.PickPosition)) / std::pow(h, rolloff) *
                             BodyGain(hz, s.BodyCutoffHz) * std::exp(-rate * start);
    if (amplitude < 1e-5) continue;
    // One complex rotation per sample instead of a cosine and an exponential.
    const std::complex<double> step = std::exp(std::complex<double>(-rate / kCaptureRate, 2.0 * kPi * hz / kCaptureRate));
    std::complex<double> z = std::polar(amplitude, 2.0 * kPi * hz * start + phase);
    for (double& x : wave) {
      x += z.real();
      z *= step;
    }
  }
  return wave;
}

// Phase delay in samples of the first-order allpass (C + z^-1) / (1 + C z^-1)
// at w radians per sample.
double AllpassDelay(double c, double w) {
  const std::complex<double> e = std::polar(1.0, -w);
  return -std::arg((c + e) / (1.0 + c * e)) / w;
}

std::vector<double> KarplusStrong(const TPluckSettings& s, double start, std::size_t count, std::mt19937& rng) {
  const double f0 = PluckHz(s);
  const double period = kCaptureRate / f0;
  const double w0 = 2.0 * kPi * f0 / kCaptureRate;
  const double brightness = std::clamp(s.Brightness, 0.0, 1.0);
  // Damping filter (1 - S) + S z^-1: S = 0.5 is the classic two-point mean.
  const double shape = 0.5 - 0.4 * brightness;
  const std::complex<double> lowpass = (1.0 - shape) + shape * std::polar(1.0, -w0);
  const double lowpassDelay = -std::arg(lowpass) / w0;
  const double perPeriodGain = std::pow(10.0, -3.0 / (s.DecaySeconds * f0));
  const double loss = std::min(perPeriodGain / std::abs(lowpass), 0.99999);
  // Integer delay plus an allpass whose phase delay at the fundamental makes
  // the loop exactly one period long; the allpass delay stays in 0.1..1.1.
  const auto delay = static_cast<std::size_t>(std::floor(period - lowpassDelay - 0.1));
  const double wanted = period - lowpassDelay - static_cast<double>(delay);
  double lo = -0.999, hi = 0.999;  // the allpass delay falls as C rises
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (AllpassDelay(mid, w0) > wanted ? lo : hi) = mid;
  }
  const double c = 0.5 * (lo + hi);

  // Excitation: one period of noise, low-passed for a dull pluck, minus
  // itself delayed by the pick point (the pick cannot excite the modes
  // that have a node there).
  const auto burst = static_cast<std::size_t>(std::lround(period));
  std::vector<double> noise(burst);
  double smooth = 0.0;
  const double pole = 0.8 * (1.0 - brightness);
  for (double& x : noise) {
    smooth = (1.0 - pole) * (2.0 * Uniform(rng) - 1.0) + pole * smooth;
    x = smooth;
  }
  const auto pickDelay = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(s.PickPosition * period)));
  std::vector<double> excitation(burst + pickDelay, 0.0);
  for (std::size_t n = 0; n < excitation.size(); ++n)
    excitation[n] = (n < burst ? noise[n] : 0.0) - (n >= pickDelay && n - pickDelay < burst ? noise[n - pickDelay] : 0.0);

  const auto skip = static_cast<std::size_t>(std::lround(start * kCaptureRate));
  std::vector<double> line(delay, 0.0);
  std::size_t at = 0;
  double lastOut = 0.0, allpassIn = 0.0, allpassOut = 0.0;
  // Body high-pass: a second-order Butterworth section.
  const bool body = s.BodyCutoffHz > 0.0;
  const double bw = 2.0 * kPi * std::max(s.BodyCutoffHz, 1.0) / kCaptureRate;
  const double alpha = std::sin(bw) / std::sqrt(2.0);
  const double a0 = 1.0 + alpha;
  const double b0 = (1.0 + std::cos(bw)) / 2.0 / a0, b1 = -(1.0 + std::cos(bw)) / a0, b2 = b0;
  const double a1 = -2.0 * std::cos(bw) / a0, a2 = (1.0 - alpha) / a0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  std::vector<double> wave(count, 0.0);
  for (std::size_t n = 0; n < skip + count; ++n) {
    const double delayed = line[at];
    const double damped = loss * ((1.0 - shape) * delayed + shape * lastOut);
    lastOut = delayed;
    const double tuned = c * damped + allpassIn - c * allpassOut;
    allpassIn = damped;
    allpassOut = tuned;
    const double out = (n < excitation.size() ? excitation[n] : 0.0) + tuned;
    line[at] = out;
    at = (at + 1) % delay;
    double heard = out;
    if (body) {
      heard = b0 * out + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = out;
      y2 = y1;
      y1 = heard;
    }
    if (n >= skip) wave[n - skip] = heard;
  }
  return wave;
}

}  // namespace

double PluckHz(const TPluckSettings& settings) {
  return 440.0 * std::pow(2.0, (settings.Note - 69) / 12.0 + settings.Cents / 1200.0);
}

std::vector<double> PluckedString(const TPluckSettings& settings, double startSeconds, std::size_t count) {
  std::mt19937 rng(settings.Seed);
  std::vector<double> wave = settings.Model == TStringModel::Additive
                                 ? Additive(settings, startSeconds, count, rng)
                                 : KarplusStrong(settings, startSeconds, count, rng);
  double peak = 0.0;
  for (const double x : wave) peak = std::max(peak, std::fabs(x));
  if (settings.NoiseLevel > 0.0 && peak > 0.0) {
    for (double& x : wave) x += peak * settings.NoiseLevel * (2.0 * Uniform(rng) - 1.0);
    peak = 0.0;
    for (const double x : wave) peak = std::max(peak, std::fabs(x));
  }
  if (peak > 0.0)
    for (double& x : wave) x /= peak;
  return wave;
}

std::vector<std::uint8_t> ToCaptureSamples(const std::vector<double>& wave, double peak) {
  std::vector<std::uint8_t> samples(wave.size());
  for (std::size_t n = 0; n < wave.size(); ++n) {
    const long double v = 128.0L + static_cast<long double>(peak) * static_cast<long double>(wave[n]);
    samples[n] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(RoundHalfEven(v), 0, 255));
  }
  return samples;
}

}  // namespace tavro
