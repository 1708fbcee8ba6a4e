/*
 * Checks the built-in tuning list and the choice of the string being tuned: the list's order,
 * names and string notes, lookup by exact name, and that StringBeingTuned picks the string whose
 * target lies nearest in cents. Notes outside every string go to the outermost one, and Chromatic
 * has no strings, so it yields no string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tuner/Tunings.h"

namespace tavro {
namespace {

// Each MIDI note is spelled with the tuning's own Spelling, which is why the half-step-down tuning
// must read as E♭2 and not as a sharp name.
std::vector<std::string> StringNames(const TTuning& tuning) {
  std::vector<std::string> names;
  for (const int note : tuning.Strings) names.push_back(NoteName(note, tuning.Spelling));
  return names;
}

TEST(Tunings, ListHasEveryTuningInOrderWithItsStrings) {
  const struct {
    const char* Name;
    std::vector<std::string> Strings;
  } expected[] = {
      {"Chromatic", {}},
      {"Standard E", {"E2", "A2", "D3", "G3", "B3", "E4"}},
      {"Drop D", {"D2", "A2", "D3", "G3", "B3", "E4"}},
      {"E\u266D (half step down)", {"E\u266D2", "A\u266D2", "D\u266D3", "G\u266D3", "B\u266D3", "E\u266D4"}},
      {"D standard", {"D2", "G2", "C3", "F3", "A3", "D4"}},
      {"Drop C", {"C2", "G2", "C3", "F3", "A3", "D4"}},
      {"DADGAD", {"D2", "A2", "D3", "G3", "A3", "D4"}},
      {"Open G", {"D2", "G2", "D3", "G3", "B3", "D4"}},
      {"Open D", {"D2", "A2", "D3", "F#3", "A3", "D4"}},
      {"Open E", {"E2", "B2", "E3", "G#3", "B3", "E4"}},
      {"7-string B", {"B1", "E2", "A2", "D3", "G3", "B3", "E4"}},
      {"4-string bass", {"E1", "A1", "D2", "G2"}},
      {"5-string bass", {"B0", "E1", "A1", "D2", "G2"}},
  };
  ASSERT_EQ(Tunings().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(Tunings()[i].Name, expected[i].Name);
    EXPECT_EQ(StringNames(Tunings()[i]), expected[i].Strings) << expected[i].Name;
    // FindTuning must return the entry inside the list itself, so the addresses are compared.
    EXPECT_EQ(FindTuning(expected[i].Name), &Tunings()[i]);
  }
  // A name that only begins one in the list, as "Standard" begins "Standard E", finds nothing.
  EXPECT_EQ(FindTuning("Standard"), nullptr);
}

TEST(Tunings, StringBeingTunedIsTheNearestTargetInCents) {
  const TTuning& standard = *FindTuning("Standard E");
  const TTuning& bass5 = *FindTuning("5-string bass");
  const struct {
    const TTuning* Tuning;
    double Hz, A4;
    std::optional<std::size_t> String;
  } cases[] = {
      {&standard, 82.41, 440.0, 0},   // low E in tune
      {&standard, 77.0, 440.0, 0},    // low E a semitone flat
      {&standard, 100.0, 440.0, 1},   // nearer A2 (110) than E2 (82.4) in cents
      {&standard, 95.0, 440.0, 0},    // nearer E2
      {&standard, 329.0, 440.0, 5},   // high E
      {&standard, 2000.0, 440.0, 5},  // above every string: the highest
      {&standard, 20.0, 440.0, 0},    // below every string: the lowest
      {&standard, 246.0, 415.0, 4},   // B3
      {&bass5, 31.0, 440.0, 0},       // low B
      {&bass5, 41.0, 440.0, 1},       // E1
      {FindTuning("Chromatic"), 440.0, 440.0, std::nullopt},
  };
  // Traced for 95 Hz: it lies about 246 cents above E2 and 254 below A2, so string 0 wins. With A4
  // at 415, B3 moves to about 233 Hz, and 246 Hz still picks string 4.
  for (const auto& c : cases)
    EXPECT_EQ(StringBeingTuned(*c.Tuning, c.Hz, c.A4), c.String) << c.Tuning->Name << " " << c.Hz << " Hz";
}

TEST(Tunings, EqualDistanceGoesToTheLowerString) {
  const TTuning& standard = *FindTuning("Standard E");
  // The geometric middle of E2 and A2 lies 250 cents from both.
  const double middle = std::sqrt(NoteHz(40) * NoteHz(45));
  // The tie goes to index 0, the lower string.
  EXPECT_EQ(StringBeingTuned(standard, middle), 0u);
}

}  // namespace
}  // namespace tavro
