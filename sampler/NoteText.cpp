#include "sampler/NoteText.h"

namespace tavro {

std::optional<TRgb> LevelColour(std::uint32_t level) {
  if (level <= 30) return kLime;
  if (level <= 60) return kYellow;
  if (level <= 128) return kRed;
  return std::nullopt;
}

std::string NoteText(const TNoteEntry& entry) {
  if (entry.Letter == 0) return {};
  std::string text(1, entry.Letter);
  if (entry.Accidental == '#') text += '#';
  text += std::to_string(entry.Octave);
  return text;
}

TWriteToggle ToggleWriting(std::string_view caption) {
  if (caption == kWriteCaption) return {kStopWritingCaption, true};
  return {kWriteCaption, false};
}

std::string NotesFileBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8 + 2);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    bytes.append(text.substr(start, stop - start));
    bytes += "\r\n";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return bytes;
}

}  // namespace tavro
