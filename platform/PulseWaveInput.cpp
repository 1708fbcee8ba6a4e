#include "platform/PulseWaveInput.h"

#include <pulse/pulseaudio.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "base/CaptureFormat.h"
#include "platform/CaptureBlocks.h"
#include "platform/PreciseSamples.h"
#include "platform/PulseRecording.h"
#include "platform/PulseSources.h"
#include "platform/gst/Reaper.h"

using tavro_pulse::TLoopLock;

namespace {

void PostEvent(QObject* window, TWaveEvent::Kind kind, TWaveHandle handle, TWaveHeader* header) {
  QCoreApplication::postEvent(window, new TWaveEvent(kind, handle, header));
}

// Hands a queued header back: flags as the device leaves them.
void MarkReturned(TWaveHeader* header, std::uint32_t recorded) {
  header->BytesRecorded = recorded;
  header->Flags = (header->Flags & ~kWaveHdrInQueue) | kWaveHdrDone;
}

}  // namespace

// State shared by the user-interface thread and the loop's thread; the mutex
// guards queued, filled, stopped, lost and error. The loop's callbacks run
// with the loop's lock held; the destructor takes them off under that lock
// before it ends the loop.
struct TPulseWaveInput::Device {
  TWaveHandle handle = 0;
  QObject* window = nullptr;
  std::string sourceName;  // the chosen source; "" = the server's default

  pa_threaded_mainloop* loop = nullptr;
  pa_context* server = nullptr;
  pa_stream* record = nullptr;
  pa_time_event* timer = nullptr;  // ends Open's wait
  bool timedOut = false;           // loop's lock

  // The source's format as asked for, and the conversion (loop thread).
  pa_sample_spec streamFormat{};
  tavro::TPreciseSampleFormat format = tavro::TPreciseSampleFormat::F32LE;
  // Buffers are filled a whole block at a time, so a buffer queued again
  // at once after it came back starts at a block's start and loses nothing.
  std::optional<tavro::TCaptureBlocks> blocks;
  std::vector<float> mono;

  mutable std::mutex mutex;
  TWaveHeader* queued = nullptr;  // the header the device holds, if any
  std::uint32_t filled = 0;       // bytes of queued->Data written so far
  bool stopped = true;            // input is dropped (not started, or stopped)
  bool lost = false;              // the server or the source went away: the device is dead
  std::string error;

  ~Device() {
    if (loop) tavro_pulse::EndConnection(loop, timer, record, server);
  }

  std::string ServerError() const { return pa_strerror(pa_context_errno(server)); }

  // Called with mutex held: the device is dead from now on.
  void LoseLocked(const std::string& why) {
    lost = true;
    if (error.empty()) error = why;
    ReturnQueuedLocked();
  }

  // Returns the queued header with a Data event; called with mutex held.
  void ReturnQueuedLocked() {
    if (!queued) return;
    TWaveHeader* header = queued;
    MarkReturned(header, filled);
    queued = nullptr;
    filled = 0;
    PostEvent(window, TWaveEvent::Data, handle, header);
  }

  // Loop thread: the connection or the stream failed (once Open is done).
  static void OnContextState(pa_context* c, void* data) {
    auto* self = static_cast<Device*>(data);
    pa_threaded_mainloop_signal(self->loop, 0);
    if (self->timer || PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) return;
    std::lock_guard lock(self->mutex);
    self->LoseLocked("the sound server went away: " + self->ServerError());
  }
  static void OnStreamState(pa_stream* s, void* data) {
    auto* self = static_cast<Device*>(data);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(s))) return;
    std::lock_guard lock(self->mutex);
    // A chosen source that goes away ends its stream (PA_STREAM_DONT_MOVE):
    // capture from it never goes on elsewhere unnoticed.
    self->LoseLocked(self->sourceName.empty() ? self->ServerError()
                                              : "the input device " + self->sourceName + " went away");
  }
  static void OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
    auto* self = static_cast<Device*>(data);
    self->timedOut = true;
    pa_threaded_mainloop_signal(self->loop, 0);
  }

  // Loop thread: a fragment arrived. Converted to the capture format and
  // copied into the queued buffer while one is queued and input is taken.
  static void OnRead(pa_stream* s, std::size_t, void* data) {
    auto* self = static_cast<Device*>(data);
    self->mono.clear();
    while (pa_stream_readable_size(s) > 0) {
      const void* in = nullptr;
      std::size_t size = 0;
      if (pa_stream_peek(s, &in, &size) < 0 || size == 0) break;
      // No bytes with a size: a hole in the recording, which is skipped.
      if (in)
        tavro::AppendMono({static_cast<const std::byte*>(in), size}, self->format, self->streamFormat.channels, self->mono);
      pa_stream_drop(s);
    }
    self->blocks->Push(self->mono, [self](std::span<const std::uint8_t> block) { self->DeliverBlock(block); });
  }

  // Loop thread: a whole block goes into the queued buffer; with none
  // queued, the input is dropped.
  void DeliverBlock(std::span<const std::uint8_t> block) {
    std::lock_guard lock(mutex);
    if (!queued || lost || stopped) return;
    TWaveHeader* header = queued;
    const std::uint32_t room = header->BufferLength - filled;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(room, block.size()));
    std::memcpy(header->Data + filled, block.data(), n);
    filled += n;
    if (filled == header->BufferLength) ReturnQueuedLocked();
  }
};

namespace {

// Ends and frees a device's connection on the reaper's thread.
void Reap(std::shared_ptr<TPulseWaveInput::Device> device) {
  tavro::gst::Reaper().Run([held = std::move(device)]() mutable { held.reset(); });
}

}  // namespace

TPulseWaveInput::TPulseWaveInput() = default;

TPulseWaveInput::~TPulseWaveInput() {
  if (device_) {
    std::lock_guard lock(device_->mutex);
    device_->queued = nullptr;  // posts nothing any more
  }
  if (device_) Reap(std::move(device_));
  tavro::gst::Reaper().WaitIdle(kTeardownWaitMs);
}

void TPulseWaveInput::SelectSource(const std::string& name) { sourceName_ = name; }

bool TPulseWaveInput::TeardownsDone(int timeoutMs) { return tavro::gst::Reaper().WaitIdle(timeoutMs); }

TPulseWaveInput::Device* TPulseWaveInput::Find(TWaveHandle handle) const {
  return (device_ && handle != 0 && device_->handle == handle) ? device_.get() : nullptr;
}

std::string TPulseWaveInput::LastError() const {
  if (device_) {
    std::lock_guard lock(device_->mutex);
    if (!device_->error.empty()) return device_->error;
  }
  return lastError_;
}

int TPulseWaveInput::DeviceCheck() {
  // One question to the server: does it have a capture source? It answers in
  // milliseconds, whatever the sources' latency, and a frozen server is given
  // up on at the limit.
  const auto sources = tavro_pulse::QuerySources(kDeviceCheckTimeoutMs);
  if (!sources) {
    lastError_ = "the sound server did not answer";
    return kWaveErrBadDeviceId;
  }
  if (sources->empty()) {
    lastError_ = "the sound server has no capture source";
    return kWaveErrBadDeviceId;
  }
  return kWaveOk;
}

int TPulseWaveInput::Open(TWaveHandle* handle, const TWaveFormat& format, QObject* window) {
  if (!handle || !window) return kWaveErrInvalParam;
  if (device_) return kWaveErrAllocated;
  if (format.FormatTag != kWaveFormatPcm || format.Channels != tavro::kCaptureChannels ||
      format.SamplesPerSec != static_cast<std::uint32_t>(tavro::kCaptureRate) ||
      format.BitsPerSample != tavro::kCaptureBits || format.BlockAlign != 1 ||
      format.AvgBytesPerSec != static_cast<std::uint32_t>(tavro::kCaptureRate))
    return kWaveErrBadFormat;
  // Ask the server first, with a bound: a frozen server fails the open
  // instead of freezing the caller; the answer gives the source's format.
  const auto sources = tavro_pulse::QuerySources(kDeviceCheckTimeoutMs);
  if (!sources) {
    lastError_ = "the sound server does not answer";
    return kWaveErrBadDeviceId;
  }
  auto device = std::make_shared<Device>();
  device->window = window;
  device->handle = nextHandle_;
  device->sourceName = sourceName_;

  // The source's own rate and format where this reader knows them, so the
  // server neither converts nor resamples; else floats, mono, 48 kHz.
  const tavro_pulse::TSource* own = tavro_pulse::FindSource(*sources, sourceName_);
  const tavro_pulse::TRecordFormat wanted =
      own ? tavro_pulse::RecordFormatFor(own->Rate, own->Channels, own->Format) : tavro_pulse::TRecordFormat{};
  device->format = wanted.Format;
  device->streamFormat.format = tavro_pulse::PulseSampleFormat(wanted.Format);
  device->streamFormat.rate = wanted.Own ? static_cast<std::uint32_t>(own->Rate) : 48000u;
  device->streamFormat.channels = static_cast<std::uint8_t>(wanted.Channels);
  try {
    device->blocks.emplace(device->streamFormat.rate);
  } catch (const std::runtime_error& e) {
    lastError_ = e.what();
    return kWaveErrBadDeviceId;
  }

  device->loop = pa_threaded_mainloop_new();
  if (!device->loop) {
    lastError_ = "libpulse cannot make a main loop";
    return kWaveErrBadDeviceId;
  }
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(device->loop);
  device->server = pa_context_new(api, "Tavro");
  if (!device->server || pa_threaded_mainloop_start(device->loop) < 0) {
    lastError_ = "libpulse cannot start";
    Reap(std::move(device));
    return kWaveErrBadDeviceId;
  }
  std::string why;
  {
    Device* d = device.get();
    TLoopLock lock(d->loop);
    pa_context_set_state_callback(d->server, &Device::OnContextState, d);
    d->timer = pa_context_rttime_new(d->server, pa_rtclock_now() + kDeviceCheckTimeoutMs * PA_USEC_PER_MSEC,
                                     &Device::OnTimeout, d);
    if (!d->timer) {
      why = "libpulse cannot set a timer";
    } else if (pa_context_connect(d->server, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      why = "cannot connect to the sound server: " + d->ServerError();
    } else {
      for (;;) {
        const pa_context_state_t state = pa_context_get_state(d->server);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
          why = "cannot connect to the sound server: " + d->ServerError();
          break;
        }
        if (d->timedOut) {
          why = "the sound server does not answer";
          break;
        }
        pa_threaded_mainloop_wait(d->loop);
      }
    }
    // From here on a failure of the connection is the device's loss.
    if (d->timer) api->time_free(d->timer);
    d->timer = nullptr;
  }
  if (!why.empty()) {
    lastError_ = why;
    Reap(std::move(device));
    return kWaveErrBadDeviceId;
  }
  ++nextHandle_;
  *handle = device->handle;
  device_ = std::move(device);
  PostEvent(window, TWaveEvent::Opened, *handle, nullptr);
  return kWaveOk;
}

int TPulseWaveInput::Start(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  {
    std::lock_guard lock(d->mutex);
    if (d->lost) return kWaveErrInvalHandle;
    d->stopped = false;
  }
  TLoopLock lock(d->loop);
  if (d->record) return kWaveOk;  // started before: input is taken again
  d->record = pa_stream_new(d->server, "Tavro sampler", &d->streamFormat, nullptr);
  if (!d->record) {
    lastError_ = "the sound server did not start recording: " + d->ServerError();
    return kWaveErrError;
  }
  pa_stream_set_state_callback(d->record, &Device::OnStreamState, d);
  pa_stream_set_read_callback(d->record, &Device::OnRead, d);
  // Fragments of one buffer: the server wakes the program five times a
  // second, not a hundred.
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(
      pa_usec_to_bytes(static_cast<pa_usec_t>(tavro::kBufferSeconds * PA_USEC_PER_SEC), &d->streamFormat));
  attr.maxlength = 2 * attr.fragsize;
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                    (d->sourceName.empty() ? 0 : PA_STREAM_DONT_MOVE));
  if (pa_stream_connect_record(d->record, d->sourceName.empty() ? nullptr : d->sourceName.c_str(), &attr, flags) <
      0) {
    lastError_ = "the sound server did not start recording: " + d->ServerError();
    pa_stream_set_state_callback(d->record, nullptr, nullptr);
    pa_stream_set_read_callback(d->record, nullptr, nullptr);
    pa_stream_unref(d->record);
    d->record = nullptr;
    return kWaveErrError;
  }
  return kWaveOk;
}

int TPulseWaveInput::PrepareHeader(TWaveHandle handle, TWaveHeader* header) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  if (!header || !header->Data || header->BufferLength == 0) return kWaveErrInvalParam;
  std::lock_guard lock(d->mutex);
  if (d->lost) return kWaveErrInvalHandle;
  if (d->queued == header) return kWaveErrStillPlaying;
  header->Flags |= kWaveHdrPrepared;
  return kWaveOk;
}

int TPulseWaveInput::AddBuffer(TWaveHandle handle, TWaveHeader* header) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  if (!header || !header->Data || header->BufferLength == 0) return kWaveErrInvalParam;
  std::lock_guard lock(d->mutex);
  if (d->lost) return kWaveErrInvalHandle;
  if (!(header->Flags & kWaveHdrPrepared)) return kWaveErrUnprepared;
  if (d->queued) return kWaveErrStillPlaying;  // one header at a time
  header->Flags = (header->Flags & ~kWaveHdrDone) | kWaveHdrInQueue;
  header->BytesRecorded = 0;
  d->queued = header;
  d->filled = 0;
  return kWaveOk;
}

int TPulseWaveInput::UnprepareHeader(TWaveHandle handle, TWaveHeader* header) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  if (!header) return kWaveErrInvalParam;
  std::lock_guard lock(d->mutex);
  if (d->lost) return kWaveErrInvalHandle;
  if (d->queued == header) return kWaveErrStillPlaying;
  header->Flags &= ~kWaveHdrPrepared;
  return kWaveOk;
}

int TPulseWaveInput::Stop(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  // Input is dropped from now on; the stream runs until Close.
  std::lock_guard lock(d->mutex);
  d->stopped = true;
  return kWaveOk;
}

int TPulseWaveInput::Reset(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  std::lock_guard lock(d->mutex);
  d->ReturnQueuedLocked();
  return kWaveOk;
}

int TPulseWaveInput::Close(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  {
    std::lock_guard lock(d->mutex);
    d->ReturnQueuedLocked();
    d->stopped = true;
    lastError_ = d->error;
  }
  // Nothing is queued any more, so the device posts nothing: its connection
  // is ended and freed off this thread, and Close returns at once.
  QObject* window = d->window;
  Reap(std::move(device_));
  PostEvent(window, TWaveEvent::Closed, handle, nullptr);
  return kWaveOk;
}
