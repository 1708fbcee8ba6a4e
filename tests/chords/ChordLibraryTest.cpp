// Proves every line of the chord library that comes with the program
// (data/Chordlst.dat and data/Chord.dat), with its own music theory: it does
// not share code with the generator in tools/.
//
// For each chord it computes the notes the fingering sounds in standard
// tuning (E2 A2 D3 G3 B3 E4) and checks them against the chord's name:
//  - the sounding pitch classes are exactly the chord's notes (plus the bass
//    of a slash chord); every chord tone sounds, except that a 9 chord may
//    leave out its perfect fifth, as players do;
//  - the lowest sounding note is the root, or the bass after the slash;
//  - fretted notes lie within four frets: highest - lowest fretted <= 3;
//  - frets are 0..15 or 99 (not played), at least three strings sound, and
//    at most four fingers are needed (one of them may bar strings at one fret
//    when every string between is fretted there or higher).
// And of the files as a whole: CR LF after every line and nowhere else, the
// two files pair line by line (the name after the frets is the list's item),
// the program's own readers read the same frets, and all 12 roots x 16
// qualities are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chords/ChordFile.h"
#include "chords/ChordList.h"
#include "base/TextReader.h"

namespace {

// MIDI numbers of the open strings, string 1 (E4) first, as the file lists them.
constexpr std::array<int, 6> kOpenString = {64, 59, 55, 50, 45, 40};
constexpr int kNotPlayed = 99;

// The twelve roots as the list spells them: sharps, with the flat name after
// a slash where there is one.
const std::map<std::string, int> kNoteNames = {
    {"C", 0}, {"C#", 1}, {"Db", 1}, {"D", 2},  {"D#", 3},  {"Eb", 3}, {"E", 4},  {"F", 5},
    {"F#", 6}, {"Gb", 6}, {"G", 7},  {"G#", 8}, {"Ab", 8}, {"A", 9},  {"A#", 10}, {"Bb", 10}, {"B", 11},
};

struct Quality {
  std::set<int> intervals;  // semitones above the root
  std::set<int> mayOmit;
};

// Chord symbols as chord charts write them.
const std::map<std::string, Quality> kQualities = {
    {"", {{0, 4, 7}, {}}},           {"m", {{0, 3, 7}, {}}},         {"7", {{0, 4, 7, 10}, {}}},
    {"maj7", {{0, 4, 7, 11}, {}}},   {"m7", {{0, 3, 7, 10}, {}}},    {"sus2", {{0, 2, 7}, {}}},
    {"sus4", {{0, 5, 7}, {}}},       {"dim", {{0, 3, 6}, {}}},       {"dim7", {{0, 3, 6, 9}, {}}},
    {"aug", {{0, 4, 8}, {}}},        {"6", {{0, 4, 7, 9}, {}}},      {"m6", {{0, 3, 7, 9}, {}}},
    {"9", {{0, 4, 7, 10, 14}, {7}}}, {"add9", {{0, 4, 7, 14}, {}}},  {"7sus4", {{0, 5, 7, 10}, {}}},
    {"m7b5", {{0, 3, 6, 10}, {}}},
};

struct ChordName {
  int root = 0;
  std::string quality;
  int bass = 0;  // the root unless the name has "/bass" at its end
};

// Reads a note name (letter and optional '#' or 'b') at the front of text.
std::optional<std::pair<int, std::size_t>> NoteAt(const std::string& text, std::size_t at) {
  for (std::size_t len : {2u, 1u}) {
    if (at + len > text.size()) continue;
    const auto it = kNoteNames.find(text.substr(at, len));
    if (it != kNoteNames.end()) return std::pair{it->second, len};
  }
  return std::nullopt;
}

// Root, optional "/flat alias" of the root, quality, optional "/bass".
std::optional<ChordName> ParseChordName(const std::string& name) {
  const auto root = NoteAt(name, 0);
  if (!root || name.substr(0, root->second).find('b') != std::string::npos) return std::nullopt;
  ChordName c;
  c.root = root->first;
  c.bass = c.root;
  std::size_t at = root->second;
  // A flat alias names the root again ("C#/Db"); a different note is a bass.
  if (at < name.size() && name[at] == '/') {
    const auto alias = NoteAt(name, at + 1);
    if (alias && alias->first == c.root && alias->second == 2 && name[at + 2] == 'b') at += 1 + alias->second;
  }
  const std::size_t slash = name.find('/', at);
  c.quality = name.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
  if (!kQualities.count(c.quality)) return std::nullopt;
  if (slash != std::string::npos) {
    const auto bass = NoteAt(name, slash + 1);
    if (!bass || slash + 1 + bass->second != name.size() || bass->first == c.root) return std::nullopt;
    c.bass = bass->first;
  }
  return c;
}

std::string ReadLibraryFile(const char* name) {
  const char* source = std::getenv("TAVRO_SOURCE_DIR");
  if (!source) return {};
  std::ifstream in(std::string(source) + "/data/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file's lines, each of which must end in CR LF; CR and LF appear nowhere else.
std::vector<std::string> CrLfLines(const std::string& bytes, const char* file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t cr = bytes.find('\r', start);
    const std::size_t lf = bytes.find('\n', start);
    EXPECT_TRUE(cr != std::string::npos && lf == cr + 1)
        << file << " line " << lines.size() + 1 << " does not end in CR LF";
    if (cr == std::string::npos || lf != cr + 1) break;
    lines.push_back(bytes.substr(start, cr - start));
    start = lf + 1;
  }
  return lines;
}

struct Fingering {
  std::array<int, 6> frets{};  // string 1 first
  std::string name;
};

// "f1 f2 f3 f4 f5 f6 name": six whole numbers and the name, one space between.
std::optional<Fingering> ParseFretLine(const std::string& line) {
  Fingering f;
  std::size_t at = 0;
  for (int& fret : f.frets) {
    const std::size_t space = line.find(' ', at);
    if (space == std::string::npos || space == at) return std::nullopt;
    const std::string number = line.substr(at, space - at);
    if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 2) return std::nullopt;
    fret = std::stoi(number);
    at = space + 1;
  }
  f.name = line.substr(at);
  return f;
}

int PitchClass(int semitones) { return ((semitones % 12) + 12) % 12; }

// Fingers needed: one per fretted note, except that one finger may bar the
// notes at one fret on a run of neighbouring strings that are all fretted at
// that fret or higher.
int Fingers(const std::array<int, 6>& frets) {
  std::vector<int> fretted;
  for (int f : frets)
    if (f != kNotPlayed && f > 0) fretted.push_back(f);
  int barred = 0;
  for (int bar : fretted) {
    int run = 0;
    for (std::size_t s = 0; s <= frets.size(); ++s) {
      if (s < frets.size() && frets[s] != kNotPlayed && frets[s] >= bar) {
        run += frets[s] == bar ? 1 : 0;
      } else {
        barred = std::max(barred, run);
        run = 0;
      }
    }
  }
  const int n = static_cast<int>(fretted.size());
  return barred >= 2 ? n - barred + 1 : n;
}

// Empty when the fingering sounds the chord by the rules at the top; else why not.
std::string CheckFingering(const Fingering& f, const ChordName& c) {
  std::set<int> heard;
  int lowest = 1000, sounding = 0, lo = 100, hi = -1;
  for (std::size_t s = 0; s < 6; ++s) {
    const int fret = f.frets[s];
    if (fret == kNotPlayed) continue;
    if (fret < 0 || fret > 15) return "fret " + std::to_string(fret) + " out of 0..15";
    const int note = kOpenString[s] + fret;
    heard.insert(PitchClass(note));
    lowest = std::min(lowest, note);
    ++sounding;
    if (fret > 0) {
      lo = std::min(lo, fret);
      hi = std::max(hi, fret);
    }
  }
  if (sounding < 3) return "fewer than three strings sound";
  if (hi >= 0 && hi - lo > 3) return "fretted notes span more than four frets";
  if (PitchClass(lowest) != c.bass) return "the lowest note is not the root or the named bass";
  const Quality& q = kQualities.at(c.quality);
  std::set<int> wanted{c.bass};
  for (int i : q.intervals) wanted.insert(PitchClass(c.root + i));
  for (int pc : heard)
    if (!wanted.count(pc)) return "a note that is not in the chord sounds (pitch class " + std::to_string(pc) + ")";
  for (int i : q.intervals)
    if (!heard.count(PitchClass(c.root + i)) && !q.mayOmit.count(i))
      return "chord tone " + std::to_string(i) + " semitones above the root is missing";
  if (Fingers(f.frets) > 4) return "needs more than four fingers";
  return {};
}

class ChordLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("TAVRO_SOURCE_DIR"), nullptr) << "TAVRO_SOURCE_DIR is not set (CTest sets it)";
    listBytes = ReadLibraryFile("Chordlst.dat");
    fretBytes = ReadLibraryFile("Chord.dat");
    ASSERT_FALSE(listBytes.empty()) << "data/Chordlst.dat is missing or empty";
    ASSERT_FALSE(fretBytes.empty()) << "data/Chord.dat is missing or empty";
  }
  std::string listBytes, fretBytes;
};

TEST_F(ChordLibrary, BothFilesEndEveryLineInCrLfAndPairLineByLine) {
  const auto names = CrLfLines(listBytes, "Chordlst.dat");
  const auto lines = CrLfLines(fretBytes, "Chord.dat");
  ASSERT_EQ(names.size(), lines.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto f = ParseFretLine(lines[i]);
    ASSERT_TRUE(f) << "Chord.dat line " << i + 1 << " is not six numbers and a name: " << lines[i];
    EXPECT_EQ(f->name, names[i]) << "line " << i + 1;
  }
  // The program's own reader gives the same list.
  EXPECT_EQ(tavro::SplitChordList(listBytes), names);
}

TEST_F(ChordLibrary, EveryFingeringSoundsItsChord) {
  const auto lines = CrLfLines(fretBytes, "Chord.dat");
  ASSERT_FALSE(lines.empty());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto f = ParseFretLine(lines[i]);
    ASSERT_TRUE(f) << lines[i];
    const auto c = ParseChordName(f->name);
    ASSERT_TRUE(c) << "line " << i + 1 << ": cannot read the chord name \"" << f->name << "\"";
    EXPECT_EQ(CheckFingering(*f, *c), "") << "line " << i + 1 << ": " << lines[i];
  }
}

TEST_F(ChordLibrary, TheProgramReadsTheSameFretsForEveryItem) {
  const auto lines = CrLfLines(fretBytes, "Chord.dat");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto f = ParseFretLine(lines[i]);
    ASSERT_TRUE(f);
    tavro::TTextReader reader(fretBytes);
    const tavro::TChordLine read = tavro::ReadChordLine(reader, static_cast<int>(i));
    ASSERT_EQ(read.Status, tavro::TChordLineStatus::Ok) << "item " << i;
    for (std::size_t s = 0; s < 6; ++s) EXPECT_EQ(read.Frets[s], f->frets[s]) << "item " << i << " string " << s + 1;
  }
  // One past the last item has no line.
  tavro::TTextReader reader(fretBytes);
  EXPECT_EQ(tavro::ReadChordLine(reader, static_cast<int>(lines.size())).Status, tavro::TChordLineStatus::NoLine);
}

TEST_F(ChordLibrary, HasTwelveRootsTimesSixteenQualities) {
  std::set<std::pair<int, std::string>> present;
  for (const std::string& name : CrLfLines(listBytes, "Chordlst.dat")) {
    const auto c = ParseChordName(name);
    ASSERT_TRUE(c) << name;
    if (c->bass == c->root) {
      EXPECT_TRUE(present.emplace(c->root, c->quality).second) << "twice: " << name;
    }
  }
  for (int root = 0; root < 12; ++root)
    for (const auto& [quality, intervals] : kQualities)
      EXPECT_TRUE(present.count({root, quality})) << "missing: root " << root << " quality \"" << quality << "\"";
}

TEST_F(ChordLibrary, SharpRootsCarryTheirFlatNames) {
  for (const std::string& name : CrLfLines(listBytes, "Chordlst.dat")) {
    const auto c = ParseChordName(name);
    ASSERT_TRUE(c) << name;
    const bool black = c->root == 1 || c->root == 3 || c->root == 6 || c->root == 8 || c->root == 10;
    if (black) {
      EXPECT_EQ(name[1], '#') << name;
      EXPECT_EQ(name.substr(2, 1), "/") << name;
    }
  }
}

// The checker itself: known voicings pass, wrong ones fail for the right reason.
TEST(ChordLibraryChecker, KnownVoicings) {
  const auto check = [](std::array<int, 6> frets, const std::string& name) {
    const auto c = ParseChordName(name);
    EXPECT_TRUE(c) << name;
    return c ? CheckFingering({frets, name}, *c) : "unparsed";
  };
  EXPECT_EQ(check({0, 1, 0, 2, 3, 99}, "C"), "");      // x32010
  EXPECT_EQ(check({1, 1, 2, 3, 3, 1}, "F"), "");       // 133211
  EXPECT_EQ(check({1, 3, 3, 3, 1, 99}, "A#/Bb"), "");  // x13331
  EXPECT_EQ(check({2, 3, 2, 0, 99, 2}, "D/F#"), "");   // 2x0232
  EXPECT_EQ(check({3, 3, 3, 2, 3, 99}, "C9"), "");     // x32333
  EXPECT_EQ(check({2, 3, 1, 2, 99, 99}, "E9"), "");    // xx2132: a 9 chord without its fifth
  EXPECT_EQ(check({0, 3, 1, 2, 99, 99}, "E7"), "chord tone 7 semitones above the root is missing");
  EXPECT_EQ(check({0, 1, 0, 2, 3, 99}, "Cm"), "a note that is not in the chord sounds (pitch class 4)");
  EXPECT_EQ(check({0, 1, 0, 2, 3, 3}, "C"), "the lowest note is not the root or the named bass");
  EXPECT_EQ(check({0, 1, 0, 2, 3, 99}, "C7"), "chord tone 10 semitones above the root is missing");
  EXPECT_EQ(check({8, 6, 5, 7, 99, 1}, "F"), "fretted notes span more than four frets");
  EXPECT_EQ(check({3, 3, 3, 1, 99, 99}, "D#/Ebmaj7"), "");  // xx1333
  EXPECT_EQ(Fingers({3, 3, 3, 1, 99, 99}), 2);              // one finger bars strings 1 to 3
  EXPECT_EQ(Fingers({1, 1, 2, 3, 3, 1}), 4);                // the F barre chord
  EXPECT_EQ(Fingers({1, 2, 2, 3, 1, 99}), 4);               // bar at 1 over strings 1 to 5
  EXPECT_EQ(Fingers({1, 3, 2, 4, 99, 1}), 5);               // string 5 not played: nothing to bar
  EXPECT_FALSE(ParseChordName("Db"));                      // flat roots only as the sharp's alias
  EXPECT_FALSE(ParseChordName("Cmaj9"));                   // not in the table
  EXPECT_FALSE(ParseChordName("C/C"));                     // a bass that is the root
}

}  // namespace
