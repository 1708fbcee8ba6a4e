/*
 * Tallies, per chord index, the ring's frames that named it; Count renames once nearly all frames
 * read one chord and almost none the told one.
 */
#include "chords/ChordRing.h"

namespace tavro {

void TChordRing::Clear() {
  frames_.clear();
  total_ = 0;
  attackNotes_ = 0;
}

void TChordRing::ToldInAttack(TPitchClasses notes) { attackNotes_ |= notes; }

int TChordRing::Count(int chord, TPitchClasses notes, int told, TPitchClasses toldNotes) {
  ++total_;
  int mine = 0, theirs = 0;
  bool found = false;
  for (auto& [c, n] : frames_) {
    if (c == chord) {
      found = true;
      theirs = ++n;
    }
    if (c == told) mine = n;
  }
  if (!found) frames_.emplace_back(chord, theirs = 1);
  const bool newNote = (notes & ~(toldNotes | attackNotes_)) != 0;
  if (chord == told || newNote || total_ < kLeastFrames) return -1;
  // With total_ at 80, chord needs 72 frames or more and told 8 or fewer.
  return theirs >= kShare * total_ && mine <= kToldShare * total_ ? chord : -1;
}

}  // namespace tavro
