#include "scan/SndfileDecoder.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "scan/ScanInput.h"
#include "scan/WavHeader.h"

namespace tavro {
namespace {

// The most header bytes looked at before the samples: far more than any
// writer puts there, and what a pipe holds.
constexpr std::size_t kHeaderBytes = 1 << 16;

int PcmBits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return 0;
  }
}

// libsndfile's raw sub-format for a WAV's samples, or 0 when libsndfile's
// own WAV reading is left to decide (other codings, odd frame layouts).
int RawSubformat(const TWavHeader& h) {
  if (h.Channels <= 0 || h.Rate <= 0 || h.Rate > 0x7FFFFFFF || h.BlockAlign != h.Channels * (h.Bits / 8)) return 0;
  if (h.Coding == kWavPcm) {
    switch (h.Bits) {
      case 8: return SF_FORMAT_PCM_U8;
      case 16: return SF_FORMAT_PCM_16;
      case 24: return SF_FORMAT_PCM_24;
      case 32: return SF_FORMAT_PCM_32;
      default: return 0;
    }
  }
  if (h.Coding == kWavFloat) return h.Bits == 32 ? SF_FORMAT_FLOAT : h.Bits == 64 ? SF_FORMAT_DOUBLE : 0;
  return 0;
}

SF_INFO RawInfo(const TWavHeader& h) {
  SF_INFO info{};
  info.format = SF_FORMAT_RAW | RawSubformat(h) | SF_ENDIAN_LITTLE;
  info.channels = h.Channels;
  info.samplerate = static_cast<int>(h.Rate);
  return info;
}

// The samples of a WAV as libsndfile's virtual raw file (libsndfile reads
// raw samples from a descriptor's start only): a regular file from Base to
// its end, or a pipe front to back, each read waiting at most StallMs for
// data; a pipe does not seek.
struct TRawSource {
  int Fd = -1;       // a regular file's own copy (closed here), or the caller's pipe
  bool Pipe = false;
  off_t Base = 0;    // a file's first sample byte
  sf_count_t Bytes = SF_COUNT_MAX;  // a file's sample bytes; a pipe's are unknown
  int StallMs = 0;
  sf_count_t Position = 0;
  bool Stalled = false;

  TRawSource() = default;
  TRawSource(const TRawSource&) = delete;
  TRawSource& operator=(const TRawSource&) = delete;
  ~TRawSource() {
    if (!Pipe && Fd >= 0) ::close(Fd);
  }

  static SF_VIRTUAL_IO Io() { return {&Length, &Seek, &Read, &Write, &Tell}; }
  static sf_count_t Length(void* self) { return static_cast<TRawSource*>(self)->Bytes; }
  static sf_count_t Seek(sf_count_t offset, int whence, void* self) {
    auto* s = static_cast<TRawSource*>(self);
    const sf_count_t target = whence == SEEK_SET ? offset
                              : whence == SEEK_CUR ? s->Position + offset
                              : (whence == SEEK_END && !s->Pipe) ? s->Bytes + offset
                                                                  : -1;
    if (target < 0 || (s->Pipe && target != s->Position)) return -1;
    s->Position = target;
    return target;
  }
  static sf_count_t Read(void* to, sf_count_t count, void* self) {
    auto* s = static_cast<TRawSource*>(self);
    auto* bytes = static_cast<char*>(to);
    sf_count_t got = 0;
    while (got < count && !s->Stalled) {
      if (s->Pipe && !WaitReadable(s->Fd, s->StallMs)) {
        s->Stalled = true;
        break;
      }
      const auto want = static_cast<std::size_t>(count - got);
      const ssize_t n = s->Pipe ? ::read(s->Fd, bytes + got, want) : ::pread(s->Fd, bytes + got, want, s->Base + s->Position + got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    s->Position += got;
    return got;
  }
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* self) { return static_cast<TRawSource*>(self)->Position; }
};

class TSndfileDecoder final : public TAudioDecoder {
 public:
  TSndfileDecoder(SNDFILE* file, const SF_INFO& info, std::unique_ptr<TRawSource> raw = nullptr)
      : file_(file), info_(info), raw_(std::move(raw)) {}
  ~TSndfileDecoder() override { sf_close(file_); }

  TDecoderKind Kind() const override { return TDecoderKind::Sndfile; }
  int Rate() const override { return info_.samplerate; }
  int SourceChannels() const override { return info_.channels; }
  int SourceBits() const override { return PcmBits(info_.format); }
  // libsndfile reports SF_COUNT_MAX when it cannot tell; a pipe never tells.
  std::int64_t Frames() const override {
    if (raw_ && raw_->Pipe) return -1;
    return info_.frames > 0 && info_.frames < SF_COUNT_MAX ? static_cast<std::int64_t>(info_.frames) : -1;
  }
  const std::string& Error() const override { return error_; }

  // Linear PCM and float samples (also in FLAC) of a file seek to the
  // sample; Vorbis, Opus and the like, and pipes, are left alone.
  bool Seek(std::int64_t frame) override {
    const int coding = info_.format & SF_FORMAT_SUBMASK;
    if ((raw_ && raw_->Pipe) || !error_.empty() || (PcmBits(info_.format) == 0 && coding != SF_FORMAT_FLOAT && coding != SF_FORMAT_DOUBLE))
      return false;
    return sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) == frame;
  }

  std::size_t Read(std::span<float> block) override {
    if (block.empty() || !error_.empty()) return 0;
    const auto channels = static_cast<std::size_t>(info_.channels);
    float* frames = block.data();
    if (channels > 1) {
      frames_.resize(block.size() * channels);  // grows once to the caller's block size
      frames = frames_.data();
    }
    const sf_count_t got = sf_readf_float(file_, frames, static_cast<sf_count_t>(block.size()));
    if (got <= 0) {
      if (raw_ && raw_->Stalled)
        error_ = "decoding stalled";
      else if (sf_error(file_) != SF_ERR_NO_ERROR)
        error_ = sf_strerror(file_);
      return 0;
    }
    const auto n = static_cast<std::size_t>(got);
    if (channels > 1) {
      for (std::size_t i = 0; i < n; ++i) {
        float sum = 0.0F;
        for (std::size_t c = 0; c < channels; ++c) sum += frames[i * channels + c];
        block[i] = sum / static_cast<float>(channels);
      }
    }
    return n;
  }

 private:
  SNDFILE* file_;
  SF_INFO info_;
  std::unique_ptr<TRawSource> raw_;  // the virtual file's state, for raw samples
  std::vector<float> frames_;
  std::string error_;
};

// The WAV header at the start of the regular file fd (from position start),
// when it is one and complete within kHeaderBytes.
bool ReadFileHeader(int fd, off_t start, TWavHeader& header) {
  std::vector<std::uint8_t> bytes(kHeaderBytes);
  const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), start);
  if (n <= 0) return false;
  bytes.resize(static_cast<std::size_t>(n));
  return ParseWavHeader(bytes, header) == TWavParse::Complete;
}

// True when the regular file's samples go on past the data chunk's
// declared end (dataStart + size, padded to even): a placeholder or short
// length with more samples behind it, rather than another chunk.
bool SamplesRunOn(int fd, off_t dataStart, const TWavHeader& h) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const off_t declaredEnd = dataStart + static_cast<off_t>(h.DataSize) + static_cast<off_t>(h.DataSize & 1U);
  if (declaredEnd + 8 > st.st_size) return declaredEnd < st.st_size && h.DataSize != 0;
  std::array<std::uint8_t, 8> tail{};
  if (::pread(fd, tail.data(), tail.size(), declaredEnd) != static_cast<ssize_t>(tail.size())) return false;
  return !StartsAChunk(tail, static_cast<std::uint64_t>(st.st_size - declaredEnd - 8));
}

// Looks at the first bytes waiting in the pipe fd without taking them
// (tee(2) into a pipe of our own), until they hold a complete WAV header,
// show something else, or stallMs passed.
TWavParse PeekPipeHeader(int fd, int stallMs, TWavHeader& header) {
  int peek[2];
  if (::pipe2(peek, O_CLOEXEC | O_NONBLOCK) != 0) return TWavParse::NotWav;
  std::vector<std::uint8_t> bytes(kHeaderBytes);
  TWavParse result = TWavParse::Incomplete;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stallMs);
  while (result == TWavParse::Incomplete) {
    const ssize_t copied = ::tee(fd, peek[1], kHeaderBytes, SPLICE_F_NONBLOCK);
    if (copied < 0 && errno != EAGAIN) {
      result = TWavParse::NotWav;  // not a pipe
      break;
    }
    if (copied > 0) {
      std::size_t have = 0;
      for (ssize_t n; have < bytes.size() && (n = ::read(peek[0], bytes.data() + have, bytes.size() - have)) > 0;)
        have += static_cast<std::size_t>(n);
      result = ParseWavHeader(std::span(bytes.data(), have), header);
      if (result == TWavParse::Incomplete && have >= kHeaderBytes) result = TWavParse::NotWav;
    }
    if (copied == 0 || std::chrono::steady_clock::now() > deadline) break;  // the writer is gone, or silent
    if (result == TWavParse::Incomplete) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(peek[0]);
  ::close(peek[1]);
  return result;
}

}  // namespace

std::unique_ptr<TAudioDecoder> OpenSndfileDecoder(int fd, std::string& why, bool* bad) {
  // libsndfile gets a copy of the descriptor and closes it itself
  // (docs/decisions.md); the copy shares the file position, which the
  // caller may set back.
  const off_t start = ::lseek(fd, 0, SEEK_CUR);
  TWavHeader wav;
  const bool isWav = start >= 0 && ReadFileHeader(fd, start, wav);
  if (isWav && !WavProblem(wav).empty()) {
    why = WavProblem(wav);
    if (bad) *bad = true;
    return nullptr;
  }
  const off_t dataStart = start + static_cast<off_t>(wav.DataOffset);
  const bool raw = isWav && RawSubformat(wav) != 0 && SamplesRunOn(fd, dataStart, wav);
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  if (raw) {
    // From the samples on, to the end of the file.
    struct stat st {};
    auto source = std::make_unique<TRawSource>();
    source->Fd = copy;
    source->Base = dataStart;
    source->Bytes = ::fstat(copy, &st) == 0 ? static_cast<sf_count_t>(st.st_size - dataStart) : 0;
    SF_VIRTUAL_IO io = TRawSource::Io();
    SF_INFO info = RawInfo(wav);
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, source.get());
    if (!file) {
      why = sf_strerror(nullptr);
      return nullptr;
    }
    return std::make_unique<TSndfileDecoder>(file, info, std::move(source));
  }
  SF_INFO info{};
  SNDFILE* file = sf_open_fd(copy, SFM_READ, &info, SF_TRUE);
  if (!file) {
    why = sf_strerror(nullptr);
    return nullptr;
  }
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
    sf_close(file);
    why = "MPEG audio is left to GStreamer";
    return nullptr;
  }
  if (info.samplerate <= 0 || info.channels <= 0) {
    sf_close(file);
    why = "no sample rate or no channels";
    return nullptr;
  }
  return std::make_unique<TSndfileDecoder>(file, info);
}

std::unique_ptr<TAudioDecoder> OpenSndfileStreamDecoder(int fd, int stallMs, std::string& why, bool& bad) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return nullptr;
  TWavHeader wav;
  if (PeekPipeHeader(fd, stallMs, wav) != TWavParse::Complete) return nullptr;
  if (!WavProblem(wav).empty()) {
    why = WavProblem(wav);
    bad = true;
    return nullptr;
  }
  if (RawSubformat(wav) == 0) return nullptr;
  // Takes the header (its bytes are in the pipe already), so that the
  // samples come next.
  std::vector<char> header(static_cast<std::size_t>(wav.DataOffset));
  for (std::size_t got = 0; got < header.size();) {
    const ssize_t n = ::read(fd, header.data() + got, header.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = "the stream ended inside its header";
      bad = true;
      return nullptr;
    }
    got += static_cast<std::size_t>(n);
  }
  auto pipe = std::make_unique<TRawSource>();
  pipe->Fd = fd;
  pipe->Pipe = true;
  pipe->StallMs = stallMs;
  SF_VIRTUAL_IO io = TRawSource::Io();
  SF_INFO info = RawInfo(wav);
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, pipe.get());
  if (!file) {
    why = sf_strerror(nullptr);
    bad = true;
    return nullptr;
  }
  return std::make_unique<TSndfileDecoder>(file, info, std::move(pipe));
}

}  // namespace tavro
