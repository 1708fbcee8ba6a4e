// A decoder's samples at a chosen rate, on real files made by sox: the
// file's own samples when the rates match, else resampled with the count
// and the level of the tone kept, in blocks of bounded size; a decoding
// error ends the samples and is told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scan/AudioDecoder.h"
#include "scan/ScanInput.h"
#include "scan/ResampledInput.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 4096;

// Runs a shell command, bounded by timeout(1); true on exit status 0.
bool Sh(const std::string& command) { return std::system(("timeout 60 " + command + " >/dev/null 2>&1").c_str()) == 0; }

class ResampledInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavro_resampled_input_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static std::string File(const std::string& name) { return (dir_ / name).string(); }

  // A decoder of path, or a test failure.
  static std::unique_ptr<tavro::TAudioDecoder> Open(const std::string& path) {
    std::string why;
    std::optional<tavro::TScanInput> input = tavro::OpenScanInput(path, 10000, why);
    EXPECT_TRUE(input) << why;
    if (!input) return nullptr;
    tavro::TOpenedDecoder opened = tavro::OpenAudioDecoder(*input, 10000);
    EXPECT_TRUE(opened.Decoder) << opened.Error;
    return std::move(opened.Decoder);
  }

  static fs::path dir_;
};
fs::path ResampledInput::dir_;

// Every sample Next() gives, and the largest span.
struct Drained {
  std::vector<float> samples;
  std::size_t largest = 0;
};

Drained Drain(tavro::TResampledInput& input) {
  Drained d;
  for (auto block = input.Next(); !block.empty(); block = input.Next()) {
    d.samples.insert(d.samples.end(), block.begin(), block.end());
    d.largest = std::max(d.largest, block.size());
  }
  return d;
}

double Rms(const std::vector<float>& v, std::size_t margin) {
  double sum = 0;
  for (std::size_t i = margin; i + margin < v.size(); ++i) sum += double(v[i]) * v[i];
  return std::sqrt(sum / double(v.size() - 2 * margin));
}

// 2 s of a sine at -6 dB (RMS 0.354) at one rate, asked for at another.
struct RateCase {
  int fileRate;
  double rate;
};

TEST_F(ResampledInput, otherRates_keepTheLengthAndTheLevel_inBoundedBlocks) {
  for (const RateCase c : {RateCase{4000, 8000.0}, RateCase{192000, 96000.0}, RateCase{44100, 11025.0}}) {
    SCOPED_TRACE(std::to_string(c.fileRate) + " Hz to " + std::to_string(c.rate));
    const std::string path = File("sine" + std::to_string(c.fileRate) + ".wav");
    ASSERT_TRUE(Sh("sox -n -r " + std::to_string(c.fileRate) + " -c 1 -b 24 '" + path + "' synth 2 sine 440 gain -6"));
    const auto decoder = Open(path);
    ASSERT_TRUE(decoder);
    tavro::TResampledInput input(*decoder, c.rate, kBlock);
    EXPECT_TRUE(input.Resamples());
    EXPECT_EQ(input.Rate(), c.rate);
    const Drained d = Drain(input);
    EXPECT_EQ(input.Error(), "");
    EXPECT_EQ(input.Decoded(), 2 * c.fileRate);
    EXPECT_NEAR(double(d.samples.size()), 2.0 * c.rate, 1.0);
    EXPECT_LE(d.largest, std::size_t(std::ceil(kBlock * c.rate / c.fileRate)) + 1024);
    EXPECT_NEAR(Rms(d.samples, std::size_t(c.rate / 10)), 0.354, 0.003);
  }
}

TEST_F(ResampledInput, theDecodersRate_givesTheDecodersSamples) {
  const std::string path = File("s44.wav");
  ASSERT_TRUE(Sh("sox -n -r 44100 -c 2 -b 16 '" + path + "' synth 1.5 sine 330 sine 440 gain -3"));
  const auto direct = Open(path);
  const auto decoder = Open(path);
  ASSERT_TRUE(direct && decoder);
  std::vector<float> expected;
  std::vector<float> block(1000);
  while (const std::size_t n = direct->Read(block)) expected.insert(expected.end(), block.begin(), block.begin() + n);
  tavro::TResampledInput input(*decoder, 44100.0, kBlock);
  EXPECT_FALSE(input.Resamples());
  const Drained d = Drain(input);
  EXPECT_EQ(input.Error(), "");
  EXPECT_EQ(input.Decoded(), std::int64_t(expected.size()));
  EXPECT_LE(d.largest, kBlock);
  ASSERT_EQ(d.samples.size(), expected.size());
  EXPECT_TRUE(d.samples == expected);
}

// A FLAC file cut short: the samples before the damage come through (the
// resampler's tail left in it), then the decoder's error.
TEST_F(ResampledInput, aDecodingError_endsTheSamples_andIsTold) {
  const std::string whole = File("whole.flac"), cut = File("cut.flac");
  ASSERT_TRUE(Sh("sox -n -r 48000 -c 1 -b 16 '" + whole + "' synth 5 sine 440 gain -6"));
  fs::copy_file(whole, cut);
  fs::resize_file(cut, 40000);
  for (const double rate : {48000.0, 11025.0}) {
    SCOPED_TRACE(rate);
    const auto decoder = Open(cut);
    ASSERT_TRUE(decoder);
    tavro::TResampledInput input(*decoder, rate, kBlock);
    const Drained d = Drain(input);
    EXPECT_NE(input.Error(), "");
    EXPECT_EQ(input.Error(), decoder->Error());
    EXPECT_GT(input.Decoded(), 0);
    EXPECT_GT(d.samples.size(), 0u);
    EXPECT_TRUE(input.Next().empty());
  }
}

}  // namespace
