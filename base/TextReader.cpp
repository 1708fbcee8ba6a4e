/*
 * Reads 8-bit text one byte at a time through the stream's buffer. Either the stream's end or byte
 * 26 counts as end of file, and CR LF, a lone CR or a lone LF each count as one line end. Peek
 * looks at a byte, Bump consumes it, and TakeLineEnd consumes a line end; only TakeLineEnd
 * advances line_, so line ends must never be consumed by Bump. ReadNumber collects a token and
 * ParseNumberToken reports its value and validity without throwing, while ReadInteger throws for
 * an invalid token.
 */
#include "base/TextReader.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace tavro {
namespace {

constexpr int kCr = 13;
constexpr int kLf = 10;
constexpr std::size_t kMaxTokenLength = 32;

// Peek's -1 for the end lies outside 0..32, so the skipping loops stop at the end of the file.
bool IsBlank(int c) { return c >= 0 && c <= 32; }
bool IsLineEnd(int c) { return c == kCr || c == kLf; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

EInOutError::EInOutError(int line, std::int32_t partialValue)
    : std::runtime_error("Invalid numeric input"), line_(line), partial_(partialValue) {}

TNumberRead ParseNumberToken(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  // Magnitudes as 32-bit patterns; the sign is applied with wrap-around,
  // which is exact for every value that passed the range checks.
  const auto signed_value = [negative](std::uint32_t magnitude) {
    const std::uint32_t v = negative ? 0u - magnitude : magnitude;
    return static_cast<std::int32_t>(v);
  };
  std::uint32_t magnitude = 0;
  bool anyDigit = false;
  if (i < token.size() && token[i] == '$') {
    for (++i; i < token.size(); ++i) {
      const int d = HexDigit(token[i]);
      // The top nibble is tested before shifting, so a ninth significant digit is refused rather
      // than losing bits; leading zeros never set it and so cost nothing.
      if (d < 0 || (magnitude & 0xF0000000u) != 0) return {signed_value(magnitude), false};
      magnitude = (magnitude << 4) | static_cast<std::uint32_t>(d);
      anyDigit = true;
    }
  } else {
    // 2147483648 is allowed only when negative: 0u - 0x80000000 wraps back to 0x80000000, which
    // becomes -2147483648.
    const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
    for (; i < token.size(); ++i) {
      const char c = token[i];
      if (c < '0' || c > '9') return {signed_value(magnitude), false};
      // The sum is computed in 64 bits so it cannot wrap before the limit test. For "-2147483649"
      // the last digit gives 2147483649, above the limit, so the result is -214748364, invalid.
      const std::uint64_t next = std::uint64_t{magnitude} * 10u + static_cast<std::uint32_t>(c - '0');
      if (next > limit) return {signed_value(magnitude), false};
      magnitude = static_cast<std::uint32_t>(next);
      anyDigit = true;
    }
  }
  // An empty token, a lone sign or a lone "$" has no digit and yields 0, invalid.
  return {signed_value(magnitude), anyDigit};
}

TTextReader::TTextReader(std::string bytes)
    : stream_(std::make_unique<std::istringstream>(std::move(bytes), std::ios::in | std::ios::binary)) {}

TTextReader::TTextReader(std::unique_ptr<std::istream> stream) : stream_(std::move(stream)) {}

namespace {

// A read-only stream over bytes owned by someone else. The get area points
// into those bytes; the stream never writes through it.
class TViewStream : public std::istream {
 public:
  explicit TViewStream(std::string_view bytes) : std::istream(nullptr), buffer_(bytes) { rdbuf(&buffer_); }

 private:
  struct Buffer : std::streambuf {
    explicit Buffer(std::string_view bytes) {
      // setg takes char*, but the get area is only ever read.
      char* begin = const_cast<char*>(bytes.data());
      setg(begin, begin, begin + bytes.size());
    }
  };
  Buffer buffer_;
};

}  // namespace

TTextReader TTextReader::InPlace(std::string_view bytes) { return TTextReader(std::make_unique<TViewStream>(bytes)); }
TTextReader::TTextReader(TTextReader&&) noexcept = default;
TTextReader& TTextReader::operator=(TTextReader&&) noexcept = default;
TTextReader::~TTextReader() = default;

std::optional<TTextReader> TTextReader::Open(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  auto file = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
  if (!file->is_open()) return std::nullopt;
  return TTextReader(std::move(file));
}

int TTextReader::Peek() {
  const auto c = stream_->rdbuf()->sgetc();
  // Peek never consumes, and every loop stops on -1, so a 26 and all bytes after it stay unread.
  if (c == std::char_traits<char>::eof() || c == kEndOfFileMark) return -1;
  return static_cast<unsigned char>(std::char_traits<char>::to_char_type(c));
}

void TTextReader::Bump() { stream_->rdbuf()->sbumpc(); }

void TTextReader::TakeLineEnd() {
  const int c = Peek();
  Bump();
  // The second Peek sees the byte after the CR, so only CR then LF merges into one line end; LF
  // then CR makes two.
  if (c == kCr && Peek() == kLf) Bump();
  ++line_;
}

bool TTextReader::Eof() { return Peek() < 0; }

bool TTextReader::Eoln() {
  const int c = Peek();
  return c < 0 || IsLineEnd(c);
}

bool TTextReader::SeekEof() {
  for (int c = Peek(); IsBlank(c); c = Peek()) {
    if (IsLineEnd(c)) {
      TakeLineEnd();
    } else {
      Bump();
    }
  }
  return Eof();
}

bool TTextReader::SeekEoln() {
  for (int c = Peek(); IsBlank(c) && !IsLineEnd(c); c = Peek()) Bump();
  return Eoln();
}

TNumberRead TTextReader::ReadNumber() {
  // At the end of the file the number is 0 and valid.
  if (SeekEof()) return {0, true};
  std::string token;
  // At most 32 bytes are taken; the rest, and the byte that ends the token, are left for the next
  // read.
  for (int c = Peek(); c > 32 && token.size() < kMaxTokenLength; c = Peek()) {
    token.push_back(static_cast<char>(c));
    Bump();
  }
  return ParseNumberToken(token);
}

std::int32_t TTextReader::ReadInteger() {
  // line_ is read only after the skip, so blank lines before the number do not shift the reported
  // line; ReadNumber's own skip then finds nothing.
  SeekEof();  // so that the error names the line the number stands on
  const int line = line_;
  const TNumberRead n = ReadNumber();
  if (!n.Valid) throw EInOutError(line, n.Value);
  return n.Value;
}

char TTextReader::ReadChar() {
  const int c = Peek();
  if (c < 0) return kEndOfFileMark;
  if (IsLineEnd(c)) {
    TakeLineEnd();
    return kLineEndChar;
  }
  Bump();
  return static_cast<char>(c);
}

void TTextReader::ReadLn() {
  for (int c = Peek(); c >= 0; c = Peek()) {
    if (IsLineEnd(c)) {
      TakeLineEnd();
      return;
    }
    Bump();
  }
}

std::string TTextReader::ReadLine() {
  std::string text;
  for (int c = Peek(); c >= 0 && !IsLineEnd(c); c = Peek()) {
    text.push_back(static_cast<char>(c));
    Bump();
  }
  // The loop stopped at the line end or the file's end, so ReadLn consumes only that line end.
  ReadLn();
  return text;
}

}  // namespace tavro
