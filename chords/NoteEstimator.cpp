#include "chords/NoteEstimator.h"

#include <algorithm>
#include <cmath>

namespace tavro {

namespace {

// Partial weights (f0 + alpha) / (h f0 + beta), Klapuri's values.
constexpr double kAlphaHz = 52.0;
constexpr double kBetaHz = 320.0;

double HzOfNote(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

double Weight(int note, int harmonic) {
  const double f0 = HzOfNote(note);
  return (f0 + kAlphaHz) / (harmonic * f0 + kBetaHz);
}

}  // namespace

double TNoteEstimator::PartialExcess(std::span<const TSpectralPeak> peaks, int note, int base, int harmonic) const {
  // The base's partial between two of its neighbours is expected near their
  // geometric mean (a string's partials fall smoothly with their number):
  // a note whose own peak stands well above that is more than the partial.
  const auto& row = match_[static_cast<std::size_t>(base - kLowestNote)];
  const int own = match_[static_cast<std::size_t>(note - kLowestNote)][0];
  if (own < 0 || harmonic < 2 || harmonic >= kHarmonics) return -1.0;
  const int below = row[static_cast<std::size_t>(harmonic - 2)];
  const int above = row[static_cast<std::size_t>(harmonic)];
  if (below < 0 || above < 0) return -1.0;
  const double expected =
      std::sqrt(peaks[static_cast<std::size_t>(below)].Amplitude * peaks[static_cast<std::size_t>(above)].Amplitude);
  return peaks[static_cast<std::size_t>(own)].Amplitude / expected;
}

void TNoteEstimator::Cancel(int candidate, int firstHarmonic) {
  // Each partial goes down by the mean of it and its neighbours, read before
  // any of them is reduced: a partial that stands out (another note's)
  // keeps its excess.
  const auto& row = match_[static_cast<std::size_t>(candidate)];
  std::array<double, kHarmonics> before{};
  for (int h = 0; h < kHarmonics; ++h)
    before[static_cast<std::size_t>(h)] =
        row[static_cast<std::size_t>(h)] < 0 ? 0.0 : amplitude_[static_cast<std::size_t>(row[static_cast<std::size_t>(h)])];
  // firstHarmonic 0: every partial; 2: the odd ones from the third on.
  const int step = firstHarmonic == 0 ? 1 : 2;
  for (int h = firstHarmonic; h < kHarmonics; h += step) {
    const int i = row[static_cast<std::size_t>(h)];
    if (i < 0) continue;
    double sum = 0.0;
    int count = 0;
    for (int j = std::max(0, h - 1); j <= std::min(kHarmonics - 1, h + 1); ++j) {
      if (row[static_cast<std::size_t>(j)] < 0) continue;
      sum += before[static_cast<std::size_t>(j)];
      ++count;
    }
    double& a = amplitude_[static_cast<std::size_t>(i)];
    a = std::max(0.0, a - std::min(a, sum / count));
  }
}

std::span<const TSoundingNote> TNoteEstimator::Estimate(std::span<const TSpectralPeak> peaks) {
  notes_.clear();
  if (peaks.empty()) return notes_;
  amplitude_.resize(peaks.size());
  for (std::size_t i = 0; i < peaks.size(); ++i) amplitude_[i] = std::sqrt(peaks[i].Amplitude);
  static const auto offsets = [] {
    std::array<double, kHarmonics> o{};
    for (int h = 0; h < kHarmonics; ++h) o[static_cast<std::size_t>(h)] = 12.0 * std::log2(h + 1.0);
    return o;
  }();
  // The strongest peak within tolerance of every partial of every
  // candidate: for one harmonic the targets rise with the candidate, so one
  // pass over the peaks serves all candidates.
  for (int h = 0; h < kHarmonics; ++h) {
    std::size_t from = 0;
    for (int c = 0; c < kCandidates; ++c) {
      const double pitch = kLowestNote + c + offsets[static_cast<std::size_t>(h)];
      while (from < peaks.size() && peaks[from].Pitch < pitch - kToleranceSemitones) ++from;
      int best = -1;
      for (std::size_t i = from; i < peaks.size() && peaks[i].Pitch <= pitch + kToleranceSemitones; ++i)
        if (best < 0 || peaks[i].Amplitude > peaks[static_cast<std::size_t>(best)].Amplitude) best = static_cast<int>(i);
      match_[static_cast<std::size_t>(c)][static_cast<std::size_t>(h)] = best;
    }
  }
  static const auto weights = [] {
    std::array<std::array<double, kHarmonics>, kCandidates> w{};
    for (int c = 0; c < kCandidates; ++c)
      for (int h = 0; h < kHarmonics; ++h)
        w[static_cast<std::size_t>(c)][static_cast<std::size_t>(h)] = Weight(kLowestNote + c, h + 1);
    return w;
  }();

  const auto Remaining = [this](int i) { return i >= 0 && amplitude_[static_cast<std::size_t>(i)] > 0.0; };
  std::array<bool, kCandidates> taken{};
  std::array<double, kCandidates> salience{};
  double first = 0.0;
  while (static_cast<int>(notes_.size()) < kMostNotes) {
    int best = -1;
    double bestSalience = 0.0;
    for (int c = 0; c < kCandidates; ++c) {
      if (taken[static_cast<std::size_t>(c)]) continue;
      double s = 0.0;
      int partials = 0;
      for (int h = 0; h < kHarmonics; ++h) {
        const int i = match_[static_cast<std::size_t>(c)][static_cast<std::size_t>(h)];
        if (i < 0 || amplitude_[static_cast<std::size_t>(i)] <= 0.0) continue;
        s += weights[static_cast<std::size_t>(c)][static_cast<std::size_t>(h)] * amplitude_[static_cast<std::size_t>(i)];
        ++partials;
      }
      // A note's own fundamental or octave must sound: a candidate below
      // the played notes (whose higher partials they supply) has neither.
      const bool based = Remaining(match_[static_cast<std::size_t>(c)][0]) || Remaining(match_[static_cast<std::size_t>(c)][1]);
      salience[static_cast<std::size_t>(c)] = based && partials >= kLeastPartials ? s : 0.0;
      if (based && partials >= kLeastPartials && s > bestSalience) {
        bestSalience = s;
        best = c;
      }
    }
    // The best may be the 3rd, 5th, 6th or 7th partial of a lower note that
    // sounds (its fundamental shows) but lost salience to the notes taken
    // before, whose partials it shares: the lower note explains the best's
    // partials and goes first.
    for (bool moved = best >= 0; moved;) {
      moved = false;
      for (const int down : {19, 28, 31, 34}) {
        const int m = best - down;
        if (m < 0 || taken[static_cast<std::size_t>(m)] || !Remaining(match_[static_cast<std::size_t>(m)][0])) continue;
        if (salience[static_cast<std::size_t>(m)] >= kSubharmonicShare * bestSalience) {
          best = m;
          bestSalience = salience[static_cast<std::size_t>(m)];
          moved = true;
          break;
        }
      }
    }
    if (best < 0 || bestSalience < kLeastSalience || bestSalience < kRelativeSalience * first) break;
    if (notes_.empty()) first = bestSalience;
    taken[static_cast<std::size_t>(best)] = true;
    notes_.push_back({kLowestNote + best, bestSalience, {-1, -1}});

    Cancel(best, 0);
    // A note taken an octave above a sounding fundamental (whose even
    // partials it holds) leaves that fundamental's odd partials behind,
    // which would read as notes of their own: they go too.
    if (best >= 12 && Remaining(match_[static_cast<std::size_t>(best - 12)][0])) Cancel(best - 12, 2);
  }
  // A weak note on a partial of a stronger lower note that is not an octave
  // of it (the 3rd, 5th, 7th, 9th ... harmonic) is that partial, not a note.
  // The lower note may have been read an octave or two too high (its even
  // partials are all there): its lower octaves whose fundamental shows as
  // a peak count as well. A note on the 3rd or 5th partial whose peak
  // stands well above what the lower note's neighbouring partials predict
  // for it is played as well, and stays.
  std::erase_if(notes_, [this, peaks](const TSoundingNote& n) {
    for (const TSoundingNote& m : notes_) {
      if (n.Salience >= kHarmonicShare * m.Salience) continue;
      for (int base = m.Note; base >= kLowestNote; base -= 12) {
        if (base != m.Note && match_[static_cast<std::size_t>(base - kLowestNote)][0] < 0) continue;
        const int distance = n.Note - base;
        if (distance < 19) continue;
        const double h = std::exp2(distance / 12.0);
        const double nearest = std::round(h);
        const bool octave = (static_cast<long>(nearest) & (static_cast<long>(nearest) - 1)) == 0;
        if (!octave && std::abs(12.0 * std::log2(h / nearest)) < kToleranceSemitones &&
            (nearest > 5.0 || PartialExcess(peaks, n.Note, base, static_cast<int>(nearest)) <= kAbovePartial))
          return true;
      }
    }
    return false;
  });
  // A note a twelfth (or two octaves and a major third) above a note whose
  // octave shows and whose fundamental does not: its partials are that
  // note's 3rd, 6th, 9th ... (5th, 10th ...). Which of the two sounds is
  // left to the chord that explains the others, unless the note's peak
  // stands well above what that note's partials predict for it.
  for (TSoundingNote& n : notes_) {
    for (std::size_t k = 0; k < n.PartialOf.size(); ++k) {
      const int below = n.Note - (k == 0 ? 19 : 28);
      if (below < kLowestNote) continue;
      if (std::any_of(notes_.begin(), notes_.end(), [below](const TSoundingNote& m) { return m.Note == below; })) continue;
      const auto& row = match_[static_cast<std::size_t>(below - kLowestNote)];
      if (row[1] < 0) continue;
      const double octave = peaks[static_cast<std::size_t>(row[1])].Amplitude;
      if (row[0] >= 0 && peaks[static_cast<std::size_t>(row[0])].Amplitude >= kMissingFundamental * octave) continue;
      const double excess = PartialExcess(peaks, n.Note, below, k == 0 ? 3 : 5);
      if (excess > kAbovePartial) continue;
      n.PartialOf[k] = below;
    }
  }
  return notes_;
}

}  // namespace tavro
