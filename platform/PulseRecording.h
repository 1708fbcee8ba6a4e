#pragma once
// What the two libpulse record streams share (the sampler's wave input,
// platform/PulseWaveInput.h, and the listening windows' precise capture,
// platform/PulsePreciseCapture.h): the sample format they ask for, the
// threaded main loop's lock held for a scope, and the connection's end.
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

// Ends a connection made on loop: frees its timer, takes the callbacks off
// the record stream and the context and lets both go, under the loop's lock;
// then joins the loop's thread, which only ever waits in poll (a frozen
// server cannot hold it), and frees the loop. timer, record and server may
// be null; loop may not. Called where a connection is freed, mostly on the
// reaper's thread (platform/gst/Reaper.h).
inline void EndConnection(pa_threaded_mainloop* loop, pa_time_event* timer, pa_stream* record, pa_context* server) {
  {
    TLoopLock lock(loop);
    if (timer) pa_threaded_mainloop_get_api(loop)->time_free(timer);
    if (record) {
      pa_stream_set_state_callback(record, nullptr, nullptr);
      pa_stream_set_read_callback(record, nullptr, nullptr);
      pa_stream_disconnect(record);
      pa_stream_unref(record);
    }
    if (server) {
      pa_context_set_state_callback(server, nullptr, nullptr);
      pa_context_disconnect(server);
      pa_context_unref(server);
    }
  }
  pa_threaded_mainloop_stop(loop);
  pa_threaded_mainloop_free(loop);
}

}  // namespace tavro_pulse
