#include "chords/ChordLibrary.h"

#include <algorithm>

#include "base/TextReader.h"
#include "chords/ChordFile.h"
#include "chords/ChordList.h"
#include "tuner/Tunings.h"

namespace tavro {

namespace {

constexpr int kHighestFret = 24;
constexpr int kFifth = 7;  // semitones from the root to its perfect fifth

int PitchClassOf(int note) { return ((note % 12) + 12) % 12; }

// Open strings of standard tuning as MIDI notes, string 1 (high E) first.
std::array<int, 6> OpenStrings() {
  const std::vector<int>& lowFirst = FindTuning("Standard E")->Strings;
  std::array<int, 6> open{};
  for (std::size_t s = 0; s < open.size(); ++s) open[s] = lowFirst[lowFirst.size() - 1 - s];
  return open;
}

int PopCount(TPitchClasses set) { return __builtin_popcount(set); }

}  // namespace

int ChordNameRoot(const std::string& name) {
  static constexpr std::array<int, 7> kLetters = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.empty() || name[0] < 'A' || name[0] > 'G') return -1;
  int root = kLetters[static_cast<std::size_t>(name[0] - 'A')];
  if (name.size() > 1 && name[1] == '#') ++root;
  if (name.size() > 1 && name[1] == 'b') --root;
  return PitchClassOf(root);
}

std::optional<TChordTemplate> MakeChordTemplate(int index, const std::string& name, const std::array<int, 6>& frets) {
  static const std::array<int, 6> open = OpenStrings();
  TChordTemplate chord;
  chord.Index = index;
  chord.Name = name;
  chord.Frets = frets;
  chord.Root = ChordNameRoot(name);
  int lowest = -1;
  TPitchClasses heard = 0;
  for (std::size_t s = 0; s < frets.size(); ++s) {
    if (frets[s] < 0 || frets[s] > kHighestFret) continue;
    const int note = open[s] + frets[s];
    heard |= static_cast<TPitchClasses>(1u << PitchClassOf(note));
    if (lowest < 0 || note < lowest) lowest = note;
  }
  if (PopCount(heard) < 3) return std::nullopt;
  chord.Bass = PitchClassOf(lowest);
  if (chord.Root >= 0) {
    const auto fifth = static_cast<TPitchClasses>(1u << PitchClassOf(chord.Root + kFifth));
    const auto alteredFifths = static_cast<TPitchClasses>((1u << PitchClassOf(chord.Root + kFifth - 1)) |
                                                          (1u << PitchClassOf(chord.Root + kFifth + 1)));
    // The fifth is optional when the chord keeps three notes without it; a
    // fingering that leaves it out (a 9 chord) may have it added, unless
    // the chord has a flat or sharp fifth instead.
    const bool inFingering = (heard & fifth) != 0;
    if ((inFingering && PopCount(static_cast<TPitchClasses>(heard & ~fifth)) >= 3) ||
        (!inFingering && PopCount(heard) >= 4 && (heard & alteredFifths) == 0)) {
      chord.Optional = fifth;
      heard &= static_cast<TPitchClasses>(~fifth);
    }
  }
  chord.Required = heard;
  return chord;
}

TChordLibrary ReadChordLibrary(const std::filesystem::path& listPath, const std::filesystem::path& chordPath) {
  TChordLibrary library;
  // A FIFO or a device would hold the reader (the Chord Finder's window
  // thread) until someone writes to it: only regular files are read.
  std::error_code kindError;
  for (const auto& [path, what] : {std::pair{&listPath, "chord list"}, std::pair{&chordPath, "chord file"}}) {
    const std::filesystem::file_status kind = std::filesystem::status(*path, kindError);
    if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind)) {
      library.Error = std::string("the ") + what + " " + path->string() + " is not a regular file";
      return library;
    }
  }
  const TChordList list = ReadChordListFile(listPath);
  if (list.Status == TChordListStatus::Missing) {
    library.Error = "there is no chord list " + listPath.string();
    return library;
  }
  if (list.Status == TChordListStatus::Unreadable) {
    library.Error = "the chord list " + listPath.string() + " cannot be read";
    return library;
  }
  const bool anyName = std::any_of(list.Items.begin(), list.Items.end(), [](const std::string& s) { return !s.empty(); });
  if (!anyName) {
    library.Error = "the chord list " + listPath.string() + " holds no chords";
    return library;
  }
  std::error_code ec;
  if (!std::filesystem::exists(chordPath, ec)) {
    library.Error = "there is no chord file " + chordPath.string();
    return library;
  }
  std::optional<TTextReader> file = TTextReader::Open(chordPath);
  if (!file) {
    library.Error = "the chord file " + chordPath.string() + " cannot be read";
    return library;
  }
  for (std::size_t i = 0; i < list.Items.size(); ++i) {
    // Line i follows line i - 1, whose rest is skipped by index 1.
    const TChordLine line = ReadChordLine(*file, i == 0 ? 0 : 1);
    if (line.Status == TChordLineStatus::NoLine) {
      library.Error = "the chord file " + chordPath.string() + " has no line " + std::to_string(i + 1) +
                      " for the chord \"" + list.Items[i] + "\"";
      library.Chords.clear();
      return library;
    }
    if (line.Status == TChordLineStatus::InvalidNumber) {
      library.Error = "the chord file " + chordPath.string() + " has an invalid number on line " +
                      std::to_string(line.ErrorLine);
      library.Chords.clear();
      return library;
    }
    if (list.Items[i].empty()) continue;
    std::array<int, 6> frets{};
    std::copy(line.Frets.begin(), line.Frets.end(), frets.begin());
    if (std::optional<TChordTemplate> chord = MakeChordTemplate(static_cast<int>(i), list.Items[i], frets))
      library.Chords.push_back(std::move(*chord));
  }
  return library;
}

}  // namespace tavro
