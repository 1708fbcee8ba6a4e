// tavro-scan's decoding layer on real files made by sox and gst-launch-1.0:
// which decoder takes a file, the file's own rate, mono float in bounded
// blocks, the mix of channels, the capture-format layer on top, a bounded
// queue when nobody reads, and a bounded wait when a pipe goes quiet.
#include <fcntl.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/CaptureFormat.h"
#include "scan/AudioDecoder.h"
#include "platform/gst/Init.h"
#include "scan/ScanInput.h"
#include "scan/CaptureConverter.h"
#include "scan/GstDecoder.h"

namespace fs = std::filesystem;
using tavro::TDecoderKind;

namespace {

// Runs a shell command, bounded by timeout(1); true on exit status 0.
bool Sh(const std::string& command) { return std::system(("timeout 60 " + command + " >/dev/null 2>&1").c_str()) == 0; }

class Decoding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(tavro::gst::Init());
    signal(SIGPIPE, SIG_IGN);  // a write to a closed pipe is an error to see, not the end of the test
    dir_ = fs::temp_directory_path() / ("tavro_audio_decoder_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static std::string File(const std::string& name) { return (dir_ / name).string(); }

  static fs::path dir_;
};
fs::path Decoding::dir_;

struct Totals {
  std::size_t samples = 0;
  std::size_t largestRead = 0;
  double sumOfSquares = 0;
  double Rms() const { return samples ? std::sqrt(sumOfSquares / double(samples)) : 0.0; }
};

Totals ReadAll(tavro::TAudioDecoder& d, std::size_t block = 1000) {
  Totals t;
  std::vector<float> buffer(block);
  while (const std::size_t n = d.Read(buffer)) {
    t.samples += n;
    t.largestRead = std::max(t.largestRead, n);
    for (std::size_t i = 0; i < n; ++i) t.sumOfSquares += double(buffer[i]) * buffer[i];
  }
  return t;
}

struct FormatCase {
  const char* name;
  const char* file;
  std::string make;  // %s: the file's path
  TDecoderKind kind;
  int rate;
  int channels;
  std::size_t samples;    // the file's length in samples
  std::size_t tolerance;  // coded formats pad or trim a little
};

class Formats : public Decoding, public ::testing::WithParamInterface<FormatCase> {};

// A -6 dB sine: RMS 0.354 in every channel that carries it.
TEST_P(Formats, decodesTheWholeFile_asMonoFloatAtItsOwnRate) {
  const FormatCase& c = GetParam();
  const std::string path = File(c.file);
  std::string make = c.make;
  make.replace(make.find("%s"), 2, "'" + path + "'");
  ASSERT_TRUE(Sh(make)) << make;
  std::string why;
  std::optional<tavro::TScanInput> input = tavro::OpenScanInput(path, 10000, why);
  ASSERT_TRUE(input) << why;
  tavro::TOpenedDecoder opened = tavro::OpenAudioDecoder(*input, 10000);
  ASSERT_TRUE(opened.Decoder) << opened.Error;
  tavro::TAudioDecoder& d = *opened.Decoder;
  EXPECT_EQ(d.Kind(), c.kind) << tavro::DecoderName(d.Kind());
  EXPECT_EQ(d.Rate(), c.rate);
  EXPECT_EQ(d.SourceChannels(), c.channels);
  const Totals t = ReadAll(d);
  EXPECT_EQ(d.Error(), "");
  EXPECT_LE(t.largestRead, 1000u);
  EXPECT_NEAR(double(t.samples), double(c.samples), double(c.tolerance));
  EXPECT_NEAR(t.Rms(), 0.354, 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    AudioDecoder, Formats,
    ::testing::Values(
        FormatCase{"wav16", "a.wav", "sox -n -r 44100 -c 1 -b 16 %s synth 1 sine 440 gain -6", TDecoderKind::Sndfile,
                   44100, 1, 44100, 0},
        // sox "synth 1" at 11025 Hz, 8 bits: the odd-sized WAV that Debian 12's
        // GStreamer decodes to nothing when it reads the file itself
        FormatCase{"wav8OddSize", "u1.wav",
                   "sox -n -r 11025 -c 1 -b 8 -e unsigned-integer %s synth 1 sine 195 gain -6",
                   TDecoderKind::Sndfile, 11025, 1, 11025, 0},
        FormatCase{"aiffStereo", "a.aiff", "sox -n -r 22050 -c 2 -b 16 %s synth 1 sine 440 gain -6",
                   TDecoderKind::Sndfile, 22050, 2, 22050, 0},
        FormatCase{"flac48k", "a.flac", "sox -n -r 48000 -c 1 -b 16 %s synth 1 sine 440 gain -6",
                   TDecoderKind::Sndfile, 48000, 1, 48000, 0},
        FormatCase{"oggVorbis", "a.ogg", "sox -n -r 44100 -c 1 %s synth 1 sine 440 gain -6", TDecoderKind::Sndfile,
                   44100, 1, 44100, 2048},
        FormatCase{"opus", "a.opus",
                   "gst-launch-1.0 -q audiotestsrc num-buffers=50 samplesperbuffer=960 freq=440 volume=0.5 ! "
                   "audio/x-raw,rate=48000,channels=1 ! opusenc ! oggmux ! filesink location=%s",
                   TDecoderKind::Sndfile, 48000, 1, 48000, 2048},
        // A variable-bitrate MP3 without a Xing header: libsndfile 1.2.0 would
        // stop at its length estimate, a fifth of the file; GStreamer reads it all
        FormatCase{"mp3", "a.mp3",
                   "gst-launch-1.0 -q audiotestsrc num-buffers=50 samplesperbuffer=1024 freq=440 volume=0.5 ! "
                   "audio/x-raw,rate=44100,channels=1 ! lamemp3enc ! filesink location=%s",
                   TDecoderKind::GStreamer, 44100, 1, 51200, 2400}),
    [](const ::testing::TestParamInfo<FormatCase>& c) { return std::string(c.param.name); });

// The same stereo sound, a tone on the left and silence on the right,
// mixes to the same mono mean from a file and through a pipe: a WAV by
// libsndfile both ways (through a pipe from its header on), a FLAC through a
// pipe by GStreamer, which reads it front to back.
TEST_F(Decoding, stereo_isTheMeanOfItsChannels_fromAFileAndFromAPipe) {
  const std::string wav = File("left.wav"), flac = File("left.flac");
  ASSERT_TRUE(Sh("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1 sine 440 gain -6 remix 1 0"));
  ASSERT_TRUE(Sh("sox '" + wav + "' '" + flac + "'"));
  struct Way {
    std::string path;
    bool pipe;
    TDecoderKind kind;
  };
  for (const Way& way : {Way{wav, false, TDecoderKind::Sndfile}, Way{wav, true, TDecoderKind::Sndfile},
                         Way{flac, true, TDecoderKind::GStreamer}}) {
    std::string why;
    FILE* writer = way.pipe ? popen(("exec cat '" + way.path + "'").c_str(), "r") : nullptr;
    ASSERT_TRUE(writer || !way.pipe);
    std::optional<tavro::TScanInput> input =
        way.pipe ? std::optional<tavro::TScanInput>(std::in_place, "-", "", fileno(writer), true, false)
                 : tavro::OpenScanInput(way.path, 10000, why);
    ASSERT_TRUE(input) << why;
    tavro::TOpenedDecoder opened = tavro::OpenAudioDecoder(*input, 10000);
    ASSERT_TRUE(opened.Decoder) << opened.Error;
    EXPECT_EQ(opened.Decoder->Kind(), way.kind) << way.path << " pipe " << way.pipe;
    EXPECT_EQ(opened.Decoder->SourceChannels(), 2);
    const Totals t = ReadAll(*opened.Decoder);
    EXPECT_EQ(t.samples, 44100u) << way.path << " pipe " << way.pipe;
    EXPECT_NEAR(t.Rms(), 0.177, 0.005) << way.path << " pipe " << way.pipe;
    opened.Decoder.reset();
    if (writer) pclose(writer);
  }
}

// An 8-bit mono file at the capture rate passes the capture-format layer
// byte for byte: no resampling, no dither.
TEST_F(Decoding, captureFormatFile_passesTheConverterUnchanged) {
  const std::string path = File("u3.wav");
  ASSERT_TRUE(Sh("sox -n -r 11025 -c 1 -b 8 -e unsigned-integer '" + path + "' synth 3 sine 195 gain -6"));
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  const std::string expected = bytes.substr(data + 8, 3 * 11025);
  std::string why;
  std::optional<tavro::TScanInput> input = tavro::OpenScanInput(path, 10000, why);
  ASSERT_TRUE(input) << why;
  tavro::TOpenedDecoder opened = tavro::OpenAudioDecoder(*input, 10000);
  ASSERT_TRUE(opened.Decoder) << opened.Error;
  tavro::TCaptureConverter converter(*opened.Decoder);
  EXPECT_FALSE(converter.Resamples());
  EXPECT_FALSE(converter.Dithers());
  std::string got;
  for (auto block = converter.Next(); !block.empty(); block = converter.Next())
    got.append(reinterpret_cast<const char*>(block.data()), block.size());
  EXPECT_EQ(converter.Error(), "");
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// 44.1 kHz, 16 bits: resampled to 11025 a second (a quarter of the
// samples), dithered into 8 bits, the tone's level kept.
TEST_F(Decoding, otherRates_areResampledToTheCaptureRate) {
  const std::string path = File("a48.flac");
  ASSERT_TRUE(Sh("sox -n -r 48000 -c 1 -b 16 '" + path + "' synth 2 sine 440 gain -6"));
  std::string why;
  std::optional<tavro::TScanInput> input = tavro::OpenScanInput(path, 10000, why);
  ASSERT_TRUE(input) << why;
  tavro::TOpenedDecoder opened = tavro::OpenAudioDecoder(*input, 10000);
  ASSERT_TRUE(opened.Decoder) << opened.Error;
  tavro::TCaptureConverter converter(*opened.Decoder);
  EXPECT_TRUE(converter.Resamples());
  EXPECT_TRUE(converter.Dithers());
  std::vector<std::uint8_t> got;
  for (auto block = converter.Next(); !block.empty(); block = converter.Next()) got.insert(got.end(), block.begin(), block.end());
  EXPECT_EQ(converter.Error(), "");
  EXPECT_NEAR(double(got.size()), 2.0 * tavro::kCaptureRate, 1.0);
  double sumOfSquares = 0;
  for (std::size_t i = 1000; i + 1000 < got.size(); ++i) sumOfSquares += (got[i] - 128.0) * (got[i] - 128.0);
  EXPECT_NEAR(std::sqrt(sumOfSquares / double(got.size() - 2000)), 0.354 * 128, 1.0);
}

// Writes a WAV header for a long 8-bit mono stream at the capture rate.
std::string LongWavHeader() {
  auto le32 = [](std::uint32_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
  };
  return "RIFF" + le32(0x7FFFFFF0u) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) +
         le32(tavro::kCaptureRate) + le32(tavro::kCaptureRate) + std::string("\x01\x00\x08\x00", 4) + "data" +
         le32(0x7FFFFFD0u);
}

// Nobody reads the decoder: it stops taking the pipe's data once its few
// buffers are full, instead of queueing the whole stream in memory.
TEST_F(Decoding, gstreamer_holdsABoundedQueue_whenNotRead) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string header = LongWavHeader();
  ASSERT_EQ(write(fds[1], header.data(), header.size()), ssize_t(header.size()));
  std::vector<char> chunk(65536);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(128 + 60 * std::sin(0.25 * double(i)));
  ASSERT_EQ(write(fds[1], chunk.data(), 4096), 4096);
  tavro::TScanInput input("-", "", fds[0], true, true);
  tavro::TOpenedDecoder opened = tavro::OpenGstDecoder(input, 10000);
  ASSERT_TRUE(opened.Decoder) << opened.Error;
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  constexpr std::size_t kOffered = 64u << 20;  // 64 MiB: 100 minutes at 11025 a second
  std::size_t taken = 4096;
  auto lastProgress = std::chrono::steady_clock::now();
  const auto deadline = lastProgress + std::chrono::seconds(30);
  while (taken < kOffered && std::chrono::steady_clock::now() < deadline &&
         std::chrono::steady_clock::now() - lastProgress < std::chrono::seconds(2)) {
    const ssize_t n = write(fds[1], chunk.data(), chunk.size());
    if (n > 0) {
      taken += std::size_t(n);
      lastProgress = std::chrono::steady_clock::now();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  EXPECT_LT(taken, std::size_t{8} << 20) << "bytes the decoder took while nobody read it";
  // And it still delivers when read.
  std::vector<float> block(512);
  EXPECT_EQ(opened.Decoder->Read(block), block.size());
  opened.Decoder.reset();
  close(fds[1]);
}

// A pipe whose writer stays but sends nothing more: Read gives up after the
// stall limit with "decoding stalled", through GStreamer and through
// libsndfile (which reads a WAV from a pipe and gives every sample that came).
TEST_F(Decoding, quietPipe_endsWithAStall) {
  struct Case {
    const char* Name;
    bool Sndfile;  // opened as the program opens it (libsndfile for a WAV), else GStreamer's directly
  };
  const Case cases[] = {{"GStreamer", false}, {"libsndfile", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string header = LongWavHeader();
    ASSERT_EQ(write(fds[1], header.data(), header.size()), ssize_t(header.size()));
    const std::vector<char> data(8192, char(128));
    ASSERT_EQ(write(fds[1], data.data(), data.size()), ssize_t(data.size()));
    tavro::TScanInput input("-", "", fds[0], true, true);
    tavro::TOpenedDecoder opened = c.Sndfile ? tavro::OpenAudioDecoder(input, 500) : tavro::OpenGstDecoder(input, 500);
    ASSERT_TRUE(opened.Decoder) << opened.Error;
    const Totals t = ReadAll(*opened.Decoder);
    if (c.Sndfile) {
      EXPECT_EQ(opened.Decoder->Kind(), TDecoderKind::Sndfile);
      EXPECT_EQ(opened.Decoder->Frames(), -1);
      EXPECT_EQ(t.samples, data.size());
    } else {
      EXPECT_GT(t.samples, 0u);
      EXPECT_LE(t.samples, data.size());
    }
    EXPECT_EQ(opened.Decoder->Error(), "decoding stalled");
    opened.Decoder.reset();
    close(fds[1]);
  }
}

}  // namespace
