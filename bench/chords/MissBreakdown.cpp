/*
 * Tallies the chord benchmark's misses into titled tables of counts and prints them. AddStrum
 * sorts each wrong name at the two check times by cause, played type, source and font. It also
 * records which type was named for which, and the intervals of wrong notes above the bass.
 * AddStretch counts names told where none belong. Cause, AddStrum and AddStretch index chords_ by
 * chord number, so a non-negative chord must lie within it.
 */
#include "bench/chords/MissBreakdown.h"

#include <algorithm>
#include <cstdio>

namespace tavro::bench {

namespace {

// Indexed by semitones above the bass, 0..11.
constexpr const char* kIntervals[] = {"unison", "m2", "M2 (9th harmonic)", "m3", "M3 (5th harmonic)", "P4",
                                      "tritone", "P5 (3rd harmonic)", "m6", "M6", "m7 (7th harmonic)", "M7"};

// A name is right when every required note was played and no played note lies outside the chord's
// notes; optional notes may be present or absent.
bool Right(const TChordTemplate& chord, unsigned played) {
  const unsigned all = chord.Required | chord.Optional;
  return (chord.Required & ~played) == 0 && (played & ~all) == 0;
}

// The chord's name with its root letter (and accidental, "C#/Db") taken off: its type.
std::string Suffix(const std::string& name) {
  // For "C#/Dbm7", skipping 'C' and then '#' reaches index 2, and "/Db" moves it to 5, leaving
  // "m7". "Bb" leaves "", which callers here read as major.
  std::size_t at = 1;
  if (name.size() > at && (name[at] == '#' || name[at] == 'b')) ++at;
  if (name.size() > at + 2 && name[at] == '/') at += 3;
  return name.substr(std::min(at, name.size()));
}

}  // namespace

std::string TMissBreakdown::TypeOf(unsigned played) const {
  // The first matching template in list order wins, so the order of chords_ decides the type when
  // several fit.
  for (const TChordTemplate& c : chords_)
    if (Right(c, played)) return Suffix(c.Name).empty() ? "major" : Suffix(c.Name);
  return "(not in the list)";
}

std::string TMissBreakdown::Cause(unsigned played, int chord) const {
  // Checked before indexing, since -1 means no name was in force.
  if (chord < 0) return "no name";
  const TChordTemplate& c = chords_[static_cast<std::size_t>(chord)];
  const unsigned all = c.Required | c.Optional;
  const bool tooMany = (c.Required & ~played) != 0;  // the name has a note that was not played
  const bool leftOut = (played & ~all) != 0;          // a played note is not in the name
  if (tooMany && leftOut) return "a note too many and a played note left out";
  if (tooMany) return "a note too many";
  if (leftOut) return "a played note left out";
  return "right";
}

void TMissBreakdown::AddStrum(unsigned played, int bass, const std::string& source, const std::string& font,
                              int early, int late, double firstRightMs) {
  for (const auto& [when, chord] : {std::pair<const char*, int>{"0.4 s", early}, {"1.5 s", late}}) {
    std::string cause = Cause(played, chord);
    if (cause == "right") continue;
    // A firstRightMs of 1e9 or more means never. Both notes can apply at either check time, so a
    // late miss can still carry "after a right name".
    if (firstRightMs > 400.0 && firstRightMs < 1e9) cause += ", a right name after 0.4 s";
    if (firstRightMs <= 400.0) cause += ", after a right name";
    ++tables_[std::string("misses ") + when + ", by cause"][cause];
    ++tables_[std::string("misses ") + when + ", by played chord type"][TypeOf(played)];
    ++tables_[std::string("misses ") + when + ", by voicing source"][source];
    ++tables_[std::string("misses ") + when + ", by font"][font];
    if (chord < 0) continue;
    const TChordTemplate& c = chords_[static_cast<std::size_t>(chord)];
    ++tables_[std::string("misses ") + when + ", played chord type -> type named"]
             [TypeOf(played) + " -> " + (Suffix(c.Name).empty() ? "major" : Suffix(c.Name))];
    const unsigned all = c.Required | c.Optional;
    for (int pc = 0; pc < 12; ++pc) {
      // Normalised to 0..11. With bass 4, pitch class 11 gives 7 (P5), and pitch class 2 gives -2,
      // then 10 (m7).
      const int above = ((pc - bass) % 12 + 12) % 12;
      if (((c.Required & ~played) >> pc) & 1u)
        ++tables_[std::string("misses ") + when + ", notes named but not played, above the bass"][kIntervals[above]];
      if (((played & ~all) >> pc) & 1u)
        ++tables_[std::string("misses ") + when + ", notes played but not named, above the bass"][kIntervals[above]];
    }
  }
}

void TMissBreakdown::AddStretch(const std::string& kind, const std::vector<int>& told) {
  for (const int chord : told)
    if (chord >= 0) ++tables_["names told on " + kind][Suffix(chords_[static_cast<std::size_t>(chord)].Name)];
}

void TMissBreakdown::Print() const {
  // std::map orders the tables, so they print by title.
  for (const auto& [title, rows] : tables_) {
    std::vector<std::pair<int, std::string>> sorted;
    // Counts are negated so that the ascending sort lists the largest counts first, with ties
    // ordered by row name.
    for (const auto& [row, n] : rows) sorted.emplace_back(-n, row);
    std::sort(sorted.begin(), sorted.end());
    std::printf("breakdown: %s\n", title.c_str());
    for (const auto& [n, row] : sorted) std::printf("  %5d  %s\n", -n, row.c_str());
  }
}

}  // namespace tavro::bench
