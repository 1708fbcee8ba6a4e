#include "platform/GstWaveInput.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "base/CaptureFormat.h"
#include "platform/PulseSources.h"
#include "platform/gst/Handles.h"
#include "platform/gst/Init.h"
#include "platform/gst/Reaper.h"
#include "platform/gst/SyncHandler.h"

namespace {

// Pipeline texts made only of our own constants and the numbers of the
// source's format (its format name comes from our own table,
// tavro_pulse::TSource::Format): nothing else from outside goes into them.
// latency-time is one buffer (2048/11025 s = 185759.6 us) so pulsesrc reads
// in fragments of one buffer (~0.3 % of a core instead of ~2.8 % with 10 ms
// fragments); buffer-time holds two of them, the least the ring buffer
// accepts. The source is read in its own format, so the server neither
// converts nor resamples; that happens once, here: mixed to mono in floats,
// resampled, and only then quantised (with audioconvert's dither) to 8 bits,
// at a quarter of the source's rate or less. tavro-scan converts files in
// the same order (scan/CaptureConverter.h).
std::string CapturePipeline(const tavro_pulse::TSource* source) {
  using namespace tavro;
  const auto bufferUs = static_cast<long>(kBufferSeconds * 1e6 + 0.5);
  const std::string rate = std::to_string(kCaptureRate);
  std::string own;
  if (source && source->Rate > 0 && source->Channels > 0) {
    own = " ! audio/x-raw,rate=" + std::to_string(source->Rate) + ",channels=" + std::to_string(source->Channels);
    if (!source->Format.empty()) own += ",format=" + source->Format;
  }
  return "pulsesrc name=src client-name=Tavro latency-time=" + std::to_string(bufferUs) +
         " buffer-time=" + std::to_string(2 * bufferUs) + own +
         " ! audioconvert ! audio/x-raw,format=F32LE,channels=" + std::to_string(kCaptureChannels) +
         " ! audioresample ! audio/x-raw,rate=" + rate + " ! audioconvert"
         " ! audio/x-raw,format=U8,rate=" + rate + ",channels=" + std::to_string(kCaptureChannels) +
         " ! audiobuffersplit output-buffer-duration=" + std::to_string(kSamplesPerBuffer) + "/" + rate +
         " strict-buffer-size=true"
         " ! appsink name=sink sync=false async=false max-buffers=1 drop=true";
}

void PostEvent(QObject* window, TWaveEvent::Kind kind, TWaveHandle handle, TWaveHeader* header) {
  QCoreApplication::postEvent(window, new TWaveEvent(kind, handle, header));
}

// Hands a queued header back: flags as the device leaves them.
void MarkReturned(TWaveHeader* header, std::uint32_t recorded) {
  header->BytesRecorded = recorded;
  header->Flags = (header->Flags & ~kWaveHdrInQueue) | kWaveHdrDone;
}

}  // namespace

// State shared by the user-interface thread and the streaming threads; the
// mutex guards queued, filled, lost and error.
struct TGstWaveInput::Device {
  TWaveHandle handle = 0;
  QObject* window = nullptr;
  GstElement* pipeline = nullptr;
  GstElement* source = nullptr;  // the pulsesrc
  GstElement* sink = nullptr;
  std::string sourceName;  // the chosen source; "" = the server's default

  std::unique_ptr<tavro::gst::TSyncHandler> bus;  // removed once the pipeline is stopped

  std::mutex mutex;
  TWaveHeader* queued = nullptr;  // the header the device holds, if any
  std::uint32_t filled = 0;       // bytes of queued->Data written so far
  bool stopped = true;            // input is dropped (not started, or stopped)
  bool lost = false;              // a pipeline error or a vanished source: the device is dead
  std::string error;

  ~Device() {
    if (source) g_signal_handlers_disconnect_by_data(source, this);
    if (pipeline) {
      // Joins the streaming threads: no callback runs after this.
      gst_element_set_state(pipeline, GST_STATE_NULL);
    }
    bus.reset();
    if (sink) gst_object_unref(sink);
    if (source) gst_object_unref(source);
    if (pipeline) gst_object_unref(pipeline);
  }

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

  // Streaming thread: copy the block into the queued buffer, post when full.
  static GstFlowReturn OnNewSample(GstAppSink* appsink, gpointer data) {
    auto* self = static_cast<Device*>(data);
    const tavro::gst::TPulledSample sample(appsink);
    if (!sample.Pulled()) return GST_FLOW_EOS;
    const std::span<const std::byte> bytes = sample.Bytes();
    std::lock_guard lock(self->mutex);
    if (self->queued && !self->lost && !self->stopped) {
      TWaveHeader* header = self->queued;
      const std::uint32_t room = header->BufferLength - self->filled;
      const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(room, bytes.size()));
      std::memcpy(header->Data + self->filled, bytes.data(), n);
      self->filled += n;
      if (self->filled == header->BufferLength) self->ReturnQueuedLocked();
    }
    // else: no buffer queued, the input is dropped.
    return GST_FLOW_OK;
  }

  // Any thread that posts on the bus: an error kills the device; a queued
  // header comes back at once so that the form's hand-back fails.
  void OnBusMessage(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return;
    const std::string why = tavro::gst::ErrorText(message, "pipeline error");
    std::lock_guard lock(mutex);
    LoseLocked(why);
  }

  // pulsesrc's thread: the sound server moved the stream to another source.
  // It does so when the chosen source is removed (unplugged, its module
  // unloaded); capture from a chosen source never goes on elsewhere
  // unnoticed, so this is the device's loss (docs/decisions.md).
  static void OnCurrentDevice(GObject* element, GParamSpec*, gpointer data) {
    auto* self = static_cast<Device*>(data);
    gchar* current = nullptr;
    g_object_get(element, "current-device", &current, nullptr);
    if (current && self->sourceName != current) {
      std::lock_guard lock(self->mutex);
      self->LoseLocked("the input device " + self->sourceName + " went away");
    }
    g_free(current);
  }
};

namespace {

// Stops and frees a closed device's pipeline on the reaper: stopping waits
// on the sound server, which may be frozen.
void Reap(std::unique_ptr<TGstWaveInput::Device> device) {
  std::shared_ptr<TGstWaveInput::Device> held(std::move(device));
  tavro::gst::Reaper().Run([held = std::move(held)]() mutable { held.reset(); });  // set_state(NULL) joins the streaming threads
}

}  // namespace

TGstWaveInput::TGstWaveInput() = default;

TGstWaveInput::~TGstWaveInput() {
  if (device_) {
    std::lock_guard lock(device_->mutex);
    device_->queued = nullptr;  // posts nothing any more
  }
  if (device_) Reap(std::move(device_));
  // A teardown held up by a frozen server is left to finish on its own.
  tavro::gst::Reaper().WaitIdle(kTeardownWaitMs);
}

void TGstWaveInput::SelectSource(const std::string& name) { sourceName_ = name; }

bool TGstWaveInput::TeardownsDone(int timeoutMs) { return tavro::gst::Reaper().WaitIdle(timeoutMs); }

TGstWaveInput::Device* TGstWaveInput::Find(TWaveHandle handle) const {
  return (device_ && handle != 0 && device_->handle == handle) ? device_.get() : nullptr;
}

std::string TGstWaveInput::LastError() const {
  if (device_) {
    std::lock_guard lock(device_->mutex);
    if (!device_->error.empty()) return device_->error;
  }
  return lastError_;
}

int TGstWaveInput::DeviceCheck() {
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

int TGstWaveInput::Open(TWaveHandle* handle, const TWaveFormat& format, QObject* window) {
  if (!handle || !window) return kWaveErrInvalParam;
  if (device_) return kWaveErrAllocated;
  if (format.FormatTag != kWaveFormatPcm || format.Channels != tavro::kCaptureChannels ||
      format.SamplesPerSec != static_cast<std::uint32_t>(tavro::kCaptureRate) ||
      format.BitsPerSample != tavro::kCaptureBits || format.BlockAlign != 1 ||
      format.AvgBytesPerSec != static_cast<std::uint32_t>(tavro::kCaptureRate))
    return kWaveErrBadFormat;
  // Connecting waits on the server; ask it first, with a bound, so that a
  // frozen server fails the open instead of freezing the caller.
  const auto sources = tavro_pulse::QuerySources(kDeviceCheckTimeoutMs);
  if (!sources) {
    lastError_ = "the sound server does not answer";
    return kWaveErrBadDeviceId;
  }

  // GStreamer is first needed here: the device check does without it, so
  // start-up does not load its registry.
  if (!tavro::gst::Init(&lastError_)) return kWaveErrBadDeviceId;
  GError* err = nullptr;
  GstElement* pipeline =
      gst_parse_launch(CapturePipeline(tavro_pulse::FindSource(*sources, sourceName_)).c_str(), &err);
  if (pipeline) gst_object_ref_sink(pipeline);  // ours, not floating
  if (err) {
    lastError_ = err->message;
    g_error_free(err);
    if (pipeline) gst_object_unref(pipeline);
    return kWaveErrBadDeviceId;
  }
  auto device = std::make_unique<Device>();
  device->pipeline = pipeline;
  device->window = window;
  device->handle = nextHandle_;
  device->sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  device->source = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  if (!device->sink || !device->source) {
    lastError_ = "the capture pipeline has no source or sink";
    return kWaveErrBadDeviceId;
  }
  if (!sourceName_.empty()) {
    // The name goes in as a property: it never becomes pipeline text.
    device->sourceName = sourceName_;
    g_object_set(device->source, "device", sourceName_.c_str(), nullptr);
    g_signal_connect(device->source, "notify::current-device", G_CALLBACK(&Device::OnCurrentDevice), device.get());
  }

  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Device::OnNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(device->sink), &callbacks, device.get(), nullptr);
  {
    Device* d = device.get();
    const tavro::gst::TBusPtr bus = tavro::gst::BusOf(pipeline);
    device->bus = std::make_unique<tavro::gst::TSyncHandler>(bus.get(), [d](GstMessage* m) { d->OnBusMessage(m); });
  }

  // NULL -> READY connects to the sound server; no server fails here.
  if (gst_element_set_state(pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
    std::lock_guard lock(device->mutex);
    lastError_ = device->error.empty() ? "cannot connect to the sound server" : device->error;
    return kWaveErrBadDeviceId;  // ~Device tears the pipeline down
  }
  ++nextHandle_;
  *handle = device->handle;
  device_ = std::move(device);
  PostEvent(window, TWaveEvent::Opened, *handle, nullptr);
  return kWaveOk;
}

int TGstWaveInput::Start(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  {
    std::lock_guard lock(d->mutex);
    if (d->lost) return kWaveErrInvalHandle;
    d->stopped = false;
  }
  if (gst_element_set_state(d->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    lastError_ = "the sound server did not start recording";
    return kWaveErrError;
  }
  return kWaveOk;
}

int TGstWaveInput::PrepareHeader(TWaveHandle handle, TWaveHeader* header) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  if (!header || !header->Data || header->BufferLength == 0) return kWaveErrInvalParam;
  std::lock_guard lock(d->mutex);
  if (d->lost) return kWaveErrInvalHandle;
  if (d->queued == header) return kWaveErrStillPlaying;
  header->Flags |= kWaveHdrPrepared;
  return kWaveOk;
}

int TGstWaveInput::AddBuffer(TWaveHandle handle, TWaveHeader* header) {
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

int TGstWaveInput::UnprepareHeader(TWaveHandle handle, TWaveHeader* header) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  if (!header) return kWaveErrInvalParam;
  std::lock_guard lock(d->mutex);
  if (d->lost) return kWaveErrInvalHandle;
  if (d->queued == header) return kWaveErrStillPlaying;
  header->Flags &= ~kWaveHdrPrepared;
  return kWaveOk;
}

int TGstWaveInput::Stop(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  // Input is dropped from now on. The pipeline keeps running until Close:
  // pausing it would wait on the server.
  std::lock_guard lock(d->mutex);
  d->stopped = true;
  return kWaveOk;
}

int TGstWaveInput::Reset(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  std::lock_guard lock(d->mutex);
  d->ReturnQueuedLocked();
  return kWaveOk;
}

int TGstWaveInput::Close(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  {
    std::lock_guard lock(d->mutex);
    d->ReturnQueuedLocked();
    d->stopped = true;
    lastError_ = d->error;
  }
  // Nothing is queued any more, so the pipeline posts nothing: it is stopped
  // and freed off this thread, and Close returns at once even when the
  // server is frozen.
  QObject* window = d->window;
  Reap(std::move(device_));
  PostEvent(window, TWaveEvent::Closed, handle, nullptr);
  return kWaveOk;
}
