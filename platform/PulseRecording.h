#pragma once
// What the two libpulse record streams share (the sampler's wave input,
// platform/PulseWaveInput.h, and the listening windows' precise capture,
// platform/PulsePreciseCapture.h): the sample format they ask for, and the
// threaded main loop's lock held for a scope.
#include <pulse/pulseaudio.h>

#include <optional>
#include <string_view>

#include "platform/PreciseSamples.h"

namespace tavro_pulse {

// The format, and channels, a record stream asks for from a source that
// runs at rate Hz with channels channels of format (GStreamer's name for
// it, as platform/PulseSources.h gives it). The source's own where
// platform/PreciseSamples.h reads it, so the server neither converts nor
// mixes; else floats, one channel (Own false), which the server converts to.
struct TRecordFormat {
  tavro::TPreciseSampleFormat Format = tavro::TPreciseSampleFormat::F32LE;
  int Channels = 1;
  bool Own = false;
};

inline TRecordFormat RecordFormatFor(int rate, int channels, std::string_view format) {
  if (rate <= 0 || channels <= 0 || channels > static_cast<int>(PA_CHANNELS_MAX)) return {};
  const std::optional<tavro::TPreciseSampleFormat> known = tavro::PreciseSampleFormatNamed(format);
  if (!known) return {};
  return {*known, channels, true};
}

inline pa_sample_format_t PulseSampleFormat(tavro::TPreciseSampleFormat format) {
  using tavro::TPreciseSampleFormat;
  switch (format) {
    case TPreciseSampleFormat::U8: return PA_SAMPLE_U8;
    case TPreciseSampleFormat::S16LE: return PA_SAMPLE_S16LE;
    case TPreciseSampleFormat::S24LE: return PA_SAMPLE_S24LE;
    case TPreciseSampleFormat::S24_32LE: return PA_SAMPLE_S24_32LE;
    case TPreciseSampleFormat::S32LE: return PA_SAMPLE_S32LE;
    case TPreciseSampleFormat::F32LE: return PA_SAMPLE_FLOAT32LE;
  }
  return PA_SAMPLE_FLOAT32LE;
}

// Holds the threaded main loop's lock for a scope (any thread but the loop's).
class TLoopLock {
 public:
  explicit TLoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~TLoopLock() { pa_threaded_mainloop_unlock(loop_); }
  TLoopLock(const TLoopLock&) = delete;
  TLoopLock& operator=(const TLoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

}  // namespace tavro_pulse
