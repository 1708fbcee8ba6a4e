#include "scan/SndfileDecoder.h"

#include <fcntl.h>
#include <sndfile.h>

#include <cerrno>
#include <cstring>

#include <vector>

namespace tavro {
namespace {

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

class TSndfileDecoder final : public TAudioDecoder {
 public:
  TSndfileDecoder(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
  ~TSndfileDecoder() override { sf_close(file_); }

  TDecoderKind Kind() const override { return TDecoderKind::Sndfile; }
  int Rate() const override { return info_.samplerate; }
  int SourceChannels() const override { return info_.channels; }
  int SourceBits() const override { return PcmBits(info_.format); }
  // libsndfile reports SF_COUNT_MAX when it cannot tell.
  std::int64_t Frames() const override {
    return info_.frames > 0 && info_.frames < SF_COUNT_MAX ? static_cast<std::int64_t>(info_.frames) : -1;
  }
  const std::string& Error() const override { return error_; }

  // Linear PCM and float samples (also in FLAC) seek to the sample;
  // Vorbis, Opus and the like are left alone.
  bool Seek(std::int64_t frame) override {
    const int coding = info_.format & SF_FORMAT_SUBMASK;
    if (!error_.empty() || (PcmBits(info_.format) == 0 && coding != SF_FORMAT_FLOAT && coding != SF_FORMAT_DOUBLE))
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
      if (sf_error(file_) != SF_ERR_NO_ERROR) error_ = sf_strerror(file_);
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
  std::vector<float> frames_;
  std::string error_;
};

}  // namespace

std::unique_ptr<TAudioDecoder> OpenSndfileDecoder(int fd, std::string& why) {
  // libsndfile gets a copy of the descriptor and closes it itself
  // (docs/decisions.md); the copy shares the file position, which the
  // caller may set back.
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    why = std::strerror(errno);
    return nullptr;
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

}  // namespace tavro
