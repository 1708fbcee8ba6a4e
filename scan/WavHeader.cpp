/*
 * Walks a RIFF WAVE file's first bytes chunk by chunk from offset 12, recording the "fmt " fields
 * and stopping at the first "data" chunk, whose start and written size it reports. A "data" chunk
 * met before any "fmt " makes the file NotWav. WavProblem then checks the filled header, and
 * StartsAChunk judges the bytes after the data's declared end.
 */
#include "scan/WavHeader.h"

namespace tavro {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
int Le16(const std::uint8_t* p) { return int(p[0]) | int(p[1]) << 8; }
bool Id(const std::uint8_t* p, const char* id) {
  return p[0] == std::uint8_t(id[0]) && p[1] == std::uint8_t(id[1]) && p[2] == std::uint8_t(id[2]) && p[3] == std::uint8_t(id[3]);
}

}  // namespace

TWavParse ParseWavHeader(std::span<const std::uint8_t> bytes, TWavHeader& header) {
  const std::uint8_t* b = bytes.data();
  const std::size_t n = bytes.size();
  // With under 12 bytes, only a start that is readable and not "RIFF" is NotWav: 3 bytes give
  // Incomplete.
  if (n < 12) return n >= 4 && !Id(b, "RIFF") ? TWavParse::NotWav : TWavParse::Incomplete;
  if (!Id(b, "RIFF") || !Id(b + 8, "WAVE")) return TWavParse::NotWav;
  bool haveFormat = false;
  std::uint64_t at = 12;
  while (at + 8 <= n) {
    const std::uint8_t* chunk = b + at;
    const std::uint32_t size = Le32(chunk + 4);
    if (Id(chunk, "data")) {
      if (!haveFormat) return TWavParse::NotWav;
      header.DataOffset = at + 8;
      header.DataSize = size;
      return TWavParse::Complete;
    }
    if (Id(chunk, "fmt ")) {
      if (size < 16) return TWavParse::NotWav;
      // The whole fmt body must be in bytes; otherwise more bytes may complete it.
      if (at + 8 + size > n) return TWavParse::Incomplete;
      const std::uint8_t* f = chunk + 8;
      header.Coding = Le16(f);
      header.Channels = Le16(f + 2);
      header.Rate = Le32(f + 4);
      header.BlockAlign = Le16(f + 12);
      header.Bits = Le16(f + 14);
      // The extensible sub-format's tag sits at offset 24 of the fmt body, so it needs at least 26
      // bytes.
      if (header.Coding == kWavExtensible && size >= 26) header.Coding = Le16(f + 24);
      haveFormat = true;
    }
    // A chunk at 12 with size 17 puts the next at 12 + 8 + 17 + 1 = 38; the 64-bit sum cannot wrap
    // for sizes near 2^32.
    at += 8 + std::uint64_t(size) + (size & 1U);  // chunks are padded to even sizes
  }
  return TWavParse::Incomplete;
}

std::string WavProblem(const TWavHeader& header) {
  if (header.Channels == 0) return "the file has 0 channels";
  if (header.Rate == 0) return "the file's sample rate is 0 Hz";
  return {};
}

bool StartsAChunk(std::span<const std::uint8_t> bytes, std::uint64_t bytesLeft) {
  if (bytes.size() < 8) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
  return Le32(bytes.data() + 4) <= bytesLeft;
}

}  // namespace tavro
