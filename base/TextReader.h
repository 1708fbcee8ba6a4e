#pragma once
// The text reader: our layer in place of the run-time library's text-file
// reading (Read of whole numbers and characters, ReadLn, Eof, Eoln), with
// exactly the rules the note table ("Notes.dat") and the chord file ("Chord.dat")
// rely on. Core: no Qt, no device.
//
// Rules, byte by byte (8-bit text):
// - End of file: no byte left, or the next byte is the end-of-file mark 26
//   (Ctrl-Z). Nothing after a 26 is ever read.
// - Line ends: CR LF, a lone CR and a lone LF all end a line, in the same way
//   (editors on Linux write LF). A CR directly followed by LF is one line
//   end; "LF CR" is two.
// - A whole number skips every byte with a code of 32 or below (blanks, tabs,
//   line ends, control bytes) up to the end of the file, then takes the bytes
//   up to the next byte with a code of 32 or below (which is not consumed),
//   at most 32 of them (a longer run leaves the rest for the next read). The
//   text must be an optional sign followed by decimal digits, or by "$" and
//   hexadecimal digits. At the end of the file the number is 0, which is not
//   an error.
// - A single character is taken as it stands; a line end (any of the three
//   forms) is read as one character, CR (13); at the end of the file the
//   character is 26 and nothing is consumed.
// - ReadLn skips the rest of the line and its line end.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavro {

inline constexpr char kEndOfFileMark = 26;  // Ctrl-Z ends the file
inline constexpr char kLineEndChar = '\r';  // what ReadChar gives for a line end

// The outcome of reading one whole number, for callers that do not want an
// exception. Value: the number when Valid; for an invalid number the value of
// the valid part before the first fault (sign applied; 0 when nothing valid
// stood there), like the run time's partial result. Valid false means
// "Invalid numeric input".
struct TNumberRead {
  std::int32_t Value = 0;
  bool Valid = true;
};

// "Invalid numeric input" (the run time's input/output error 106), raised by
// TTextReader::ReadInteger for text that is not a number. what() is
// "Invalid numeric input"; the application's default error box adds the
// full stop. Line(): 1-based line on which the faulty number stood.
// PartialValue(): as TNumberRead::Value for the invalid number.
class EInOutError : public std::runtime_error {
 public:
  EInOutError(int line, std::int32_t partialValue);
  int Line() const { return line_; }
  std::int32_t PartialValue() const { return partial_; }
  static constexpr int ErrorCode() { return 106; }

 private:
  int line_;
  std::int32_t partial_;
};

// Parses one number token by the rules above (sign, decimal digits, or "$"
// and hex digits). Decimal: -2147483648..2147483647, anything beyond is
// invalid. Hex: at most 8 significant digits, taken as a 32-bit pattern
// ($FFFFFFFF is -1), then the sign applies. An empty token, a lone sign or
// a lone "$" is invalid. Used by TTextReader; public for tests.
TNumberRead ParseNumberToken(std::string_view token);

// Reads a text from a byte buffer or from a file, front to back, once.
// Not copyable (it may hold an open file); movable. The file is closed when
// the reader is destroyed.
class TTextReader {
 public:
  // Reads from a copy of bytes in memory.
  explicit TTextReader(std::string bytes);
  // Reads bytes where they stand, without a copy: bytes must outlive the
  // reader. For readers made again and again over one text (tavro-scan's
  // note table, read afresh for every loud buffer).
  static TTextReader InPlace(std::string_view bytes);
  // Opens path for reading. Nothing when the file cannot be opened (missing,
  // unreadable, or a directory).
  static std::optional<TTextReader> Open(const std::filesystem::path& path);

  TTextReader(TTextReader&&) noexcept;
  TTextReader& operator=(TTextReader&&) noexcept;
  TTextReader(const TTextReader&) = delete;
  TTextReader& operator=(const TTextReader&) = delete;
  ~TTextReader();

  // True when no byte is left or the next byte is 26.
  bool Eof();
  // True at a line end (CR or LF next) or at the end of the file.
  bool Eoln();
  // Skips every byte with a code of 32 or below, line ends included; then Eof().
  bool SeekEof();
  // Skips bytes with a code of 32 or below except line ends; then Eoln().
  bool SeekEoln();

  // One whole number by the rules above; never throws.
  TNumberRead ReadNumber();
  // One whole number; throws EInOutError for text that is not a number.
  std::int32_t ReadInteger();
  // One character as it stands; a line end gives CR (13) and is consumed
  // whole; at the end of the file 26, nothing consumed.
  char ReadChar();
  // Skips the rest of the line and its line end (or up to the end of file).
  void ReadLn();
  // The rest of the line's text (without its line end), then past the line end.
  std::string ReadLine();

  // 1-based number of the line the next unread byte stands on.
  int Line() const { return line_; }

 private:
  explicit TTextReader(std::unique_ptr<std::istream> stream);
  int Peek();           // next byte 0..255, or -1 at the end (26 counts as the end)
  void Bump();          // consume one byte (never a line end: see TakeLineEnd)
  void TakeLineEnd();   // consume CR LF, CR or LF and count the line

  std::unique_ptr<std::istream> stream_;
  int line_ = 1;
};

}  // namespace tavro
