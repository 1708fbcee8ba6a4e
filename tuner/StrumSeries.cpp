#include "tuner/StrumSeries.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tuner/PitchEstimator.h"

namespace tavro {

namespace {

// The reading (TunerHz) as the tuner's estimator makes it: below this the
// period of the waveform (its frame holds too few cycles to part the
// partials: TPitchEstimator::kLowestPartialBins of a frame of two periods
// of 28 Hz), above it a partial alone, the first or the strongest of the
// next kTunerPartials below kTunerBandHz (its decimator's pass band).
constexpr double kPeriodBelowHz = 70.0;
constexpr int kTunerPartials = 6;
constexpr double kTunerBandHz = 4400.0;
constexpr double kCleanShare = 0.8;  // a partial this much the string's own is read where it was found
// A fundamental that the reading's series lacks (KeepFundamental) is read
// when it holds this many times TPitchEstimator::kWeakPartial of the power
// of the series' partials (the masks hide some of the string's partials,
// so that power is short of what the tuner hears), and when no other
// heard string's partial lies within kApartResolutions of it (the
// window's main lobe, kMainLobeResolutions, and its first sidelobe).
constexpr double kClearlyStrong = 2.0;
constexpr double kApartResolutions = 3.0;
constexpr int kSearchPartials = 6;         // partials summed by the search
constexpr double kSearchStretch = 1.5e-4;  // the stretch b the search allows for
constexpr double kLargestStretch = 1e-3;   // the fit's b is kept within -kSmallestStretch .. this
constexpr double kSmallestStretch = 5e-5;

// A partial's frequency for the reading: where it was found when no other
// string shares it, else where the series' fit puts it.
double ReadingHz(const TStringSeries& s, const TSeriesPartial& p) {
  return p.Observed > 0.0 && p.Own >= kCleanShare * p.Observed ? p.Hz : s.PartialHz(p.Number);
}

// The largest magnitude within [from, to] Hz (at the nearest bins).
float MaxIn(const std::vector<float>& m, double binHz, double from, double to) {
  const auto lo = std::min(m.size() - 1, static_cast<std::size_t>(std::max(0.0, from / binHz + 0.5)));
  const auto hi = std::min(m.size() - 1, static_cast<std::size_t>(std::max(0.0, to / binHz + 0.5)));
  float best = 0.0f;
  for (std::size_t k = lo; k <= hi; ++k) best = std::max(best, m[k]);
  return best;
}

// Whether hz lies in one of bands (pairs of lowest and highest Hz).
bool InBands(double hz, std::span<const double> bands) {
  for (std::size_t b = 0; b + 1 < bands.size(); b += 2)
    if (hz >= bands[b] && hz <= bands[b + 1]) return true;
  return false;
}

}  // namespace

double ExplainedAt(std::span<const TSeriesPartial> partials, double hz, double resolution) {
  double sum = 0.0;
  for (const TSeriesPartial& p : partials)
    if (p.Explained > 0.0) sum += p.Explained * TStrumSpectrum::HannKernel((hz - p.Hz) / resolution);
  return sum;
}

double OthersAt(const std::vector<TStringSeries>& series, std::size_t self, double hz, double resolution) {
  double sum = 0.0;
  for (std::size_t s = 0; s < series.size(); ++s)
    if (s != self && series[s].Heard) sum += ExplainedAt(series[s].Partials, hz, resolution);
  return sum;
}

// The fundamental in [lo, hi] Hz whose first partials gather the most of
// residual, each partial above the first counting no more than kSmoothness
// times its larger neighbour: a comb that only meets another string's
// partials here and there (E2's 3rd and 6th on B3) gathers little.
double SearchFundamental(const std::vector<float>& residual, double binHz, double lo, double hi, double highestHz,
                         std::span<const double> upperBands) {
  const int partials = std::clamp(static_cast<int>(highestHz / hi), 1, kSearchPartials);
  const double step = std::max(binHz / (2.0 * partials), (hi - lo) / 4000.0);
  double best = 0.5 * (lo + hi), bestScore = -1.0;
  float gathered[kSearchPartials + 2] = {};
  for (double f = lo; f <= hi; f += step) {
    for (int j = 1; j <= partials; ++j)
      gathered[j] = MaxIn(residual, binHz, j * f, j * f * (1.0 + kSearchStretch * j * j));
    gathered[partials + 1] = 0.0f;
    double score = gathered[1];
    for (int j = 2; j <= partials; ++j) {
      double cap = kSmoothness * std::max(gathered[j - 1], gathered[j + 1]);
      if (InBands(j * f, upperBands)) cap = std::min(cap, kSmoothness * gathered[1]);
      score += std::min<double>(gathered[j], cap);
    }
    if (score > bestScore) {
      bestScore = score;
      best = f;
    }
  }
  return best;
}

std::vector<double> SmoothShares(const TStringSeries& s, bool ownFundamental) {
  const int highest = s.Partials.empty() ? 0 : s.Partials.back().Number;
  std::vector<double> observed(static_cast<std::size_t>(highest) + 2, -1.0);
  for (const TSeriesPartial& p : s.Partials) observed[static_cast<std::size_t>(p.Number)] = p.Observed;
  if (ownFundamental && !s.Partials.empty() && s.Partials.front().Number == 1) observed[1] = s.Partials.front().Own;
  std::vector<double> shares;
  for (const TSeriesPartial& p : s.Partials) {
    double a = p.Own;
    if (p.Number >= 2) {
      const auto j = static_cast<std::size_t>(p.Number);
      const double neighbour = std::max(observed[j - 1], observed[j + 1]);
      if (neighbour >= 0.0) a = std::min(a, kSmoothness * neighbour);
      a = std::min(a, p.Explained);
    }
    shares.push_back(a);
  }
  return shares;
}

namespace {

// Each partial's weight in the fit: its smooth share (SmoothShares)
// squared, its number squared and that share of what was observed to the
// 4th power, so that another string's partial standing out on the series
// (E4 on E2's 4th, 8th, 12th ...) cannot pull the fit onto itself.
std::vector<double> FitWeights(const TStringSeries& s) {
  std::vector<double> weights = SmoothShares(s);
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const TSeriesPartial& p = s.Partials[i];
    const double a = weights[i], share = p.Observed > 0.0 ? a / p.Observed : 0.0;
    weights[i] = a * a * p.Number * p.Number * share * share * share * share;
  }
  return weights;
}

}  // namespace

// Weighted least squares of p_j / j = F + F B j^2 over the partials.
void Fit(TStringSeries& s, bool fitStretch) {
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  int count = 0;
  const std::vector<double> weights = FitWeights(s);
  for (std::size_t i = 0; i < s.Partials.size(); ++i) {
    const TSeriesPartial& p = s.Partials[i];
    const double w = weights[i];
    if (!(w > 0.0)) continue;
    const double x = static_cast<double>(p.Number) * p.Number, y = p.Hz / p.Number;
    sw += w;
    sx += w * x;
    sy += w * y;
    sxx += w * x * x;
    sxy += w * x * y;
    ++count;
  }
  if (count == 0) return;
  const double det = sw * sxx - sx * sx;
  double a = sy / sw, c = 0.0;
  if (fitStretch && count >= 3 && det > 1e-9 * sw * sxx) {
    c = (sw * sxy - sx * sy) / det;
    a = (sy - c * sx) / sw;
    const double b = std::clamp(c / a, -kSmallestStretch, kLargestStretch);
    if (b != c / a) {
      // Refit F with the stretch held at its bound.
      double num = 0.0, den = 0.0;
      for (std::size_t i = 0; i < s.Partials.size(); ++i) {
        const TSeriesPartial& p = s.Partials[i];
        const double w = weights[i];
        const double g = 1.0 + b * p.Number * p.Number;
        num += w * g * p.Hz / p.Number;
        den += w * g * g;
      }
      a = den > 0.0 ? num / den : a;
    }
    s.F = a;
    s.B = b;
    return;
  }
  s.F = a;
  s.B = 0.0;
}

namespace {

// Partial j of a series at peak, with what the other heard strings of all
// (the series being all[self]) leave of it as its own (Explained the same).
TSeriesPartial PartialAt(int j, const TSpectralPeak& peak, const std::vector<TStringSeries>& all, std::size_t self,
                         double resolution) {
  TSeriesPartial p;
  p.Number = j;
  p.Hz = peak.Hz;
  p.Observed = peak.Amplitude;
  p.Own = std::max(0.0, p.Observed - OthersAt(all, self, p.Hz, resolution));
  p.Explained = p.Own;
  return p;
}

}  // namespace

double PartialTolerance(double predictedHz, double resolution, bool wide) {
  return std::max(0.6 * resolution, predictedHz * (wide ? 0.004 : 0.002));
}

// Finds the series' partials near their predicted frequencies (up to
// partials of them) and what of each the other heard strings leave.
void FindPartials(TStringSeries& s, const std::vector<TStringSeries>& all, std::size_t self, const TStrumSpectrum& spectrum,
                  const std::vector<float>& m, int partials, double highestHz, bool wide) {
  const double resolution = spectrum.ResolutionHz();
  s.Partials.clear();
  for (int j = 1; j <= partials; ++j) {
    const double predicted = s.PartialHz(j);
    if (predicted > highestHz) break;
    const double tolerance = PartialTolerance(predicted, resolution, wide);
    const double stretchRoom = wide ? predicted * kSearchStretch * j * j : 0.0;
    const std::optional<TSpectralPeak> peak =
        TStrumSpectrum::PeakNear(m, spectrum.BinHz(), predicted + 0.5 * stretchRoom, tolerance + 0.5 * stretchRoom);
    if (!peak) continue;
    s.Partials.push_back(PartialAt(j, *peak, all, self, resolution));
  }
}

namespace {

// Whether a heard string of all other than self has a partial, where its
// series puts one, within kApartResolutions of hz.
bool NearOthers(const std::vector<TStringSeries>& all, std::size_t self, double hz, double resolution) {
  for (std::size_t t = 0; t < all.size(); ++t) {
    if (t == self || !all[t].Heard || all[t].Partials.empty()) continue;
    for (int k = 1; k <= all[t].Partials.back().Number; ++k)
      if (std::abs(all[t].PartialHz(k) - hz) <= kApartResolutions * resolution) return true;
  }
  return false;
}

// A fundamental put first in s when s has none: all[self]'s, or else the
// largest peak of m within the window's main lobe of where s puts it,
// when it is the string's own and clearly strong (kClearlyStrong,
// kApartResolutions).
void KeepFundamental(TStringSeries& s, const std::vector<TStringSeries>& all, std::size_t self, const TStrumSpectrum& spectrum,
                     const std::vector<float>& m) {
  const double resolution = spectrum.ResolutionHz();
  const TStringSeries& first = all[self];
  if (!s.Partials.empty() && s.Partials.front().Number == 1) return;
  TSeriesPartial p;
  if (!first.Partials.empty() && first.Partials.front().Number == 1) {
    p = first.Partials.front();
  } else {
    const std::optional<TSpectralPeak> peak =
        TStrumSpectrum::PeakNear(m, spectrum.BinHz(), s.PartialHz(1), kMainLobeResolutions * resolution);
    if (!peak) return;
    p = PartialAt(1, *peak, all, self, resolution);
  }
  double power = p.Own * p.Own;
  for (const TSeriesPartial& q : s.Partials) power += q.Own * q.Own;
  if (p.Own >= kCleanShare * p.Observed && p.Own * p.Own >= kClearlyStrong * TPitchEstimator::kWeakPartial * power &&
      !NearOthers(all, self, p.Hz, resolution))
    s.Partials.insert(s.Partials.begin(), p);
}

}  // namespace

void FindReadingPartials(TStringSeries& s, const std::vector<TStringSeries>& all, std::size_t self,
                         const TStrumSpectrum& spectrum, const std::vector<float>& m, double highestHz) {
  if (s.F < kPeriodBelowHz) return;
  const double resolution = spectrum.ResolutionHz();
  const double reach = std::exp2(TPitchEstimator::kFineAgreementCents / 1200.0) - 1.0;
  KeepFundamental(s, all, self, spectrum, m);
  for (int j = 2; j <= kTunerPartials; ++j) {
    const double predicted = s.PartialHz(j);
    if (predicted > std::min(highestHz, kTunerBandHz)) break;
    const std::optional<TSpectralPeak> peak =
        TStrumSpectrum::PeakNear(m, spectrum.BinHz(), predicted, std::max(0.6 * resolution, predicted * reach));
    if (!peak) continue;
    auto found = std::find_if(s.Partials.begin(), s.Partials.end(), [j](const TSeriesPartial& p) { return p.Number >= j; });
    if (found != s.Partials.end() && found->Number == j && found->Observed >= peak->Amplitude) continue;
    const TSeriesPartial p = PartialAt(j, *peak, all, self, resolution);
    if (found != s.Partials.end() && found->Number == j)
      *found = p;
    else
      s.Partials.insert(found, p);
  }
}

namespace {

// A partial's amplitude in the string's power as the tuner hears the
// string alone: its own share, or, where another string took it (D2's 3rd
// on A1's 4th), as much of what was observed there as its neighbours' own
// shares make plausible (kSmoothness times the larger).
double AloneAmplitude(const TStringSeries& s, std::size_t i) {
  const TSeriesPartial& p = s.Partials[i];
  if (p.Number < 2) return p.Own;
  double neighbour = 0.0;
  if (i > 0 && s.Partials[i - 1].Number == p.Number - 1) neighbour = s.Partials[i - 1].Own;
  if (i + 1 < s.Partials.size() && s.Partials[i + 1].Number == p.Number + 1)
    neighbour = std::max(neighbour, s.Partials[i + 1].Own);
  return std::max(p.Own, std::min(p.Observed, kSmoothness * neighbour));
}

}  // namespace

double TunerHz(const TStringSeries& s) {
  double total = 0.0;
  const TSeriesPartial* first = nullptr;
  for (std::size_t i = 0; i < s.Partials.size(); ++i) {
    const double a = AloneAmplitude(s, i);
    total += a * a;
    if (s.Partials[i].Number == 1) first = &s.Partials[i];
  }
  if (!(total > 0.0)) return s.PartialHz(1);
  if (s.F < kPeriodBelowHz) {
    double num = 0.0, den = 0.0;
    for (const TSeriesPartial& p : s.Partials) {
      const double hz = ReadingHz(s, p);
      num += p.Own * p.Own * hz * p.Number;
      den += p.Own * p.Own * hz * hz;
    }
    return num > 0.0 ? den / num : s.PartialHz(1);
  }
  // A first partial that another string's masks is where the fit puts it.
  if (first == nullptr) return s.PartialHz(1);
  if (first->Own * first->Own >= TPitchEstimator::kWeakPartial * total) return ReadingHz(s, *first);
  const TSeriesPartial* best = first;
  for (const TSeriesPartial& p : s.Partials)
    if (p.Number >= 2 && p.Number <= kTunerPartials && p.Hz <= kTunerBandHz && (best == nullptr || p.Own > best->Own))
      best = &p;
  return ReadingHz(s, *best) / best->Number;
}

}  // namespace tavro
