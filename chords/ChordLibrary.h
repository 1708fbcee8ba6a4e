#pragma once
// The chords the Chord Finder can name: every item of the chord list
// ("Chordlst.dat") with the notes of its fingering (the same line of
// "Chord.dat"), as pitch classes. Core: no Qt.
//
// A chord is judged by the notes it contains, so two names with the same
// pitch classes (C6 and Am7, Csus2 and Gsus4) are the same chord here.
// The perfect fifth above the name's root is optional: a played voicing
// may leave it out (and the 9 chords' fingerings do), so it is listed in
// Optional rather than in Required.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavro {

// A set of pitch classes: bit p set for pitch class p (0 = C .. 11 = B).
using TPitchClasses = std::uint16_t;

struct TChordTemplate {
  int Index = 0;                 // the item's index in the chord list, from 0
  std::string Name;              // as spelled in the chord list ("C#/Dbm7")
  std::array<int, 6> Frets{};    // the fingering, string 1 (high E) first; 99 = not played
  TPitchClasses Required = 0;    // the notes that must sound
  TPitchClasses Optional = 0;    // the root's fifth, when it may be left out (not in Required)
  int Root = -1;                 // pitch class of the name's root letter, -1 when the name has none
  int Bass = -1;                 // pitch class of the fingering's lowest sounding note
};

// Pitch class of the root a chord name starts with ("C#/Dbm7" -> 1, "Bb" -> 10,
// "Am/G" -> 9), or -1 when it does not start with a letter A..G.
int ChordNameRoot(const std::string& name);

// The template of chord list item index called name with the fingering
// frets (string 1 first, 0..24 a fret, any other value a string not played),
// in standard tuning. Nothing when fewer than three pitch classes sound:
// such an item (a power chord, a missing fingering) cannot be told by ear.
std::optional<TChordTemplate> MakeChordTemplate(int index, const std::string& name, const std::array<int, 6>& frets);

struct TChordLibrary {
  std::vector<TChordTemplate> Chords;  // in chord list order, items without a template left out
  std::string Error;                   // empty when both files were read
};

// Reads the chord list and the chord file (the program passes the bare
// names "Chordlst.dat" and "Chord.dat", found in the current directory).
// Error says what went wrong: a missing or unreadable file, one that is not
// a regular file (a FIFO or device is never opened), a chord list
// without items, a malformed number or a missing line in the chord file
// (with its line number). Called by tavro-scan --chords and the Chord
// Finder window.
TChordLibrary ReadChordLibrary(const std::filesystem::path& listPath, const std::filesystem::path& chordPath);

}  // namespace tavro
