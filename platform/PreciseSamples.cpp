/*
 * Decodes interleaved little-endian samples of six formats into floats in -1..1 and mixes each
 * frame to mono. PreciseSampleFormatNamed turns a format name into the enum, PreciseSampleBytes
 * gives the stride of one channel's sample, and AppendMono uses that stride to walk whole frames,
 * calling SampleAt on each channel and averaging.
 */
#include "platform/PreciseSamples.h"

#include <cstdint>
#include <cstring>

namespace tavro {

namespace {

// Widening to uint32 first lets the shifts below run on an unsigned 32-bit value, never on a
// signed int.
std::uint32_t Byte(const std::byte* p, int i) { return static_cast<std::uint32_t>(p[i]); }

// One sample at p, -1..1.
float SampleAt(const std::byte* p, TPreciseSampleFormat format) {
  switch (format) {
    case TPreciseSampleFormat::U8:
      // U8 is offset by 128: byte 0 gives -1, 128 gives 0, 255 gives 127/128.
      return (static_cast<float>(Byte(p, 0)) - 128.0f) / 128.0f;
    case TPreciseSampleFormat::S16LE: {
      // The cast to int16 turns 0x8000 into -32768, so that sample reads as exactly -1.
      const auto v = static_cast<std::int16_t>(Byte(p, 0) | Byte(p, 1) << 8);
      return static_cast<float>(v) / 32768.0f;
    }
    case TPreciseSampleFormat::S24LE:
    // Only bytes 0..2 are read, which are the low three bytes of S24_32LE's four; the stride of 4
    // skips the fourth byte.
    case TPreciseSampleFormat::S24_32LE: {
      // The 24 bits placed at the top of 32, so the sign comes with them.
      const auto v = static_cast<std::int32_t>(Byte(p, 0) << 8 | Byte(p, 1) << 16 | Byte(p, 2) << 24);
      // Bytes 00 00 80 give v = 0x80000000, so the sample is -1; 2^31 is full scale because the 24
      // bits sit shifted up by 8.
      return static_cast<float>(v) / 2147483648.0f;
    }
    case TPreciseSampleFormat::S32LE: {
      const auto v = static_cast<std::int32_t>(Byte(p, 0) | Byte(p, 1) << 8 | Byte(p, 2) << 16 | Byte(p, 3) << 24);
      return static_cast<float>(v) / 2147483648.0f;
    }
    case TPreciseSampleFormat::F32LE: {
      const std::uint32_t bits = Byte(p, 0) | Byte(p, 1) << 8 | Byte(p, 2) << 16 | Byte(p, 3) << 24;
      float v = 0.0f;
      // Building the bits byte by byte keeps little-endian order on any host, and memcpy
      // reinterprets them as a float without breaking aliasing.
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
  }
  // Reached only for a value outside the enum's cases, and it yields silence.
  return 0.0f;
}

}  // namespace

std::optional<TPreciseSampleFormat> PreciseSampleFormatNamed(std::string_view name) {
  if (name == "U8") return TPreciseSampleFormat::U8;
  if (name == "S16LE") return TPreciseSampleFormat::S16LE;
  if (name == "S24LE") return TPreciseSampleFormat::S24LE;
  if (name == "S24_32LE") return TPreciseSampleFormat::S24_32LE;
  if (name == "S32LE") return TPreciseSampleFormat::S32LE;
  if (name == "F32LE") return TPreciseSampleFormat::F32LE;
  return std::nullopt;
}

std::size_t PreciseSampleBytes(TPreciseSampleFormat format) {
  switch (format) {
    case TPreciseSampleFormat::U8: return 1;
    case TPreciseSampleFormat::S16LE: return 2;
    case TPreciseSampleFormat::S24LE: return 3;
    case TPreciseSampleFormat::S24_32LE:
    case TPreciseSampleFormat::S32LE:
    case TPreciseSampleFormat::F32LE: return 4;
  }
  return 1;
}

void AppendMono(std::span<const std::byte> bytes, TPreciseSampleFormat format, int channels, std::vector<float>& out) {
  // Without this check, channels of 0 would make frameBytes 0 and the division below divide by
  // zero.
  if (channels < 1) return;
  const std::size_t step = PreciseSampleBytes(format);
  const std::size_t frameBytes = step * static_cast<std::size_t>(channels);
  // Ten bytes of S16LE stereo give frameBytes 4 and two frames; the last two bytes are dropped.
  const std::size_t frames = bytes.size() / frameBytes;
  const float scale = 1.0f / static_cast<float>(channels);
  out.reserve(out.size() + frames);
  const std::byte* p = bytes.data();
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    // p advances one stride per channel, so it ends at the start of the next frame.
    for (int c = 0; c < channels; ++c, p += step) sum += SampleAt(p, format);
    // Stereo samples 0.5 and -0.5 average to 0; a single channel passes through unscaled.
    out.push_back(channels == 1 ? sum : sum * scale);
  }
}

}  // namespace tavro
