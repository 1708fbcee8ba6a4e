#include "platform/GstWaveInput.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "base/CaptureFormat.h"

namespace {

// Pipeline texts made only of our own constants: nothing from outside ever
// goes into them. latency-time is one buffer (2048/11025 s = 185759.6 us) so
// pulsesrc reads in fragments of one buffer (~0.3 % of a core instead of
// ~2.8 % with 10 ms fragments); buffer-time holds two of them, the least the
// ring buffer accepts.
std::string CapturePipeline() {
  using namespace tavro;
  const auto bufferUs = static_cast<long>(kBufferSeconds * 1e6 + 0.5);
  const std::string rate = std::to_string(kCaptureRate);
  return "pulsesrc name=src client-name=Tavro latency-time=" + std::to_string(bufferUs) +
         " buffer-time=" + std::to_string(2 * bufferUs) +
         " ! audioconvert ! audioresample"
         " ! audio/x-raw,format=U8,rate=" + rate + ",channels=" + std::to_string(kCaptureChannels) +
         " ! audiobuffersplit output-buffer-duration=" + std::to_string(kSamplesPerBuffer) + "/" + rate +
         " strict-buffer-size=true"
         " ! appsink name=sink sync=false async=false max-buffers=1 drop=true";
}

// The device check: any input at all, in small fragments so it answers fast.
constexpr const char* kCheckPipeline =
    "pulsesrc client-name=Tavro ! appsink name=sink sync=false async=false max-buffers=1 drop=true";

// An error message's text, for LastError.
std::string ErrorText(GstMessage* message) {
  GError* err = nullptr;
  gst_message_parse_error(message, &err, nullptr);
  std::string text = err ? err->message : "the capture pipeline failed";
  g_clear_error(&err);
  return text;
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
struct GstWaveInput::Device {
  TWaveHandle handle = 0;
  QObject* window = nullptr;
  GstElement* pipeline = nullptr;
  GstElement* sink = nullptr;

  std::mutex mutex;
  TWaveHeader* queued = nullptr;  // the header the device holds, if any
  std::uint32_t filled = 0;       // bytes of queued->Data written so far
  bool lost = false;              // a pipeline error: the device is dead
  std::string error;

  ~Device() {
    if (pipeline) {
      // Joins the streaming threads: no callback runs after this.
      gst_element_set_state(pipeline, GST_STATE_NULL);
      GstBus* bus = gst_element_get_bus(pipeline);
      gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
      gst_object_unref(bus);
    }
    if (sink) gst_object_unref(sink);
    if (pipeline) gst_object_unref(pipeline);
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
    GstSample* sample = gst_app_sink_pull_sample(appsink);
    if (!sample) return GST_FLOW_EOS;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      std::lock_guard lock(self->mutex);
      if (self->queued && !self->lost) {
        TWaveHeader* header = self->queued;
        const std::uint32_t room = header->BufferLength - self->filled;
        const auto n = static_cast<std::uint32_t>(std::min<gsize>(room, map.size));
        std::memcpy(header->Data + self->filled, map.data, n);
        self->filled += n;
        if (self->filled == header->BufferLength) self->ReturnQueuedLocked();
      }
      // else: no buffer queued, the input is dropped.
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  // Any thread that posts on the bus: an error kills the device; a queued
  // header comes back at once so that the form's hand-back fails.
  static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<Device*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* err = nullptr;
      gst_message_parse_error(message, &err, nullptr);
      std::lock_guard lock(self->mutex);
      self->lost = true;
      if (err) self->error = err->message;
      self->ReturnQueuedLocked();
      if (err) g_error_free(err);
    }
    // Nobody pops this bus. A handler that drops a message owns it (and the
    // message holds its source element, and so the pipeline, alive).
    gst_message_unref(message);
    return GST_BUS_DROP;
  }
};

GstWaveInput::GstWaveInput() {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
}

GstWaveInput::~GstWaveInput() = default;

GstWaveInput::Device* GstWaveInput::Find(TWaveHandle handle) const {
  return (device_ && handle != 0 && device_->handle == handle) ? device_.get() : nullptr;
}

std::string GstWaveInput::LastError() const {
  if (device_) {
    std::lock_guard lock(device_->mutex);
    if (!device_->error.empty()) return device_->error;
  }
  return lastError_;
}

int GstWaveInput::DeviceCheck() {
  GError* err = nullptr;
  GstElement* pipeline = gst_parse_launch(kCheckPipeline, &err);
  if (pipeline) gst_object_ref_sink(pipeline);
  if (err) {
    lastError_ = err->message;
    g_error_free(err);
    if (pipeline) gst_object_unref(pipeline);
    return kWaveErrBadDeviceId;
  }
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  GstBus* bus = gst_element_get_bus(pipeline);
  int result = kWaveErrBadDeviceId;
  std::string reason = "no input from the capture source in time";
  if (sink && gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeviceCheckTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 50 * GST_MSECOND)) {
        gst_sample_unref(sample);
        result = kWaveOk;
        break;
      }
      if (GstMessage* msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        reason = ErrorText(msg);
        gst_message_unref(msg);
        break;
      }
    }
  } else if (GstMessage* msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
    reason = ErrorText(msg);  // why the start failed
    gst_message_unref(msg);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  if (sink) gst_object_unref(sink);
  gst_object_unref(pipeline);
  if (result != kWaveOk) lastError_ = reason;
  return result;
}

int GstWaveInput::Open(TWaveHandle* handle, const TWaveFormat& format, QObject* window) {
  if (!handle || !window) return kWaveErrInvalParam;
  if (device_) return kWaveErrAllocated;
  if (format.FormatTag != kWaveFormatPcm || format.Channels != tavro::kCaptureChannels ||
      format.SamplesPerSec != static_cast<std::uint32_t>(tavro::kCaptureRate) ||
      format.BitsPerSample != tavro::kCaptureBits || format.BlockAlign != 1 ||
      format.AvgBytesPerSec != static_cast<std::uint32_t>(tavro::kCaptureRate))
    return kWaveErrBadFormat;

  GError* err = nullptr;
  GstElement* pipeline = gst_parse_launch(CapturePipeline().c_str(), &err);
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
  if (!device->sink) {
    lastError_ = "the capture pipeline has no sink";
    return kWaveErrBadDeviceId;
  }

  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Device::OnNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(device->sink), &callbacks, device.get(), nullptr);
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_bus_set_sync_handler(bus, &Device::OnBusMessage, device.get(), nullptr);
  gst_object_unref(bus);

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

int GstWaveInput::Start(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  {
    std::lock_guard lock(d->mutex);
    if (d->lost) return kWaveErrInvalHandle;
  }
  if (gst_element_set_state(d->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    lastError_ = "the sound server did not start recording";
    return kWaveErrError;
  }
  return kWaveOk;
}

int GstWaveInput::PrepareHeader(TWaveHandle handle, TWaveHeader* header) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  if (!header || !header->Data || header->BufferLength == 0) return kWaveErrInvalParam;
  std::lock_guard lock(d->mutex);
  if (d->lost) return kWaveErrInvalHandle;
  if (d->queued == header) return kWaveErrStillPlaying;
  header->Flags |= kWaveHdrPrepared;
  return kWaveOk;
}

int GstWaveInput::AddBuffer(TWaveHandle handle, TWaveHeader* header) {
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

int GstWaveInput::UnprepareHeader(TWaveHandle handle, TWaveHeader* header) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  if (!header) return kWaveErrInvalParam;
  std::lock_guard lock(d->mutex);
  if (d->lost) return kWaveErrInvalHandle;
  if (d->queued == header) return kWaveErrStillPlaying;
  header->Flags &= ~kWaveHdrPrepared;
  return kWaveOk;
}

int GstWaveInput::Stop(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  if (gst_element_set_state(d->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    lastError_ = "the sound server did not stop recording";
    return kWaveErrError;
  }
  return kWaveOk;
}

int GstWaveInput::Reset(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  std::lock_guard lock(d->mutex);
  d->ReturnQueuedLocked();
  return kWaveOk;
}

int GstWaveInput::Close(TWaveHandle handle) {
  Device* d = Find(handle);
  if (!d) return kWaveErrInvalHandle;
  {
    std::lock_guard lock(d->mutex);
    d->ReturnQueuedLocked();
    lastError_ = d->error;
  }
  const bool stopped = gst_element_set_state(d->pipeline, GST_STATE_NULL) != GST_STATE_CHANGE_FAILURE;
  QObject* window = d->window;
  device_.reset();
  PostEvent(window, TWaveEvent::Closed, handle, nullptr);
  return stopped ? kWaveOk : kWaveErrError;
}
