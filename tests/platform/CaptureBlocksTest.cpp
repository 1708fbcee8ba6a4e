// The sampler's live conversion into capture-format blocks: a tone at a
// source's own rate comes out as whole 8-bit blocks at 11025 Hz with its
// pitch and level, whatever the sizes it arrives in.
#include "platform/CaptureBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "base/CaptureFormat.h"

namespace {

struct TRateCase {
  unsigned Rate;
  std::size_t Chunk;  // samples handed over at a time
};

class CaptureBlocksTest : public testing::TestWithParam<TRateCase> {};

TEST_P(CaptureBlocksTest, ToneComesOutAsWholeBlocksAtTheCaptureRate) {
  const TRateCase c = GetParam();
  constexpr double kSeconds = 3.0;
  constexpr double kHz = 440.0;
  std::vector<float> tone(static_cast<std::size_t>(kSeconds * c.Rate));
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * kHz * double(i) / c.Rate));

  tavro::TCaptureBlocks converter(c.Rate);
  std::vector<std::vector<std::uint8_t>> blocks;
  for (std::size_t at = 0; at < tone.size(); at += c.Chunk) {
    const std::size_t n = std::min(c.Chunk, tone.size() - at);
    converter.Push({tone.data() + at, n}, [&](std::span<const std::uint8_t> b) { blocks.emplace_back(b.begin(), b.end()); });
  }

  // 3 s at 11025 Hz make 16 whole blocks; the resampler's delay may hold one back.
  EXPECT_GE(blocks.size(), 15u);
  EXPECT_LE(blocks.size(), 16u);
  const std::vector<std::uint8_t>& last = blocks.back();
  ASSERT_EQ(last.size(), static_cast<std::size_t>(tavro::kSamplesPerBuffer));
  // Half full scale: 128 +- 64, with one step of dither.
  EXPECT_NEAR(*std::max_element(last.begin(), last.end()), 192, 2);
  EXPECT_NEAR(*std::min_element(last.begin(), last.end()), 64, 2);
  // The pitch, from upward crossings of the middle over the block.
  int crossings = 0;
  for (std::size_t i = 1; i < last.size(); ++i)
    if (last[i - 1] < 128 && last[i] >= 128) ++crossings;
  EXPECT_NEAR(crossings / tavro::kBufferSeconds, kHz, 12.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, CaptureBlocksTest,
                         testing::Values(TRateCase{11025, 2048}, TRateCase{11025, 777}, TRateCase{44100, 8192},
                                         TRateCase{48000, 1000}, TRateCase{8000, 333}, TRateCase{96000, 4800}));

TEST(CaptureBlocks, NoRateIsRefused) { EXPECT_THROW(tavro::TCaptureBlocks(0), std::runtime_error); }

}  // namespace
