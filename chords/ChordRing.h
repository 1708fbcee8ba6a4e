#pragma once
// The ring of a strum after its attack's time, for the chord recogniser:
// the chords its frames name, counted, and the name they put in place of
// one told from the attack's frames (with strings still arriving and
// transients, the attack may mislead the name). A name that the ring's
// frames hardly ever read gives way to the one nearly all of them read,
// unless that one has a note that no name told during the attack had: a
// ringing chord gains no notes (a partial that outlasts the notes around it
// reads as a note of its own late in the ring). Core: no Qt. Called by
// TChordRecogniser, once a hop.
#include <utility>
#include <vector>

#include "chords/ChordLibrary.h"

namespace tavro {

class TChordRing {
 public:
  // Frames that named a chord before the ring can rename one.
  static constexpr int kLeastFrames = 80;
  // The share of those frames that the new name needs, at least ...
  static constexpr double kShare = 0.9;
  // ... and the share that the name told may have, at most.
  static constexpr double kToldShare = 0.1;

  // A new attack, or silence: no frames, no names told.
  void Clear();
  // A name told during the attack's time, by its notes (pitch classes).
  void ToldInAttack(TPitchClasses notes);
  // Counts a frame after the attack's time that named chord (an index,
  // >= 0; notes: its pitch classes) while told (an index, -1 for none;
  // toldNotes: its pitch classes) is in force. Returns chord when it is to
  // replace told, else -1.
  int Count(int chord, TPitchClasses notes, int told, TPitchClasses toldNotes);

 private:
  std::vector<std::pair<int, int>> frames_;  // chord index, frames that named it
  int total_ = 0;                            // frames that named a chord
  TPitchClasses attackNotes_ = 0;            // the notes of the names told during the attack
};

}  // namespace tavro
