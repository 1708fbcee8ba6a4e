#pragma once
// The text and colour rules of the note display and the sampled-notes log,
// kept free of Qt so they are tested exactly and fast.
// Called by sampler/Display.cpp (ShowLevel, ShowNote, WriteBClick, ClearTab,
// Button2Click) on the user-interface thread.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sampler/NoteEntry.h"

namespace tavro {

// An opaque RGB colour, 0..255 per channel.
struct TRgb {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  bool operator==(const TRgb&) const = default;
};

inline constexpr TRgb kLime{0, 255, 0};
inline constexpr TRgb kYellow{255, 255, 0};
inline constexpr TRgb kRed{255, 0, 0};

// The level meter's bar colour for level (0..128, the mean deviation from
// silence): lime for 0..30, yellow for 31..60, red for 61..128; nothing above
// 128, so the bar keeps the colour it had.
std::optional<TRgb> LevelColour(std::uint32_t level);

// The note box text for entry: Letter, then "#" only when Accidental is '#',
// then Octave in decimal ("F#3", "E2"), as 8-bit text (Latin-1, the Letter's
// byte as the note table holds it). An entry whose Letter was never set
// (0, the all-zero Current before any note was found) gives "".
std::string NoteText(const TNoteEntry& entry);

// Captions of the Write button and the list header, exactly as designed.
inline constexpr std::string_view kWriteCaption = "&Write to Text";        // Writing off
inline constexpr std::string_view kStopWritingCaption = "Stop &Writing";   // Writing on
inline constexpr std::string_view kNotesHeader = "Sampled Notes";          // first line of the list

// The caption that follows a click on the Write button whose caption is
// caption, and the Writing state that goes with it: only the exact designed
// caption "&Write to Text" switches writing on; any other switches it off.
struct TWriteToggle {
  std::string_view Caption;
  bool Writing = false;
};
TWriteToggle ToggleWriting(std::string_view caption);

// Raised by NotesFileBytes for a character that 8-bit text cannot hold
// (above U+00FF), instead of writing something else in its place. what():
// "The sampled notes cannot be saved as 8-bit text: line 3 holds the
// character U+20AC." Line(): 1-based line of the list; Character(): the
// code point (a surrogate pair counts as one).
class EUnsavableCharacter : public std::runtime_error {
 public:
  EUnsavableCharacter(int line, char32_t character);
  int Line() const { return line_; }
  char32_t Character() const { return character_; }

 private:
  int line_;
  char32_t character_;
};

// The sampled-notes file's bytes for the list's whole text as the memo holds
// it (UTF-16; a line ends at '\n', U+2028 or U+2029): every line, the last
// one too, ended by CR LF, each character as its one Latin-1 byte, the
// 8-bit text the note table and chord files are read as. A line end at the
// very end of the text adds no empty line; an empty text gives an empty
// file. "Sampled Notes" gives 15 bytes. A character above U+00FF raises
// EUnsavableCharacter. Called by Button2Click with the memo's raw text,
// which keeps every character as typed (its plain text turns no-break
// spaces into blanks).
std::string NotesFileBytes(std::u16string_view text);

}  // namespace tavro
