// Generates the chord library that comes with the program: data/Chordlst.dat
// (one chord name a line) and data/Chord.dat (the six frets of the same chord
// on the same line, string 1 first, 99 for a string not played, then the name).
//
//   tavro-chordgen <dir>          writes <dir>/Chordlst.dat and <dir>/Chord.dat
//   tavro-chordgen --check <dir>  exit 1 when the files in <dir> differ from
//                                 what this generator writes
//
// Every chord is taken from voicing shapes: open chords at their own place
// and movable E-, A- and D-shape barre and jazz shapes moved to every fret.
// Of all voicings that pass the checks below, the lowest position wins (the
// lowest fretted fret, then the order of the shape lists: open chords first,
// then the E-, A- and D-shapes, then the jazz shapes).
//
// The checks, the same that tests/chords/ChordLibraryTest.cpp proves on the
// written files with its own code:
//  - the sounding pitch classes are exactly the chord's notes; every chord
//    tone sounds, except that a 9 chord may leave out its perfect fifth;
//  - the lowest sounding note is the root (or the named bass of a slash chord);
//  - fretted notes lie within four frets: highest fretted - lowest fretted <= 3;
//  - frets 0..15 and at least three strings sound;
//  - at most four fingers, where one finger may bar several strings at one
//    fret when every string between them is fretted at that fret or higher.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMuted = 99;
constexpr int kMaxSpan = 3;
constexpr int kMaxFret = 15;
constexpr int kMaxFingers = 4;

// Open-string pitches in chart order, string 6 (E2) to string 1 (E4), as MIDI
// note numbers.
constexpr std::array<int, 6> kOpenPitch = {40, 45, 50, 55, 59, 64};

const std::array<const char*, 12> kSharpName = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const std::array<const char*, 12> kFlatAlias = {"", "Db", "", "Eb", "", "", "Gb", "", "Ab", "", "Bb", ""};

struct Quality {
  const char* suffix;
  std::vector<int> tones;     // semitones above the root
  std::vector<int> omittable;  // tones that may be left out
};

// The sixteen qualities, in the order the list shows them for every root.
const std::vector<Quality> kQualities = {
    {"", {0, 4, 7}, {}},          {"m", {0, 3, 7}, {}},         {"7", {0, 4, 7, 10}, {}},
    {"maj7", {0, 4, 7, 11}, {}},  {"m7", {0, 3, 7, 10}, {}},    {"sus2", {0, 2, 7}, {}},
    {"sus4", {0, 5, 7}, {}},      {"dim", {0, 3, 6}, {}},       {"dim7", {0, 3, 6, 9}, {}},
    {"aug", {0, 4, 8}, {}},       {"6", {0, 4, 7, 9}, {}},      {"m6", {0, 3, 7, 9}, {}},
    {"9", {0, 4, 7, 10, 2}, {7}}, {"add9", {0, 4, 7, 2}, {}},   {"7sus4", {0, 5, 7, 10}, {}},
    {"m7b5", {0, 3, 6, 10}, {}},
};

// Chart order (string 6 first). In a movable shape the numbers are offsets
// from the root's fret on the shape's lowest sounding string (offset 0 there);
// in an open chord they are frets. "x": string not played.
struct Shape {
  const char* quality;
  const char* frets;
};
struct OpenChord {
  const char* root;
  const char* quality;
  const char* frets;
};
struct SlashChord {
  const char* name;
  const char* root;
  const char* quality;
  const char* bass;
  const char* frets;
};

// Open chords whose shape is not one of the movable shapes at fret 0.
const std::vector<OpenChord> kOpenChords = {
    {"C", "", "x 3 2 0 1 0"},      {"C", "maj7", "x 3 2 0 0 0"}, {"C", "sus2", "x 3 0 0 3 3"},
    {"C", "sus4", "x 3 3 0 1 1"},  {"C", "add9", "x 3 2 0 3 0"}, {"C", "aug", "x 3 2 1 1 0"},
    {"E", "sus2", "0 2 4 4 0 0"},  {"F", "maj7", "x x 3 2 1 0"}, {"F", "sus2", "x x 3 0 1 1"},
    {"F", "aug", "x x 3 2 2 1"},   {"G", "", "3 2 0 0 0 3"},     {"G", "7", "3 2 0 0 0 1"},
    {"G", "maj7", "3 2 0 0 0 2"},  {"G", "6", "3 2 0 0 0 0"},    {"G", "sus2", "3 0 0 2 3 3"},
    {"G", "sus4", "3 x 0 0 1 3"},  {"G", "aug", "3 2 1 0 0 3"},  {"G", "add9", "3 x 0 2 0 3"},
    {"A", "dim7", "x 0 1 2 1 2"},  {"A", "9", "x 0 2 4 2 3"},    {"B", "7", "x 2 1 2 0 2"},
};

// Movable barre shapes: E-shape (root on string 6), A-shape (string 5) and
// D-shape (string 4). At fret 0 they are the open E, A and D chords.
const std::vector<Shape> kShapes = {
    // E-shape
    {"", "0 2 2 1 0 0"}, {"m", "0 2 2 0 0 0"}, {"7", "0 2 0 1 0 0"}, {"maj7", "0 2 1 1 0 0"},
    {"m7", "0 2 0 0 0 0"}, {"sus4", "0 2 2 2 0 0"}, {"dim", "0 1 2 0 x x"}, {"aug", "0 3 2 1 1 0"},
    {"6", "0 2 2 1 2 0"}, {"m6", "0 2 2 0 2 0"}, {"9", "0 2 0 1 0 2"}, {"add9", "0 2 2 1 0 2"},
    {"7sus4", "0 2 0 2 0 0"},
    // A-shape
    {"", "x 0 2 2 2 0"}, {"m", "x 0 2 2 1 0"}, {"7", "x 0 2 0 2 0"}, {"maj7", "x 0 2 1 2 0"},
    {"m7", "x 0 2 0 1 0"}, {"sus2", "x 0 2 2 0 0"}, {"sus4", "x 0 2 2 3 0"}, {"dim", "x 0 1 2 1 x"},
    {"dim7", "x 0 1 -1 1 x"}, {"aug", "x 0 3 2 2 1"}, {"6", "x 0 2 2 2 2"}, {"m6", "x 0 2 2 1 2"},
    {"9", "x 0 -1 0 0 0"}, {"add9", "x 0 2 4 2 0"}, {"add9", "x 0 -1 -3 0 -3"}, {"7sus4", "x 0 2 0 3 0"},
    {"m7b5", "x 0 1 0 1 x"},
    // D-shape
    {"", "x x 0 2 3 2"}, {"m", "x x 0 2 3 1"}, {"7", "x x 0 2 1 2"}, {"maj7", "x x 0 2 2 2"},
    {"m7", "x x 0 2 1 1"}, {"sus2", "x x 0 2 3 0"}, {"sus4", "x x 0 2 3 3"}, {"dim", "x x 0 1 3 1"},
    {"dim7", "x x 0 1 0 1"}, {"aug", "x x 0 3 3 2"}, {"6", "x x 0 2 0 2"}, {"m6", "x x 0 2 0 1"},
    {"9", "x x 0 -1 1 0"}, {"add9", "x x 0 -1 -2 0"}, {"7sus4", "x x 0 2 1 3"}, {"m7b5", "x x 0 1 1 1"},
};

// Jazz shapes: a string inside the chord is left out (damped by a finger),
// so they are used only as closed grips, never with an open string.
const std::vector<Shape> kJazzShapes = {
    {"7", "0 x 0 1 0 x"}, {"maj7", "0 x 1 1 0 x"}, {"m7", "0 x 0 0 0 x"}, {"dim7", "0 x -1 0 -1 x"},
    {"m7b5", "0 x 0 0 -1 x"}, {"6", "0 x -1 1 0 x"}, {"9", "0 x 0 1 0 2"}, {"7", "x 0 x 0 2 0"},
    {"maj7", "x 0 x 1 2 0"}, {"m7", "x 0 x 0 1 0"}, {"m6", "x 0 x -1 1 0"},
};

// A few chords over another bass note, after the 192 chords.
const std::vector<SlashChord> kSlashChords = {
    {"D/F#", "D", "", "F#", "2 x 0 2 3 2"}, {"G/B", "G", "", "B", "x 2 0 0 0 3"},
    {"C/E", "C", "", "E", "0 3 2 0 1 0"},   {"C/G", "C", "", "G", "3 3 2 0 1 0"},
    {"Am/G", "A", "m", "G", "3 0 2 2 1 0"}, {"F/C", "F", "", "C", "x 3 3 2 1 1"},
    {"D/A", "D", "", "A", "x 0 0 2 3 2"},
};

using Frets = std::array<int, 6>;  // chart order: [0] string 6 ... [5] string 1

std::optional<int> NoteIndex(const std::string& name) {
  for (int i = 0; i < 12; ++i)
    if (name == kSharpName[static_cast<std::size_t>(i)]) return i;
  return std::nullopt;
}

const Quality& QualityOf(const std::string& suffix) {
  for (const Quality& q : kQualities)
    if (suffix == q.suffix) return q;
  std::cerr << "chordgen: unknown quality \"" << suffix << "\"\n";
  std::exit(2);
}

int RootOf(const std::string& name) {
  const auto i = NoteIndex(name);
  if (!i) {
    std::cerr << "chordgen: unknown root \"" << name << "\"\n";
    std::exit(2);
  }
  return *i;
}

// Parses "x 0 -1 2 ..." into six values; muted strings become kMuted.
Frets ParseFrets(const char* text) {
  std::istringstream in(text);
  Frets f{};
  for (int& v : f) {
    std::string word;
    in >> word;
    v = word == "x" ? kMuted : std::stoi(word);
  }
  return f;
}

int PitchClass(int pitch) { return ((pitch % 12) + 12) % 12; }

int FingersNeeded(const Frets& f) {
  int fretted = 0;
  for (int v : f)
    if (v != kMuted && v > 0) ++fretted;
  int bestBarre = 0;
  for (int fret : f) {
    if (fret == kMuted || fret <= 0) continue;
    // Runs of neighbouring strings all fretted at this fret or higher.
    int inRun = 0;
    for (int s = 0; s <= 6; ++s) {
      const bool covered = s < 6 && f[s] != kMuted && f[s] >= fret;
      if (covered) {
        if (f[s] == fret) ++inRun;
      } else {
        bestBarre = std::max(bestBarre, inRun);
        inRun = 0;
      }
    }
  }
  return bestBarre >= 2 ? fretted - bestBarre + 1 : fretted;
}

// True when the fingering f sounds exactly the chord (root, quality) over
// bass and is playable by the rules at the top of this file.
bool Passes(const Frets& f, int root, const Quality& q, int bass) {
  int sounding = 0, lowest = -1, minFretted = kMaxFret + 1, maxFretted = -1;
  std::array<bool, 12> heard{};
  for (std::size_t s = 0; s < 6; ++s) {
    if (f[s] == kMuted) continue;
    if (f[s] < 0 || f[s] > kMaxFret) return false;
    const int pitch = kOpenPitch[s] + f[s];
    if (lowest < 0 || pitch < lowest) lowest = pitch;
    heard[static_cast<std::size_t>(PitchClass(pitch))] = true;
    ++sounding;
    if (f[s] > 0) {
      minFretted = std::min(minFretted, f[s]);
      maxFretted = std::max(maxFretted, f[s]);
    }
  }
  if (sounding < 3) return false;
  if (maxFretted >= 0 && maxFretted - minFretted > kMaxSpan) return false;
  if (PitchClass(lowest) != bass) return false;
  std::array<bool, 12> allowed{};
  for (int t : q.tones) allowed[static_cast<std::size_t>(PitchClass(root + t))] = true;
  allowed[static_cast<std::size_t>(bass)] = true;
  for (std::size_t pc = 0; pc < 12; ++pc)
    if (heard[pc] && !allowed[pc]) return false;
  for (int t : q.tones) {
    const bool omittable = std::find(q.omittable.begin(), q.omittable.end(), t) != q.omittable.end();
    if (!heard[static_cast<std::size_t>(PitchClass(root + t))] && !omittable) return false;
  }
  if (!heard[static_cast<std::size_t>(bass)]) return false;
  return FingersNeeded(f) <= kMaxFingers;
}

int Position(const Frets& f) {
  int p = 0;
  for (int v : f)
    if (v != kMuted && v > 0 && (p == 0 || v < p)) p = v;
  return p;
}

struct Candidate {
  Frets frets;
  int position;
  int order;  // index in the open list, then in the shape list
};

std::optional<Frets> BestVoicing(int root, const Quality& q) {
  std::optional<Candidate> best;
  const auto offer = [&](const Frets& f, int order) {
    if (!Passes(f, root, q, root)) return;
    const Candidate c{f, Position(f), order};
    if (!best || c.position < best->position || (c.position == best->position && c.order < best->order)) best = c;
  };
  int order = 0;
  for (const OpenChord& o : kOpenChords) {
    if (RootOf(o.root) == root && std::string(o.quality) == q.suffix) offer(ParseFrets(o.frets), order);
    ++order;
  }
  const auto move = [&](const std::vector<Shape>& shapes, bool closedOnly) {
    for (const Shape& shape : shapes) {
      if (std::string(shape.quality) == q.suffix) {
        const Frets offsets = ParseFrets(shape.frets);
        const auto rootString = static_cast<std::size_t>(
            std::find_if(offsets.begin(), offsets.end(), [](int v) { return v != kMuted; }) - offsets.begin());
        for (int r = 0; r < 12; ++r) {
          if (PitchClass(kOpenPitch[rootString] + r) != root) continue;
          Frets f{};
          for (std::size_t s = 0; s < 6; ++s) f[s] = offsets[s] == kMuted ? kMuted : offsets[s] + r;
          if (closedOnly && std::find(f.begin(), f.end(), 0) != f.end()) continue;
          offer(f, order);
        }
      }
      ++order;
    }
  };
  move(kShapes, false);
  move(kJazzShapes, true);
  if (!best) return std::nullopt;
  return best->frets;
}

// One Chord.dat line: string 1 first, one space between, then the name.
std::string FretLine(const Frets& f, const std::string& name) {
  std::string line;
  for (std::size_t s = 6; s-- > 0;) line += std::to_string(f[s]) + " ";
  return line + name;
}

struct Library {
  std::string list;   // Chordlst.dat
  std::string frets;  // Chord.dat
};

Library Generate() {
  Library lib;
  bool complete = true;
  const auto add = [&](const std::string& name, const Frets& f) {
    lib.list += name + "\r\n";
    lib.frets += FretLine(f, name) + "\r\n";
  };
  for (int root = 0; root < 12; ++root) {
    std::string rootName = kSharpName[static_cast<std::size_t>(root)];
    if (*kFlatAlias[static_cast<std::size_t>(root)]) rootName += std::string("/") + kFlatAlias[static_cast<std::size_t>(root)];
    for (const Quality& q : kQualities) {
      const auto f = BestVoicing(root, q);
      if (!f) {
        std::cerr << "chordgen: no voicing for " << rootName << q.suffix << "\n";
        complete = false;
        continue;
      }
      add(rootName + q.suffix, *f);
    }
  }
  for (const OpenChord& o : kOpenChords) {
    if (!Passes(ParseFrets(o.frets), RootOf(o.root), QualityOf(o.quality), RootOf(o.root))) {
      std::cerr << "chordgen: open chord " << o.root << o.quality << " " << o.frets << " fails the checks\n";
      complete = false;
    }
  }
  for (const SlashChord& c : kSlashChords) {
    const Frets f = ParseFrets(c.frets);
    if (!Passes(f, RootOf(c.root), QualityOf(c.quality), RootOf(c.bass))) {
      std::cerr << "chordgen: " << c.name << " " << c.frets << " fails the checks\n";
      complete = false;
      continue;
    }
    add(c.name, f);
  }
  if (!complete) std::exit(1);
  return lib;
}

std::optional<std::string> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (!(argc == 2 || check)) {
    std::cerr << "usage: tavro-chordgen <dir> | tavro-chordgen --check <dir>\n";
    return 2;
  }
  const std::string dir = argv[argc - 1];
  const Library lib = Generate();
  const std::array<std::pair<std::string, const std::string*>, 2> files = {
      std::pair{dir + "/Chordlst.dat", &lib.list}, std::pair{dir + "/Chord.dat", &lib.frets}};
  int status = 0;
  for (const auto& [path, bytes] : files) {
    if (check) {
      if (ReadAll(path) != *bytes) {
        std::cerr << "chordgen: " << path << " is not what tools/ChordLibraryGen.cpp writes;"
                  << " rebuild it with the chord_library target\n";
        status = 1;
      }
    } else if (!WriteAll(path, *bytes)) {
      std::cerr << "chordgen: cannot write " << path << "\n";
      status = 1;
    }
  }
  return status;
}
