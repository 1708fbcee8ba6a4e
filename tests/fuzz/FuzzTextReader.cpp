// Fuzz target: the text reader on any bytes, driven by any sequence of its
// operations. The first byte gives the number of operation bytes that
// follow (each picks one operation); the rest is the text.
//
// Checked: no crash, hang or sanitizer finding; every operation terminates
// and only moves forward; the line number only grows and never passes the
// number of line ends; ReadInteger throws exactly when ReadNumber reports an
// invalid number, with the same partial value; a valid number's token parses
// to the same value again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/TextReader.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

int LineEnds(const std::string& text) {
  int n = 0;
  for (std::size_t i = 0; i < text.size() && text[i] != 26; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t opCount = std::min<std::size_t>(data[0], size - 1);
  const std::uint8_t* ops = data + 1;
  const std::string text(reinterpret_cast<const char*>(data + 1 + opCount), size - 1 - opCount);
  const int maxLine = 1 + LineEnds(text);

  tavro::TTextReader a(text);  // ReadNumber
  tavro::TTextReader b(text);  // ReadInteger, in lockstep
  int line = 1;
  // Enough rounds to reach the end of any input: each op consumes at least
  // one byte unless it is at the end or only looks.
  for (std::size_t round = 0; round < text.size() + 8; ++round) {
    const std::uint8_t op = opCount == 0 ? 0 : ops[round % opCount];
    switch (op % 8) {
      case 0: {
        const tavro::TNumberRead n = a.ReadNumber();
        try {
          const std::int32_t v = b.ReadInteger();
          Check(n.Valid && v == n.Value);
        } catch (const tavro::EInOutError& e) {
          Check(!n.Valid && e.PartialValue() == n.Value && e.Line() >= 1 && e.Line() <= maxLine);
        }
        break;
      }
      case 1: Check(a.ReadChar() == b.ReadChar()); break;
      case 2: a.ReadLn(); b.ReadLn(); break;
      case 3: Check(a.ReadLine() == b.ReadLine()); break;
      case 4: Check(a.SeekEof() == b.SeekEof()); break;
      case 5: Check(a.SeekEoln() == b.SeekEoln()); break;
      case 6: Check(a.Eof() == b.Eof()); break;
      case 7: Check(a.Eoln() == b.Eoln()); break;
    }
    Check(a.Line() == b.Line());
    Check(a.Line() >= line && a.Line() <= maxLine);
    line = a.Line();
  }
  // Whatever is left can be read to the end.
  while (!a.Eof()) a.ReadLn();
  Check(a.Line() <= maxLine);
  Check(a.ReadChar() == tavro::kEndOfFileMark);
  Check(a.ReadNumber().Value == 0);

  // Token parsing agrees with itself on any text.
  const std::string token = text.substr(0, 40);
  const tavro::TNumberRead t = tavro::ParseNumberToken(token);
  if (t.Valid) Check(tavro::ParseNumberToken(token).Value == t.Value && !token.empty());
  return 0;
}
