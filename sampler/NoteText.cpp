/*
 * Implements the display's text and colour rules and turns the memo's UTF-16 text into CR LF-ended
 * Latin-1 bytes. Any character that one byte cannot hold raises EUnsavableCharacter, whose message
 * is built by the helper below. The functions share no state.
 */
#include "sampler/NoteText.h"

#include <cstdio>

namespace tavro {

namespace {

// "%04X" pads to at least four hex digits, so 0x20AC gives "U+20AC" and 0x1F600 gives "U+1F600".
std::string UnsavableText(int line, char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  return "The sampled notes cannot be saved as 8-bit text: line " + std::to_string(line) + " holds the character " +
         code + ".";
}

// These three code units are the only line ends; each becomes one CR LF.
bool IsLineEnd(char16_t c) { return c == u'\n' || c == u'\u2028' || c == u'\u2029'; }

}  // namespace

EUnsavableCharacter::EUnsavableCharacter(int line, char32_t character)
    : std::runtime_error(UnsavableText(line, character)), line_(line), character_(character) {}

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

std::string NotesFileBytes(std::u16string_view text) {
  std::string bytes;
  // This is an estimate: one byte per code unit, one more per eight units for the CR of short
  // lines, and two for the final CR LF. The string grows past it when needed.
  bytes.reserve(text.size() + text.size() / 8 + 2);
  int line = 1;
  bool lineOpen = false;  // characters of the current line have been written
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsLineEnd(c)) {
      bytes += "\r\n";
      ++line;
      lineOpen = false;
      continue;
    }
    // The test also catches surrogates, since they start at 0xD800. A pair D83D DE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600, while a lone surrogate is reported as its own code unit.
    if (c > 0xFF) {
      char32_t code = c;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      // The throw comes before anything is returned, so the caller never gets part of the bytes.
      throw EUnsavableCharacter(line, code);
    }
    bytes += static_cast<char>(static_cast<unsigned char>(c));
    lineOpen = true;
  }
  // If the text ends on a line end, lineOpen is false here and no empty line is added. Empty text
  // returns "".
  if (lineOpen) bytes += "\r\n";
  return bytes;
}

}  // namespace tavro
