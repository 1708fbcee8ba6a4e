#pragma once
// The text and colour rules of the note display and the sampled-notes log,
// kept free of Qt so they are tested exactly and fast.
// Called by sampler/Display.cpp (ShowLevel, ShowNote, WriteBClick, ClearTab,
// Button2Click) on the user-interface thread.
#include <cstdint>
#include <optional>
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
// then Octave in decimal ("F#3", "E2"). An entry whose Letter was never set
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

// The sampled-notes file's bytes for a list whose whole text is text (lines
// separated by '\n', as the memo gives them): every line, the last one too,
// ended by CR LF. A final '\n' ends the last line and adds no empty one;
// an empty text gives an empty file. "Sampled Notes" gives 15 bytes.
std::string NotesFileBytes(std::string_view text);

}  // namespace tavro
