// The precise capture's sample formats: each one's bytes read as the value
// they stand for, and frames of several channels mixed to their mean.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/PreciseSamples.h"

namespace {

using tavro::TPreciseSampleFormat;

std::vector<std::byte> Bytes(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

struct Case {
  const char* name;
  TPreciseSampleFormat format;
  std::vector<std::byte> bytes;  // one mono sample each
  std::vector<float> expected;
};

// Each row's bytes are little-endian samples scaled by their full scale: for S16LE, 0x00,0x40 is
// 16384/32768 = 0.5 and 0x00,0x80 is -32768 giving -1.0, while U8 centres on 0x80, so 0xC0 reads
// 0.5 and 0x00 reads -1.0.
TEST(PreciseSamples, EachFormatReadsItsFullScaleAndSign) {
  const std::vector<Case> cases = {
      {"U8", TPreciseSampleFormat::U8, Bytes({0x80, 0xC0, 0x00}), {0.0f, 0.5f, -1.0f}},
      {"S16LE", TPreciseSampleFormat::S16LE, Bytes({0x00, 0x40, 0x00, 0x80, 0xFF, 0xFF}),
       {0.5f, -1.0f, -1.0f / 32768}},
      {"S24LE", TPreciseSampleFormat::S24LE, Bytes({0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}), {0.5f, -0.5f}},
      {"S24_32LE", TPreciseSampleFormat::S24_32LE, Bytes({0x00, 0x00, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0x00}),
       {0.5f, -1.0f / 8388608}},
      {"S32LE", TPreciseSampleFormat::S32LE, Bytes({0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80}), {0.5f, -1.0f}},
      {"F32LE", TPreciseSampleFormat::F32LE, Bytes({0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x40, 0xBF}),
       {0.5f, -0.75f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name lookup must yield the row's own format, so each row checks the parse as well as the
    // read.
    ASSERT_EQ(tavro::PreciseSampleFormatNamed(c.name), c.format);
    std::vector<float> out;
    // With one channel every sample is a whole frame, so the output count must equal the expected
    // count.
    tavro::AppendMono(c.bytes, c.format, 1, out);
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << "sample " << i;
  }
}

// Frame one is 0x4000 (0.5) and 0xE000 (-0.25), mean 0.125; frame two is 0x2000 twice, mean 0.25;
// the last two bytes fill only one of two channels and give no sample.
TEST(PreciseSamples, FramesAreMixedToTheirMean_AndATornFrameIsLeft) {
  // Two stereo S16LE frames (+0.5, -0.25) and (+0.25, +0.25), then half a frame.
  const std::vector<std::byte> bytes = Bytes({0x00, 0x40, 0x00, 0xE0, 0x00, 0x20, 0x00, 0x20, 0x00, 0x40});
  std::vector<float> out = {9.0f};  // appended to, not replaced
  tavro::AppendMono(bytes, TPreciseSampleFormat::S16LE, 2, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_FLOAT_EQ(out[0], 9.0f);
  EXPECT_FLOAT_EQ(out[1], 0.125f);
  EXPECT_FLOAT_EQ(out[2], 0.25f);
}

// Names match exactly, case included, so lowercase "s16le" and the empty name find no format, as
// do big-endian and ALAW names.
TEST(PreciseSamples, FormatsItCannotReadAreLeftToTheServer) {
  for (const char* name : {"S16BE", "F32BE", "S24BE", "ALAW", "", "s16le"})
    EXPECT_FALSE(tavro::PreciseSampleFormatNamed(name).has_value()) << name;
}

}  // namespace
