#pragma once
// CD positions in the TMSF time format: one 32-bit value whose lowest byte
// is the track, the next the minutes into that track, the next the seconds
// and the highest byte the frames (75 frames a second). Plain C++ (tavro_core).
#include <cstdint>

namespace tavro {

struct TTmsf {
  std::uint8_t Track = 0;
  std::uint8_t Minutes = 0;
  std::uint8_t Seconds = 0;
  std::uint8_t Frames = 0;  // 0..74
  constexpr bool operator==(const TTmsf&) const = default;
};

inline constexpr std::uint32_t kCdFramesPerSecond = 75;

constexpr std::uint32_t PackTmsf(TTmsf t) {
  return std::uint32_t{t.Track} | (std::uint32_t{t.Minutes} << 8) | (std::uint32_t{t.Seconds} << 16) |
         (std::uint32_t{t.Frames} << 24);
}

constexpr TTmsf UnpackTmsf(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
          static_cast<std::uint8_t>((v >> 16) & 0xFF), static_cast<std::uint8_t>((v >> 24) & 0xFF)};
}

// A TMSF value for track, `frames` CD frames (1/75 s) into it. Minutes past
// 255 are held at 255 (a CD track lasts at most about 80 minutes).
constexpr std::uint32_t TmsfAt(std::uint8_t track, std::uint64_t frames) {
  std::uint64_t seconds = frames / kCdFramesPerSecond;
  std::uint64_t minutes = seconds / 60;
  if (minutes > 255) minutes = 255;
  return PackTmsf({track, static_cast<std::uint8_t>(minutes), static_cast<std::uint8_t>(seconds % 60),
                   static_cast<std::uint8_t>(frames % kCdFramesPerSecond)});
}

// A length in the MSF form MCI answers for a CD in TMSF time format: the
// minutes in the lowest byte, then the seconds, then the frames.
constexpr std::uint32_t MsfLength(std::uint64_t frames) {
  std::uint64_t seconds = frames / kCdFramesPerSecond;
  std::uint64_t minutes = seconds / 60;
  if (minutes > 255) minutes = 255;
  return static_cast<std::uint32_t>(minutes) | (static_cast<std::uint32_t>(seconds % 60) << 8) |
         (static_cast<std::uint32_t>(frames % kCdFramesPerSecond) << 16);
}

// What a CD back end answers to the position query when there is no disc
// to answer it (the door is open): every byte 255, so the track is not one
// a disc can have.
inline constexpr std::uint32_t kNoDiscPosition = 0xFFFFFFFFu;

}  // namespace tavro

// The media player's own names, as the forms and back ends use them.
using tavro::TTmsf;
using tavro::kCdFramesPerSecond;
using tavro::PackTmsf;
using tavro::UnpackTmsf;
using tavro::TmsfAt;
using tavro::MsfLength;
using tavro::kNoDiscPosition;
