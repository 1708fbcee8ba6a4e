#pragma once
// The sample formats the precise capture reads in a source's own format, and
// their mix to mono floats. Qt-free; called by the libpulse capture's loop
// thread (platform/PulsePreciseCapture.cpp) and tests.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavro {

// Little-endian, interleaved. S24LE is packed in 3 bytes; S24_32LE is 24
// bits in the low 3 bytes of 4.
enum class TPreciseSampleFormat { U8, S16LE, S24LE, S24_32LE, S32LE, F32LE };

// The format of GStreamer's name for it ("S16LE"; the names the server's
// source list gives, platform/PulseSources.h); nullopt for any other
// (big-endian, A-law, ...), which the capture asks the server to convert.
std::optional<TPreciseSampleFormat> PreciseSampleFormatNamed(std::string_view name);

// Bytes of one sample of one channel.
std::size_t PreciseSampleBytes(TPreciseSampleFormat format);

// Appends to out one float per whole frame of bytes (channels >= 1
// interleaved samples): the mean of its channels, full scale -1..1. Bytes
// after the last whole frame are ignored.
void AppendMono(std::span<const std::byte> bytes, TPreciseSampleFormat format, int channels, std::vector<float>& out);

}  // namespace tavro
