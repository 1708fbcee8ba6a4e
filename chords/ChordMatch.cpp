#include "chords/ChordMatch.h"

namespace tavro {

TPitchClasses HeardPitchClasses(const TPitchWeights& weights) {
  TPitchClasses heard = 0;
  for (std::size_t pc = 0; pc < weights.size(); ++pc)
    if (weights[pc] >= kHeardWeight) heard |= static_cast<TPitchClasses>(1u << pc);
  return heard;
}

namespace {

int MatchHeard(const std::vector<TChordTemplate>& chords, const TPitchWeights& weights, TPitchClasses heard,
               int lowestPitchClass) {
  if (__builtin_popcount(heard) < 3) return -1;
  int best = -1;
  double bestCovered = 0.0;
  int bestAbsent = 0;
  bool bestOnBass = false;
  for (std::size_t i = 0; i < chords.size(); ++i) {
    const TChordTemplate& chord = chords[i];
    const auto all = static_cast<TPitchClasses>(chord.Required | chord.Optional);
    if ((chord.Required & ~heard) != 0 || (heard & ~all) != 0) continue;
    double covered = 0.0;
    for (std::size_t pc = 0; pc < 12; ++pc)
      if ((heard >> pc) & 1u) covered += weights[pc];
    const int absent = __builtin_popcount(static_cast<TPitchClasses>(all & ~heard));
    const bool onBass = lowestPitchClass >= 0 && (chord.Root == lowestPitchClass || chord.Bass == lowestPitchClass);
    bool better = best < 0;
    if (!better && covered > bestCovered + 1e-9) better = true;
    if (!better && covered > bestCovered - 1e-9) {
      if (onBass != bestOnBass) {
        better = onBass;
      } else {
        better = absent < bestAbsent;
      }
    }
    if (better) {
      best = static_cast<int>(i);
      bestCovered = covered;
      bestAbsent = absent;
      bestOnBass = onBass;
    }
  }
  return best;
}

}  // namespace

int MatchChord(const std::vector<TChordTemplate>& chords, const TPitchWeights& weights, int lowestPitchClass) {
  const TPitchClasses heard = HeardPitchClasses(weights);
  const int all = MatchHeard(chords, weights, heard, lowestPitchClass);
  if (all >= 0 || __builtin_popcount(heard) < 4) return all;
  // No chord has every note heard: the weakest, when weak, may be a partial
  // of another note read as a note of its own. Without it, at least three
  // remain.
  std::size_t weakest = 12;
  for (std::size_t pc = 0; pc < 12; ++pc)
    if (((heard >> pc) & 1u) && (weakest == 12 || weights[pc] < weights[weakest])) weakest = pc;
  if (weights[weakest] >= kPartialWeight) return -1;
  return MatchHeard(chords, weights, static_cast<TPitchClasses>(heard & ~(1u << weakest)), lowestPitchClass);
}

}  // namespace tavro
