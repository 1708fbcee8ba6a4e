#include "tuner/StrumSeries.h"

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

// A partial's frequency for the reading: where it was found when no other
// string shares it, else where the series' fit puts it.
double ReadingHz(const TStringSeries& s, const TSeriesPartial& p) {
  return p.Observed > 0.0 && p.Own >= kCleanShare * p.Observed ? p.Hz : s.PartialHz(p.Number);
}

}  // namespace

double TunerHz(const TStringSeries& s) {
  double total = 0.0;
  const TSeriesPartial* first = nullptr;
  for (const TSeriesPartial& p : s.Partials) {
    total += p.Own * p.Own;
    if (p.Number == 1) first = &p;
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
