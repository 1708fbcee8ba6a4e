#pragma once
// Writes test audio as a file a player (paplay) plays into the suite's
// sound server: 16-bit mono PCM WAV.
#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tavro_test {

// Writes samples (about -1..1, clipped) at rate Hz to path; false when the
// file cannot be written.
inline bool WriteWav(const QString& path, const std::vector<float>& samples, int rate) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) f.putChar(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](std::uint16_t v) { f.putChar(static_cast<char>(v)); f.putChar(static_cast<char>(v >> 8)); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  for (float s : samples)
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32000.0f))));
  return f.error() == QFile::NoError;
}

}  // namespace tavro_test
