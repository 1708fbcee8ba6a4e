/*
 * Splits the partials that several strings of a strum may share. SetExplained caps a fitted
 * partial that lies in an upper string's band by the partials beside it in its own series.
 * FindBeyond collects a heard string's peaks above its fitted partials under the same cap.
 * BeyondAt sums those Beyond claims of the other strings at one frequency, so it sees only what
 * FindBeyond last stored for each string.
 */
#include "tuner/StrumShares.h"

#include <algorithm>
#include <optional>

namespace tavro {

namespace {

constexpr int kMostBeyond = 48;  // partials of a heard string that claim their share at most (FindBeyond)

}  // namespace

void SetExplained(TStringSeries& s, std::span<const double> upperBands) {
  // A frequency is suspect when it lies inside any low and high pair; a trailing odd entry is
  // ignored.
  auto suspect = [&](double hz) {
    for (std::size_t b = 0; b + 1 < upperBands.size(); b += 2)
      if (hz >= upperBands[b] && hz <= upperBands[b + 1]) return true;
    return false;
  };
  // Indexed by partial number, so index 0 stays unused. A number with no found partial keeps own 0
  // and counts as a silent neighbour.
  std::vector<double> own(kMostPartials + 2, 0.0);
  std::vector<bool> shared(kMostPartials + 2, false);
  int highest = 0;
  for (const TSeriesPartial& p : s.Partials) {
    own[static_cast<std::size_t>(p.Number)] = p.Own;
    highest = std::max(highest, p.Number);
  }
  // Suspicion comes from the series' fitted frequency for each number, not from a found peak, so
  // gaps between found partials are judged too.
  for (int j = 1; j <= highest; ++j) shared[static_cast<std::size_t>(j)] = suspect(s.PartialHz(j));
  for (TSeriesPartial& p : s.Partials) {
    const auto j = static_cast<std::size_t>(p.Number);
    if (p.Number == 1 || !shared[j]) {
      p.Explained = p.Own;
      continue;
    }
    // Example: the 4th is suspect, the 3rd has own 0.2 and the 5th own 0.1, so Explained is
    // min(Own, kSmoothness * 0.2).
    double envelope = 0.0;
    // The loop stops before index 0. When every lower number is suspect, only the upper neighbour
    // sets the envelope.
    for (std::size_t k = j - 1; k >= 1; --k)
      if (!shared[k]) {
        envelope = std::max(envelope, own[k]);
        break;
      }
    for (std::size_t k = j + 1; k <= static_cast<std::size_t>(highest); ++k)
      if (!shared[k]) {
        envelope = std::max(envelope, own[k]);
        break;
      }
    p.Explained = std::min(p.Own, kSmoothness * envelope);
  }
}

void FindBeyond(TStringSeries& s, const TStrumSpectrum& spectrum, double highestHz, double explainedHz) {
  // Cleared first, so each call replaces the previous set.
  s.Beyond.clear();
  const double resolution = spectrum.ResolutionHz();
  // A window of three neighbouring peaks (below, here, above) slides up the series, so each peak
  // is looked up once.
  auto peak = [&](int j) {
    const double hz = s.PartialHz(j);
    // A partial above highestHz reads as absent and counts as amplitude 0 for its neighbours.
    if (hz > highestHz) return std::optional<TSpectralPeak>();
    return TStrumSpectrum::PeakNear(spectrum.Magnitudes(), spectrum.BinHz(), hz, PartialTolerance(hz, resolution, false));
  };
  auto amplitude = [](const std::optional<TSpectralPeak>& p) { return p ? p->Amplitude : 0.0; };
  std::optional<TSpectralPeak> below = peak(kMostPartials), here = peak(kMostPartials + 1);
  for (int j = kMostPartials + 1; j <= kMostBeyond && s.PartialHz(j) <= std::min(explainedHz, highestHz); ++j) {
    const std::optional<TSpectralPeak> above = peak(j + 1);
    if (here) {
      TSeriesPartial p;
      p.Number = j;
      p.Hz = here->Hz;
      p.Observed = here->Amplitude;
      p.Own = here->Amplitude;
      // Example: neighbours 0.01 and 0.5 let this peak claim at most kSmoothness * 0.5.
      p.Explained = std::min(here->Amplitude, kSmoothness * std::max(amplitude(below), amplitude(above)));
      s.Beyond.push_back(p);
    }
    below = here;
    here = above;
  }
}

double BeyondAt(const std::vector<TStringSeries>& series, std::size_t self, double hz, double resolution) {
  double sum = 0.0;
  for (std::size_t s = 0; s < series.size(); ++s)
    if (s != self && series[s].Heard) sum += ExplainedAt(series[s].Beyond, hz, resolution);
  return sum;
}

}  // namespace tavro
