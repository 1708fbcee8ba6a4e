/*
 * Holds the fixed list of tunings, built once on first use from note names, and looks tunings up
 * by name or picks the string nearest a measured pitch. FindTuning returns a pointer into that
 * static list, so the pointer stays valid for the rest of the run. StringBeingTuned compares the
 * distance in cents from each string's target, for the given A4.
 */
#include "tuner/Tunings.h"

#include <cmath>

namespace tavro {

namespace {

// Converts names in the order given, so each tuning's strings stay lowest first.
std::vector<int> Notes(std::initializer_list<const char*> names) {
  std::vector<int> notes;
  for (const char* name : names) notes.push_back(NoteFromName(name));
  return notes;
}

}  // namespace

const std::vector<TTuning>& Tunings() {
  // Function-local static, so it is built on the first call and reused after. Only the E-flat
  // tuning sets Flats; the others keep Sharps.
  static const std::vector<TTuning> tunings = {
      {"Chromatic", {}},
      {"Standard E", Notes({"E2", "A2", "D3", "G3", "B3", "E4"})},
      {"Drop D", Notes({"D2", "A2", "D3", "G3", "B3", "E4"})},
      {"E\u266D (half step down)", Notes({"D#2", "G#2", "C#3", "F#3", "A#3", "D#4"}), TSpelling::Flats},
      {"D standard", Notes({"D2", "G2", "C3", "F3", "A3", "D4"})},
      {"Drop C", Notes({"C2", "G2", "C3", "F3", "A3", "D4"})},
      {"DADGAD", Notes({"D2", "A2", "D3", "G3", "A3", "D4"})},
      {"Open G", Notes({"D2", "G2", "D3", "G3", "B3", "D4"})},
      {"Open D", Notes({"D2", "A2", "D3", "F#3", "A3", "D4"})},
      {"Open E", Notes({"E2", "B2", "E3", "G#3", "B3", "E4"})},
      {"7-string B", Notes({"B1", "E2", "A2", "D3", "G3", "B3", "E4"})},
      {"4-string bass", Notes({"E1", "A1", "D2", "G2"})},
      {"5-string bass", Notes({"B0", "E1", "A1", "D2", "G2"})},
  };
  return tunings;
}

const TTuning* FindTuning(const std::string& name) {
  // Linear search by exact name; the first match wins.
  for (const TTuning& tuning : Tunings())
    if (tuning.Name == name) return &tuning;
  return nullptr;
}

std::optional<std::size_t> StringBeingTuned(const TTuning& tuning, double hz, double a4Hz) {
  std::optional<std::size_t> best;
  // The !best test below makes the first string the starting candidate, so this initial value is
  // never compared.
  double bestDistance = 0.0;
  for (std::size_t i = 0; i < tuning.Strings.size(); ++i) {
    const double distance = std::abs(CentsBetween(hz, NoteHz(tuning.Strings[i], a4Hz)));
    if (!best || distance < bestDistance - 1e-9) {  // a tie (to rounding) keeps the lower string
      best = i;
      bestDistance = distance;
    }
  }
  // For example, 110 Hz in Standard E at 440 Hz is 0 cents from A2 and about 500 from E2, so the
  // result is 1. Chromatic has no strings and gives nullopt.
  return best;
}

}  // namespace tavro
