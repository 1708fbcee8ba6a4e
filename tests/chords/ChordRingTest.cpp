// The ring's second reading of a strum (TChordRing): a table of frame runs
// after the attack's time, each with the name told and the names told
// during the attack, and whether the ring renames the strum.
#include <gtest/gtest.h>

#include <vector>

#include "chords/ChordRing.h"

namespace tavro {
namespace {

constexpr TPitchClasses Classes(std::initializer_list<int> pcs) {
  TPitchClasses set = 0;
  for (const int pc : pcs) set = static_cast<TPitchClasses>(set | (1u << pc));
  return set;
}

// Chord indices and notes for the table.
constexpr int kEm = 1, kCmaj7 = 2, kE = 3, kEadd9 = 4, kFsm = 5, kFsm7 = 6;
constexpr TPitchClasses kNotes[] = {0,
                                    Classes({4, 7, 11}),         // Em
                                    Classes({0, 4, 7, 11}),      // Cmaj7
                                    Classes({4, 8, 11}),         // E
                                    Classes({4, 8, 11, 6}),      // Eadd9
                                    Classes({6, 9, 1}),          // F#m
                                    Classes({6, 9, 1, 4})};      // F#m7

struct TRun {
  int chord;
  int frames;
};

struct TRingCase {
  const char* what;
  int told;                   // the name in force
  std::vector<int> inAttack;  // the names told during the attack
  std::vector<TRun> ring;     // the frames after the attack's time, in order
  int renamed;                // the name the ring puts in place of told by its end, -1 none
};

TEST(ChordRing, framesAfterTheAttack_renameTheStrumOnlyWhenNearlyAllReadAnotherName) {
  const TRingCase cases[] = {
      {"80 frames all read Em after Cmaj7 (a note of the attack damped)", kCmaj7, {kCmaj7}, {{kEm, 80}}, kEm},
      {"79 frames are too few", kCmaj7, {kCmaj7}, {{kEm, 79}}, -1},
      {"the name told read by 8 of 80 frames", kCmaj7, {kCmaj7}, {{kCmaj7, 8}, {kEm, 72}}, kEm},
      {"the name told read by 9 of 80 frames", kCmaj7, {kCmaj7}, {{kCmaj7, 9}, {kEm, 71}}, -1},
      {"Em read by fewer than 90 % of the frames", kCmaj7, {kCmaj7}, {{kE, 10}, {kEm, 70}}, -1},
      {"E rings as Eadd9: F# no name of the attack had", kE, {kE}, {{kEadd9, 100}}, -1},
      {"F#m rings as F#m7, told early in the attack", kFsm, {kFsm7, kFsm}, {{kFsm7, 80}}, kFsm7},
      {"nothing told during the attack: every note is new", -1, {}, {{kEm, 80}}, -1},
  };
  for (const TRingCase& c : cases) {
    TChordRing ring;
    ring.Clear();
    for (const int t : c.inAttack) ring.ToldInAttack(kNotes[t]);
    int renamed = -1;
    for (const TRun& run : c.ring)
      for (int i = 0; i < run.frames && renamed < 0; ++i)
        renamed = ring.Count(run.chord, kNotes[run.chord], c.told, c.told < 0 ? 0 : kNotes[c.told]);
    EXPECT_EQ(renamed, c.renamed) << c.what;
  }
}

}  // namespace
}  // namespace tavro
