// The WAV header check of tavro-scan on headers built byte by byte: where
// the samples start and what the fmt chunk says (plain PCM, extensible
// float, an odd-sized chunk before the data, which is padded), headers cut
// short, files that are not WAVs, the two impossible formats, and what
// counts as a chunk after the samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scan/WavHeader.h"

namespace {

// Writes the low `bytes` bytes of v, least significant first, so Le(0x1234, 2) gives 0x34 then
// 0x12.
std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}
// The size field holds the unpadded body length, and an odd body gets one zero pad byte:
// Chunk("LIST", "abc") is 8 + 3 + 1 = 12 bytes.
std::string Chunk(const std::string& id, const std::string& body) {
  return id + Le(std::uint32_t(body.size()), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
// Block align is channels * bits / 8 and byte rate is rate * align (2 channels of 32 bits at 48000
// gives 8 and 384000). The extensible body adds 24 bytes: size 22, valid bits, a zero channel
// mask, then the real coding in the first two of 16 subformat bytes. That makes 40 bytes against
// 16 for plain PCM.
std::string Fmt(int coding, int channels, std::uint32_t rate, int bits, bool extensible = false) {
  const int align = channels * bits / 8;
  std::string body = Le(extensible ? 0xFFFE : std::uint32_t(coding), 2) + Le(std::uint32_t(channels), 2) + Le(rate, 4) +
                     Le(rate * std::uint32_t(align), 4) + Le(std::uint32_t(align), 2) + Le(std::uint32_t(bits), 2);
  if (extensible) body += Le(22, 2) + Le(std::uint32_t(bits), 2) + Le(0, 4) + Le(std::uint32_t(coding), 2) + std::string(14, 'g');
  return Chunk("fmt ", body);
}
// The RIFF size is always 0xFFFFFFFF here, so no passing case depends on that field.
std::string Riff(const std::string& chunks) { return "RIFF" + Le(0xFFFFFFFF, 4) + "WAVE" + chunks; }
// Only the 8-byte data header, so DataOffset is expected just past it.
std::string DataHeader(std::uint32_t size) { return "data" + Le(size, 4); }

tavro::TWavParse Parse(const std::string& bytes, tavro::TWavHeader& h) {
  const std::vector<std::uint8_t> v(bytes.begin(), bytes.end());
  return tavro::ParseWavHeader(v, h);
}

// The format fields and offsets are compared only when parse is Complete. Other cases fill them
// with zeros.
struct HeaderCase {
  const char* name;
  std::string bytes;
  tavro::TWavParse parse;
  int coding, channels;
  std::int64_t rate;
  int bits;
  std::uint64_t dataOffset;
  std::uint32_t dataSize;
};

class WavHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WavHeaders, giveTheFormatAndWhereTheSamplesStart) {
  const HeaderCase& c = GetParam();
  tavro::TWavHeader h;
  ASSERT_EQ(Parse(c.bytes, h), c.parse);
  if (c.parse != tavro::TWavParse::Complete) return;
  EXPECT_EQ(h.Coding, c.coding);
  EXPECT_EQ(h.Channels, c.channels);
  EXPECT_EQ(h.Rate, c.rate);
  EXPECT_EQ(h.Bits, c.bits);
  EXPECT_EQ(h.DataOffset, c.dataOffset);
  EXPECT_EQ(h.DataSize, c.dataSize);
}

// 8 + 16 = 24 bytes. After the 12-byte RIFF header and an 8-byte data header, the samples start at
// 44.
const std::string kPcm = Fmt(tavro::kWavPcm, 1, 11025, 16);

// Offsets: extensibleFloat is 12 + 8 + 40 + 8 = 68, and the padded LIST chunk adds 12 to give 56.
// cutInTheFmt stops at byte 30, inside the fmt body at 20..44. Expected coding 3 for
// extensibleFloat is read from the subformat, not the 0xFFFE tag.
INSTANTIATE_TEST_SUITE_P(
    Wav, WavHeaders,
    ::testing::Values(
        HeaderCase{"soxPipe", Riff(kPcm + DataHeader(0x7FFFF000)) + "xx", tavro::TWavParse::Complete, 1, 1, 11025, 16, 44,
                   0x7FFFF000},
        HeaderCase{"extensibleFloat", Riff(Fmt(tavro::kWavFloat, 2, 48000, 32, true) + DataHeader(0xFFFFFFFF)),
                   tavro::TWavParse::Complete, 3, 2, 48000, 32, 12 + 8 + 40 + 8, 0xFFFFFFFF},
        HeaderCase{"oddChunkBeforeData", Riff(kPcm + Chunk("LIST", "abc") + DataHeader(8)), tavro::TWavParse::Complete,
                   1, 1, 11025, 16, 44 + 12, 8},
        HeaderCase{"cutInTheFmt", Riff(kPcm).substr(0, 30), tavro::TWavParse::Incomplete, 0, 0, 0, 0, 0, 0},
        HeaderCase{"noDataYet", Riff(kPcm), tavro::TWavParse::Incomplete, 0, 0, 0, 0, 0, 0},
        HeaderCase{"dataBeforeFmt", Riff(DataHeader(4) + kPcm), tavro::TWavParse::NotWav, 0, 0, 0, 0, 0, 0},
        HeaderCase{"flac", std::string("fLaC") + std::string(40, '\0'), tavro::TWavParse::NotWav, 0, 0, 0, 0, 0, 0},
        HeaderCase{"riffButNotWave", "RIFF" + Le(100, 4) + "AVI " + kPcm, tavro::TWavParse::NotWav, 0, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<HeaderCase>& c) { return std::string(c.param.name); });

// Zero channels or a zero rate still parse as Complete. WavProblem reports them afterwards, and an
// empty string means nothing is wrong.
TEST(WavProblem, saysWhatIsImpossible) {
  tavro::TWavHeader h;
  ASSERT_EQ(Parse(Riff(Fmt(tavro::kWavPcm, 0, 11025, 16) + DataHeader(0)), h), tavro::TWavParse::Complete);
  EXPECT_EQ(tavro::WavProblem(h), "the file has 0 channels");
  ASSERT_EQ(Parse(Riff(Fmt(tavro::kWavPcm, 1, 0, 16) + DataHeader(0)), h), tavro::TWavParse::Complete);
  EXPECT_EQ(tavro::WavProblem(h), "the file's sample rate is 0 Hz");
  ASSERT_EQ(Parse(Riff(kPcm + DataHeader(0)), h), tavro::TWavParse::Complete);
  EXPECT_EQ(tavro::WavProblem(h), "");
}

// `left` bounds the chunk size: a size of 4 fits 4 remaining bytes and 5 does not.
TEST(StartsAChunk, needsAPrintableIdAndASizeThatFits) {
  auto starts = [](const std::string& s, std::uint64_t left) {
    const std::vector<std::uint8_t> v(s.begin(), s.end());
    return tavro::StartsAChunk(v, left);
  };
  EXPECT_TRUE(starts("LIST" + Le(4, 4), 4));
  EXPECT_FALSE(starts("LIST" + Le(5, 4), 4));                   // runs past the file
  // Sample bytes fail because their id is not printable.
  EXPECT_FALSE(starts(std::string("\0\0\xE0\x0F", 4) + Le(0, 4), 100));  // samples
  EXPECT_FALSE(starts("LIS", 100));                              // too short to tell
}

}  // namespace
