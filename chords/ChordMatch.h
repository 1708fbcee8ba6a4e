#pragma once
// Naming a set of heard notes from the chord library: the chord whose notes
// explain what is heard. Core: no Qt. Called by TChordRecogniser and tests.
#include <array>
#include <vector>

#include "chords/ChordLibrary.h"

namespace tavro {

// How strongly each pitch class sounds, 0..1 (1 for the strongest).
using TPitchWeights = std::array<double, 12>;

// For each pitch class, the pitch classes whose notes may sound in its
// place (empty for none): every note heard of that class lies a twelfth, or
// two octaves and a major third, above a note whose fundamental is missing
// and whose octave shows (TSoundingNote::PartialOf), so it may be that
// note's 3rd or 5th partial.
using TPartialOf = std::array<TPitchClasses, 12>;

// A pitch class counts as heard from this weight on; weaker ones are
// neither chord notes nor notes against a chord.
inline constexpr double kHeardWeight = 0.12;
// A heard pitch class below this weight may be a partial of another note.
inline constexpr double kPartialWeight = 0.5;

// The pitch classes of weights that count as heard.
TPitchClasses HeardPitchClasses(const TPitchWeights& weights);

// The index into chords of the chord named for weights, or -1 for none.
// A chord fits when every one of its required notes is heard, no other
// pitch class is heard, and at least three of its notes sound. partialOf
// lets a heard pitch class outside a chord stand for the note it may be a
// partial of, when that note is the chord's: the chord then fits with that
// note heard. Of the chords that fit, the one that needs the fewest such
// readings wins (a 9 chord whose 9th is really heard stays a 9 chord); then
// one whose root or bass is lowestPitchClass (the lowest note heard, -1
// when unknown: Am7 rather than C6 over an A, and Cm6 without its fifth
// rather than Adim over a C: a fifth above the bass shares its partials
// with the bass and is often not heard); then the one with fewer of its
// notes not heard (a triad over a seventh chord without its fifth); then
// the first in list order. When no chord fits and four or more pitch
// classes are heard, the weakest, if below kPartialWeight, is left out (a
// partial of another note read as a note of its own) and the rest are
// matched the same way. Called by TChordRecogniser (every analysis frame)
// and tests.
int MatchChord(const std::vector<TChordTemplate>& chords, const TPitchWeights& weights, int lowestPitchClass,
               const TPartialOf& partialOf);
// The same with no pitch class read as a partial.
int MatchChord(const std::vector<TChordTemplate>& chords, const TPitchWeights& weights, int lowestPitchClass);

}  // namespace tavro
