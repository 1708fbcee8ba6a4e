#include "tuner/StrumStrings.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tuner/StrumSeries.h"
#include "tuner/StrumShares.h"

namespace tavro {

namespace {

constexpr double kBandCents = 110.0;       // a string is searched this far either side of its target
const double kFollowBand = std::exp2(15.0 / 1200.0);  // a string heard before is searched this near its last reading
constexpr int kDecisionPartials = 6;       // partials whose amplitude decides "heard"
constexpr int kStrongPartials = 6;         // another string's partials masked when a string is fitted again
constexpr int kSuspectPartials = 2;        // an upper string's partials whose bands a lower string shares with care
constexpr double kSharedWeight = 0.25;     // the search's weight of a partial that lies on a lower string's
constexpr double kSharedLobe = kMainLobeResolutions;  // ... within the window's main lobe
constexpr double kQuietestDb = -30.0;        // "heard": the string's own energy at most this far below the strongest string's,
constexpr double kQuietestHeardDb = -36.0;   // or this far for one heard in the reading before (it may decay faster)
constexpr double kLargestOffCents = 100.0;   // a string is played at most a semitone off
// A fit again with the other strings' partials masked stands when the
// partials it finds among the first kDecisionPartials hold at least this
// share of the first fit's energy there (when the masks leave only faint
// partials, the first fit is the better). Only the first partials count:
// they hold a string's energy and decide that it is heard, while its high
// partials lie among the other strings' high partials, which are not
// masked, so a comb through them alone may be another pitch. When the
// first fit's fundamental lies on another string's masked partial and the
// refit finds one of its own, the share is of the first fit's unmasked
// partials only.
constexpr double kRefitShare = 0.02;
// A heard string needs a peak of its own among its first kOwnPartials
// partials, sought within the larger of kClaimResolutions resolutions of the
// stretch and kClaimShare of its frequency, that holds kUnclaimedShare of
// the series' energy and that no partial of a higher heard string lies as
// near.
constexpr int kOwnPartials = 2;
constexpr double kClaimResolutions = 1.5;
constexpr double kClaimShare = 0.002;
constexpr double kUnclaimedShare = 1e-3;  // -30 dB
constexpr int kOddPartials[] = {3, 5};  // sought too when a string an octave above claims the 2nd

// The least energy of a string heard, relative to the strongest string's.
double Quietest(bool heardBefore) { return std::pow(10.0, (heardBefore ? kQuietestHeardDb : kQuietestDb) / 10.0); }

// The series' fit in rounds of more partials, each weighing the partials
// that lie in an upper string's band by their capped share (SetExplained),
// and its energy for "heard": each partial's smooth share, less what the
// lower strings' partials above their fitted ones claim of it.
void Measure(TStringSeries& s, const std::vector<TStringSeries>& all, std::size_t self, const TStrumSpectrum& spectrum,
             const std::vector<float>& m, double highestHz, std::span<const double> upperBands) {
  const int rounds[] = {4, 8, kMostPartials};
  for (std::size_t r = 0; r < std::size(rounds); ++r) {
    FindPartials(s, all, self, spectrum, m, rounds[r], highestHz, r == 0);
    SetExplained(s, upperBands);
    Fit(s, r > 0);
  }
  FindPartials(s, all, self, spectrum, m, kMostPartials, highestHz, false);
  SetExplained(s, upperBands);
  s.OwnEnergy = 0.0;
  s.UpperEnergy = 0.0;
  const std::vector<double> shares = SmoothShares(s, true);
  for (std::size_t i = 0; i < shares.size() && s.Partials[i].Number <= kDecisionPartials; ++i) {
    const TSeriesPartial& p = s.Partials[i];
    const double share =
        std::min(shares[i], std::max(0.0, p.Own - BeyondAt(all, self, p.Hz, spectrum.ResolutionHz())));
    s.OwnEnergy += share * share;
    if (p.Number >= 2) s.UpperEnergy += share * share;
  }
}

// Steps 1 to 3: the strings lowest first, each in what the lower heard
// strings leave; a string excluded is neither searched nor heard.
class TFirstPass {
 public:
  TFirstPass(const TStrumSpectrum& spectrum, std::span<const double> targetsHz, double highestHz,
             std::span<const double> previousHz)
      : spectrum_(spectrum),
        targets_(targetsHz),
        highestHz_(highestHz),
        previous_(previousHz),
        following_(previousHz.size() == targetsHz.size()),
        series_(targetsHz.size()),
        residual_(spectrum.Magnitudes()) {}

  std::vector<TStringSeries> Run(const std::vector<bool>& excluded) {
    for (std::size_t s = 0; s < series_.size(); ++s)
      if (!excluded[s]) MeasureString(s);
    // A string far below the strongest one (found later) is not heard after all.
    for (std::size_t s = 0; s < series_.size(); ++s)
      if (series_[s].Heard && series_[s].OwnEnergy < strongest_ * Quietest(HeardBefore(s))) series_[s].Heard = false;
    return std::move(series_);
  }

 private:
  bool HeardBefore(std::size_t s) const { return following_ && previous_[s] > 0.0; }

  // Whether lower string l may lend its partials: heard, with its
  // fundamental found (a series without one may be a subharmonic that took
  // the partials of a string above).
  bool Lends(std::size_t l) const {
    return series_[l].Heard && !series_[l].Partials.empty() && series_[l].Partials.front().Number == 1;
  }

  void MeasureString(std::size_t s) {
    const double band = std::exp2(kBandCents / 1200.0);
    double bandLo = targets_[s] / band, bandHi = targets_[s] * band;
    if (s > 0) bandLo = std::max(bandLo, std::sqrt(targets_[s - 1] * targets_[s]));
    if (s + 1 < targets_.size()) bandHi = std::min(bandHi, std::sqrt(targets_[s] * targets_[s + 1]));
    double lo = bandLo, hi = bandHi;
    if (HeardBefore(s)) {
      lo = std::max(lo, previous_[s] / kFollowBand);
      hi = std::min(hi, previous_[s] * kFollowBand);
    }
    std::vector<double> upperBands;
    for (std::size_t u = s + 1; u < targets_.size(); ++u)
      for (int k = 1; k <= kSuspectPartials; ++k) {
        upperBands.push_back(k * targets_[u] / band);
        upperBands.push_back(k * targets_[u] * band);
      }
    std::vector<double> lowerPartials;
    const std::vector<float> searched = Searched(s, bandLo, bandHi, lowerPartials);
    TStringSeries& one = series_[s];
    one.F = SearchFundamental(searched, spectrum_.BinHz(), lo, hi, highestHz_, upperBands);
    Measure(one, series_, s, spectrum_, spectrum_.Magnitudes(), highestHz_, upperBands);
    // A string heard in the reading before that the search loses (its
    // fundamental out of the band, or too faint to be heard) is measured
    // again from where it was: the search may be drawn to an upper string's
    // partial on its comb as the string decays (D2 fading under D3 at twice
    // its pitch); the series whose partials hold more of their own wins.
    const bool lost = one.PartialHz(1) < lo || one.PartialHz(1) > hi ||
                      !(one.OwnEnergy > 0.0 && one.OwnEnergy >= strongest_ * Quietest(true));
    if (HeardBefore(s) && lost) {
      TStringSeries from;
      from.F = previous_[s];
      Measure(from, series_, s, spectrum_, spectrum_.Magnitudes(), highestHz_, upperBands);
      if (from.OwnEnergy > one.OwnEnergy) one = from;
    }
    // A string that follows its last reading onto a lower string's partial
    // (a short first stretch could not part them) is searched again over
    // its whole band, and moves to a fundamental there, outside the band it
    // followed, whose partials above the first hold more of their own and
    // that is loud enough to be heard. A string has a series above its
    // fundamental; a lower string's partial has only that string's partials
    // above it, which that string explains (D2's 3rd, 60 cents under A3,
    // beside A3 on A2's 2nd partial: both lie on a lower partial, and only
    // A3 has partials of its own).
    if (HeardBefore(s) && OnLowerPartial(s, one.PartialHz(1), lowerPartials)) {
      TStringSeries wide;
      wide.F = SearchFundamental(searched, spectrum_.BinHz(), bandLo, bandHi, highestHz_, upperBands);
      Measure(wide, series_, s, spectrum_, spectrum_.Magnitudes(), highestHz_, upperBands);
      const double moved = std::max(wide.PartialHz(1) / one.PartialHz(1), one.PartialHz(1) / wide.PartialHz(1));
      if (moved > kFollowBand && wide.UpperEnergy > one.UpperEnergy && wide.PartialHz(1) >= bandLo &&
          wide.PartialHz(1) <= bandHi && wide.OwnEnergy > 0.0 && wide.OwnEnergy >= strongest_ * Quietest(false)) {
        one = wide;
        lo = bandLo;
        hi = bandHi;
      }
    }
    const double fundamental = one.PartialHz(1);
    if (fundamental < lo || fundamental > hi) return;
    one.Heard = one.OwnEnergy > 0.0 && one.OwnEnergy >= strongest_ * Quietest(HeardBefore(s)) &&
                !PastSemitoneOnLower(s, fundamental);
    if (!one.Heard) return;
    // Its partials above the fitted ones claim their share up to the
    // highest string's decision partials.
    FindBeyond(one, spectrum_, highestHz_, kDecisionPartials * targets_.back() * band);
    strongest_ = std::max(strongest_, one.OwnEnergy);
    Subtract(one);
  }

  // What the search for string s weighs: what the lower strings leave, with
  // what they leave within the main lobe of one of their partials that lies
  // in the string's band [bandLo, bandHi] Hz or twice it (where its first
  // two partials sound) weighed by kSharedWeight: a lower string's partial
  // is rarely taken out in full, and what is left of it must not outweigh
  // the string's own peak beside it (E4 20 cents flat beside a sharp E2's
  // 4th partial). A partial of this string that blends with the lower one
  // (closer than the lobe) is weighed down as much as its surroundings, so
  // it still wins there. Only the partials of lower strings that lend them
  // (Lends) count. Those partials, Hz, go to lowerPartials.
  std::vector<float> Searched(std::size_t s, double bandLo, double bandHi, std::vector<double>& lowerPartials) const {
    const double binHz = spectrum_.BinHz(), lobe = kSharedLobe * spectrum_.ResolutionHz();
    std::vector<float> searched = residual_;
    for (std::size_t l = 0; l < s; ++l) {
      if (!Lends(l)) continue;
      for (const TSeriesPartial& p : series_[l].Partials) {
        bool near = false;
        for (int j = 1; j <= 2; ++j) near = near || (p.Hz >= j * bandLo - lobe && p.Hz <= j * bandHi + lobe);
        if (!near) continue;
        lowerPartials.push_back(p.Hz);
        for (auto k = static_cast<std::size_t>(std::max(0.0, std::ceil((p.Hz - lobe) / binHz)));
             k < searched.size() && static_cast<double>(k) * binHz <= p.Hz + lobe; ++k)
          searched[k] = static_cast<float>(kSharedWeight * residual_[k]);
      }
    }
    return searched;
  }

  // Whether hz lies on a partial of a lower string that lends them, where
  // its fit found a peak (lowerPartials) or where its series puts it: a
  // partial that blends into string s's fundamental gives the fit no peak
  // of its own (D2's 4th beside D4 26 cents sharp).
  bool OnLowerPartial(std::size_t s, double hz, const std::vector<double>& lowerPartials) const {
    const double lobe = kSharedLobe * spectrum_.ResolutionHz();
    for (const double p : lowerPartials)
      if (std::abs(p - hz) <= lobe) return true;
    for (std::size_t l = 0; l < s; ++l) {
      if (!Lends(l)) continue;
      for (int k = 2; k <= kMostPartials; ++k)
        if (std::abs(series_[l].PartialHz(k) - hz) <= lobe) return true;
    }
    return false;
  }

  // A string read more than a semitone off on a heard lower string's
  // partial is that partial: a string is played at most a semitone off,
  // and the band searched reaches a little further only for the fit's sake.
  bool PastSemitoneOnLower(std::size_t s, double fundamental) const {
    if (std::abs(1200.0 * std::log2(fundamental / targets_[s])) <= kLargestOffCents) return false;
    const double lobe = kSharedLobe * spectrum_.ResolutionHz();
    for (std::size_t l = 0; l < s; ++l)
      for (int k = 1; series_[l].Heard && k <= kMostPartials; ++k)
        if (std::abs(series_[l].PartialHz(k) - fundamental) <= lobe) return true;
    return false;
  }

  // Takes a heard string's share out of what the strings above search in.
  void Subtract(const TStringSeries& one) {
    const double binHz = spectrum_.BinHz(), resolution = spectrum_.ResolutionHz();
    for (const TSeriesPartial& p : one.Partials) {
      const double from = p.Hz - 2.0 * resolution, to = p.Hz + 2.0 * resolution;
      for (auto k = static_cast<std::size_t>(std::max(0.0, std::ceil(from / binHz)));
           k < residual_.size() && static_cast<double>(k) * binHz <= to; ++k) {
        const double lessened =
            residual_[k] - p.Explained * TStrumSpectrum::HannKernel((static_cast<double>(k) * binHz - p.Hz) / resolution);
        residual_[k] = static_cast<float>(std::max(0.0, lessened));
      }
    }
  }

  const TStrumSpectrum& spectrum_;
  std::span<const double> targets_;
  double highestHz_;
  std::span<const double> previous_;
  bool following_;
  std::vector<TStringSeries> series_;
  std::vector<float> residual_;
  double strongest_ = 0.0;
};

// Whether the heard string s has a partial of its own: a peak of the
// spectrum near its fundamental or 2nd partial (or its 3rd or 5th, when a
// heard string an octave above has its fundamental on the 2nd), with at
// least kUnclaimedShare of the series' energy, where no heard string above
// it has a partial. A string that sounds has its fundamental there at least (no
// partial of a higher string lies on it), or its 2nd when its fundamental
// is faint; a series that a lower string's comb lays over the partials of
// strings above (E1 on A1's 3rd, 6th, ... a fourth above) has none.
bool HasOwnPartials(const std::vector<TStringSeries>& series, std::size_t s, const TStrumSpectrum& spectrum) {
  const double resolution = spectrum.ResolutionHz();
  // What a peak near a partial is, in the order of the claims the strings
  // above lay on it: the strongest claim wins.
  enum class TClaim { NoPeak, OctaveAbove, Claimed, Own };
  auto partial = [&](int j) {
    const double hz = series[s].PartialHz(j);
    const std::optional<TSpectralPeak> peak = TStrumSpectrum::PeakNear(
        spectrum.Magnitudes(), spectrum.BinHz(), hz, std::max(kClaimResolutions * resolution, hz * kClaimShare));
    if (!peak || peak->Amplitude * peak->Amplitude < kUnclaimedShare * series[s].OwnEnergy) return TClaim::NoPeak;
    const double near = std::max(kClaimResolutions * resolution, peak->Hz * kClaimShare);
    TClaim claim = TClaim::Own;
    for (std::size_t u = s + 1; u < series.size(); ++u) {
      if (!series[u].Heard) continue;
      for (int k = 1; k <= kMostPartials; ++k)
        if (std::abs(series[u].PartialHz(k) - peak->Hz) <= near)
          claim = std::min(claim, k == 1 ? TClaim::OctaveAbove : TClaim::Claimed);
    }
    return claim;
  };
  TClaim second = TClaim::NoPeak;
  for (int j = 1; j <= kOwnPartials; ++j) {
    const TClaim claim = partial(j);
    if (claim == TClaim::Own) return true;
    if (j == 2) second = claim;
  }
  // A string an octave above shares every even partial: when it claims the
  // 2nd with its fundamental, the odd partials tell the two apart.
  if (second != TClaim::OctaveAbove) return false;
  for (const int j : kOddPartials)
    if (partial(j) == TClaim::Own) return true;
  return false;
}

}  // namespace

std::vector<TStringMeasure> MeasureStrings(const TStrumSpectrum& spectrum, std::span<const double> targetsHz,
                                           double highestHz, std::span<const double> previousHz) {
  const std::size_t count = targetsHz.size();
  const double binHz = spectrum.BinHz(), resolution = spectrum.ResolutionHz();
  // A string heard without partials of its own is left out, and the strings
  // measured again without it (its comb took their share).
  std::vector<bool> excluded(count, false);
  std::vector<TStringSeries> series;
  for (std::size_t round = 0; round < count; ++round) {
    series = TFirstPass(spectrum, targetsHz, highestHz, previousHz).Run(excluded);
    bool dropped = false;
    for (std::size_t s = 0; s < count; ++s)
      if (series[s].Heard && !HasOwnPartials(series, s, spectrum)) {
        excluded[s] = true;
        dropped = true;
      }
    if (!dropped) break;
  }
  // Search and fit each heard string again in the spectrum with the first
  // partials of every other heard string masked out (-1 within their main
  // lobes; TStrumSpectrum::PeakNear takes no peak beside a masked bin), so
  // that no blend of two strings' partials pulls it (D2 under D3 and A2 in
  // Drop D); a string whose partials are all masked, or whose unmasked
  // partials are faint beside its first fit's, keeps its first fit.
  std::vector<TStringSeries> refit = series;
  for (std::size_t s = 0; s < count; ++s) {
    if (!series[s].Heard) continue;
    std::vector<float> masked = spectrum.Magnitudes();
    for (std::size_t t = 0; t < count; ++t) {
      if (t == s || !series[t].Heard) continue;
      for (int k = 1; k <= kStrongPartials; ++k) {
        const double hz = series[t].PartialHz(k);
        const auto from = static_cast<std::size_t>(std::max(0.0, std::ceil((hz - 2.5 * resolution) / binHz)));
        for (std::size_t b = from; b < masked.size() && static_cast<double>(b) * binHz <= hz + 2.5 * resolution; ++b)
          masked[b] = -1.0f;
      }
    }
    const double near = std::exp2(30.0 / 1200.0);
    TStringSeries again;
    again.F = SearchFundamental(masked, binHz, series[s].PartialHz(1) / near, series[s].PartialHz(1) * near, highestHz);
    const int rounds[] = {4, 8, kMostPartials};
    for (std::size_t r = 0; r < std::size(rounds); ++r) {
      FindPartials(again, series, s, spectrum, masked, rounds[r], highestHz, r == 0);
      Fit(again, r > 0);
    }
    FindPartials(again, series, s, spectrum, masked, kMostPartials, highestHz, false);
    int found = 0;
    double foundEnergy = 0.0, firstEnergy = 0.0;
    for (const TSeriesPartial& p : again.Partials) {
      found += p.Observed > 0.0 ? 1 : 0;
      if (p.Number <= kDecisionPartials) foundEnergy += p.Own * p.Own;
    }
    // The first fit's fundamental may be another string's partial that it
    // could not part from its own (D4 on D3's 2nd): then only its partials
    // that the masks leave are weighed against a refit that found a
    // fundamental of its own beside them.
    double clearEnergy = 0.0;
    bool firstOnOthers = false;
    for (const TSeriesPartial& p : series[s].Partials) {
      if (p.Number > kDecisionPartials) continue;
      firstEnergy += p.Own * p.Own;
      const auto bin = static_cast<std::size_t>(std::lround(p.Hz / binHz));
      if (bin < masked.size() && masked[bin] >= 0.0f)
        clearEnergy += p.Own * p.Own;
      else if (p.Number == 1)
        firstOnOthers = true;
    }
    const bool ownFundamental = !again.Partials.empty() && again.Partials.front().Number == 1;
    const double against = firstOnOthers && ownFundamental ? clearEnergy : firstEnergy;
    if (found >= 2 && foundEnergy >= kRefitShare * against) {
      Fit(again, true);
      refit[s] = again;
    }
    FindReadingPartials(refit[s], series, s, spectrum, masked, highestHz);
  }
  std::vector<TStringMeasure> result(count);
  for (std::size_t s = 0; s < count; ++s) {
    if (!series[s].Heard) continue;
    result[s].Heard = true;
    result[s].Hz = TunerHz(refit[s]);
    result[s].Stretch = refit[s].B;
    result[s].Level = std::sqrt(series[s].OwnEnergy);
  }
  return result;
}

}  // namespace tavro
