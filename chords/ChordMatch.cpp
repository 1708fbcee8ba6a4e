#include "chords/ChordMatch.h"

namespace tavro {

TPitchClasses HeardPitchClasses(const TPitchWeights& weights) {
  TPitchClasses heard = 0;
  for (std::size_t pc = 0; pc < weights.size(); ++pc)
    if (weights[pc] >= kHeardWeight) heard |= static_cast<TPitchClasses>(1u << pc);
  return heard;
}

namespace {

int MatchHeard(const std::vector<TChordTemplate>& chords, TPitchClasses heard, const TPartialOf& partialOf,
               int lowestPitchClass) {
  if (__builtin_popcount(heard) < 3) return -1;
  int best = -1;
  int bestReadings = 0;
  int bestAbsent = 0;
  bool bestOnBass = false;
  for (std::size_t i = 0; i < chords.size(); ++i) {
    const TChordTemplate& chord = chords[i];
    const auto all = static_cast<TPitchClasses>(chord.Required | chord.Optional);
    // The chord's notes heard: its own, and those a pitch class outside it
    // may stand for.
    auto hearing = static_cast<TPitchClasses>(heard & all);
    int readings = 0;
    bool fits = true;
    for (std::size_t pc = 0; pc < 12 && fits; ++pc) {
      if (((heard & ~all) >> pc & 1u) == 0) continue;
      // One note it may stand for: the lowest pitch class of the chord's.
      const auto others = static_cast<TPitchClasses>(partialOf[pc] & all);
      fits = others != 0;
      if (fits) {
        hearing |= static_cast<TPitchClasses>(1u << __builtin_ctz(others));
        ++readings;
      }
    }
    if (!fits || (chord.Required & ~hearing) != 0) continue;
    const int absent = __builtin_popcount(static_cast<TPitchClasses>(all & ~hearing));
    const bool onBass = lowestPitchClass >= 0 && (chord.Root == lowestPitchClass || chord.Bass == lowestPitchClass);
    bool better = best < 0 || readings < bestReadings;
    if (!better && readings == bestReadings) {
      if (onBass != bestOnBass) {
        better = onBass;
      } else {
        better = absent < bestAbsent;
      }
    }
    if (better) {
      best = static_cast<int>(i);
      bestReadings = readings;
      bestAbsent = absent;
      bestOnBass = onBass;
    }
  }
  return best;
}

}  // namespace

int MatchChord(const std::vector<TChordTemplate>& chords, const TPitchWeights& weights, int lowestPitchClass,
               const TPartialOf& partialOf) {
  const TPitchClasses heard = HeardPitchClasses(weights);
  const int all = MatchHeard(chords, heard, partialOf, lowestPitchClass);
  if (all >= 0 || __builtin_popcount(heard) < 4) return all;
  // No chord has every note heard: the weakest, when weak, may be a partial
  // of another note read as a note of its own. Without it, at least three
  // remain.
  std::size_t weakest = 12;
  for (std::size_t pc = 0; pc < 12; ++pc)
    if (((heard >> pc) & 1u) && (weakest == 12 || weights[pc] < weights[weakest])) weakest = pc;
  if (weights[weakest] >= kPartialWeight) return -1;
  return MatchHeard(chords, static_cast<TPitchClasses>(heard & ~(1u << weakest)), partialOf, lowestPitchClass);
}

int MatchChord(const std::vector<TChordTemplate>& chords, const TPitchWeights& weights, int lowestPitchClass) {
  return MatchChord(chords, weights, lowestPitchClass, TPartialOf{});
}

}  // namespace tavro
