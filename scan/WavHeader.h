#pragma once
// A RIFF WAVE file's header as tavro-scan checks it before decoding: the
// "fmt " chunk's coding, channels, rate and sample size, and where the
// "data" chunk starts and how long it says it is. sox and arecord writing
// to a pipe cannot go back to fill in the length, so they write a
// placeholder (0x7FFFF000 or 0xFFFFFFFF), and a header can also give less
// than the stream then brings: the data runs to the end of the file or
// stream in both cases (SndfileDecoder reads it so). Used by
// scan/SndfileDecoder.cpp and tests. Core: no Qt.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavro {

inline constexpr int kWavPcm = 1;             // WAVE_FORMAT_PCM
inline constexpr int kWavFloat = 3;           // WAVE_FORMAT_IEEE_FLOAT
inline constexpr int kWavExtensible = 0xFFFE; // the coding is in the sub-format's first two bytes

struct TWavHeader {
  int Coding = 0;        // kWavPcm, kWavFloat, or another WAVE format tag (extensible resolved)
  int Channels = 0;      // as the file says (0..65535)
  std::int64_t Rate = 0; // samples a second, as the file says (0..2^32-1)
  int Bits = 0;          // bits a sample
  int BlockAlign = 0;    // bytes a frame
  std::uint64_t DataOffset = 0;  // the first byte of the samples, from the file's start
  std::uint32_t DataSize = 0;    // the data chunk's size as written, bytes
};

enum class TWavParse {
  NotWav,      // not a RIFF WAVE file, or no "fmt " before "data"
  Incomplete,  // a RIFF WAVE start whose header goes on past bytes
  Complete,    // header filled; the samples start at DataOffset
};

// Reads the header from the file's first bytes (those before the samples).
TWavParse ParseWavHeader(std::span<const std::uint8_t> bytes, TWavHeader& header);

// What makes the file impossible to decode, in words for the user ("the
// file has 0 channels", "the file's sample rate is 0 Hz"), or "".
std::string WavProblem(const TWavHeader& header);

// True when bytes (at least 8: those right after the data chunk's declared
// end) begin another chunk: a four-character id of printable ASCII and a
// size that fits in the remaining file length bytesLeft (bytes from those 8
// on). Anything else there is more of the samples.
bool StartsAChunk(std::span<const std::uint8_t> bytes, std::uint64_t bytesLeft);

}  // namespace tavro
