#pragma once
// The tunings the tuner offers, each with the target note of every string,
// and the choice of the string being tuned from a measured frequency. Used by
// the Tuner window and the tests. Core: no Qt.
#include <optional>
#include <string>
#include <vector>

#include "tuner/NoteNames.h"

namespace tavro {

struct TTuning {
  std::string Name;         // as the tuning list shows it, e.g. "Drop D"
  std::vector<int> Strings; // target notes (MIDI numbers), lowest string first; empty for "Chromatic"
  TSpelling Spelling = TSpelling::Sharps;  // how its notes are named: flats for a tuning named with one
};

// Every tuning in the order the list shows them; the first is "Chromatic"
// (no strings: the nearest note is the target).
const std::vector<TTuning>& Tunings();

// The tuning called name, or nullptr when there is none.
const TTuning* FindTuning(const std::string& name);

// The string being tuned when hz (> 0) sounds: the index into
// tuning.Strings of the target nearest to hz in cents, for the reference
// a4Hz; on a tie the lower string. std::nullopt for a tuning without strings.
std::optional<std::size_t> StringBeingTuned(const TTuning& tuning, double hz, double a4Hz = kDefaultA4Hz);

}  // namespace tavro
