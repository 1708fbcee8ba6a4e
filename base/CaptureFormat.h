#pragma once
// The note sampler's capture format: PCM, mono, unsigned 8 bits (silence at
// 128), 11025 samples a second, taken in buffers of 2048 samples. The one
// source of these numbers for the capture pipeline, the analysis, tavro-scan
// and the synthesised test tones. Core: no Qt.
#include <cstdint>

namespace tavro {

inline constexpr std::int32_t kCaptureRate = 11025;       // samples a second
inline constexpr std::int32_t kCaptureChannels = 1;       // mono
inline constexpr std::int32_t kCaptureBits = 8;           // unsigned, silence at 128
inline constexpr std::int32_t kSamplesPerBuffer = 2048;   // samples in one capture buffer
inline constexpr std::uint8_t kSilenceSample = 128;

// One buffer's duration in seconds: 2048 / 11025 = 0.18576 s.
inline constexpr double kBufferSeconds = static_cast<double>(kSamplesPerBuffer) / kCaptureRate;

}  // namespace tavro
