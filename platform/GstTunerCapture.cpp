#include "platform/GstTunerCapture.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Pipelines being stopped and freed on their own threads: a frozen sound
// server can hold set_state(NULL) up for a long time, and the window must
// not wait for it. The destructor waits for them, bounded.
struct TTeardowns {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
};
TTeardowns& Teardowns() {
  static TTeardowns* teardowns = new TTeardowns;  // never destroyed: detached threads may still use it
  return *teardowns;
}

}  // namespace

// What the streaming threads reach the capture through: Stop() clears owner
// under the mutex, so a callback either posts before Stop returns or not at
// all, and never touches a capture that is gone.
struct GstTunerCaptureLink {
  std::mutex mutex;
  GstTunerCapture* owner = nullptr;
};

struct GstTunerCapture::Pipeline {
  std::shared_ptr<GstTunerCaptureLink> link = std::make_shared<GstTunerCaptureLink>();
  unsigned generation = 0;
  GstElement* pipeline = nullptr;

  ~Pipeline() {
    if (!pipeline) return;
    // Joins the streaming threads: no callback runs after this.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
  }

  // Streaming thread: copy the samples and post them.
  static GstFlowReturn OnNewSample(GstAppSink* appsink, gpointer data) {
    auto* self = static_cast<Pipeline*>(data);
    GstSample* sample = gst_app_sink_pull_sample(appsink);
    if (!sample) return GST_FLOW_EOS;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      std::vector<float> samples(map.size / sizeof(float));
      std::memcpy(samples.data(), map.data, samples.size() * sizeof(float));
      gst_buffer_unmap(buffer, &map);
      std::lock_guard lock(self->link->mutex);
      GstTunerCapture* owner = self->link->owner;
      const unsigned generation = self->generation;
      if (owner)
        QMetaObject::invokeMethod(
          &owner->context_,
          [owner, generation, samples = std::move(samples)] {
            if (owner->generation_ == generation && owner->blocks_) owner->blocks_(samples);
          },
          Qt::QueuedConnection);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  // Any thread that posts on the bus: an error ends the capture.
  static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<Pipeline*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* err = nullptr;
      gst_message_parse_error(message, &err, nullptr);
      const QString text = err ? QString::fromUtf8(err->message) : QStringLiteral("capture error");
      if (err) g_error_free(err);
      std::lock_guard lock(self->link->mutex);
      GstTunerCapture* owner = self->link->owner;
      const unsigned generation = self->generation;
      if (owner)
        QMetaObject::invokeMethod(
          &owner->context_,
          [owner, generation, text] {
            if (owner->generation_ != generation) return;
            owner->lastError_ = text;
            owner->Stop();
            if (owner->lost_) owner->lost_(text);
          },
          Qt::QueuedConnection);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
  }
};

GstTunerCapture::GstTunerCapture() = default;

GstTunerCapture::~GstTunerCapture() {
  Stop();
  TTeardowns& t = Teardowns();
  std::unique_lock lock(t.mutex);
  t.idle.wait_for(lock, std::chrono::milliseconds(kTeardownWaitMs), [&] { return t.running == 0; });
}

bool GstTunerCapture::IsRunning() const { return pipeline_ != nullptr; }

void GstTunerCapture::Stop() {
  ++generation_;
  source_.clear();
  if (!pipeline_) return;
  {
    std::lock_guard lock(pipeline_->link->mutex);
    pipeline_->link->owner = nullptr;
  }
  {
    std::lock_guard lock(Teardowns().mutex);
    ++Teardowns().running;
  }
  std::thread([pipeline = std::move(pipeline_)]() mutable {
    pipeline.reset();  // set_state(NULL) joins the streaming threads
    TTeardowns& t = Teardowns();
    std::lock_guard lock(t.mutex);
    --t.running;
    t.idle.notify_all();
  }).detach();
}

bool GstTunerCapture::Start(const QString& source, TBlockSink blocks, TLostSink lost) {
  Stop();
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  auto p = std::make_unique<Pipeline>();
  p->link->owner = this;
  p->generation = generation_;
  GstElement* src = gst_element_factory_make("pulsesrc", "src");
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", "sink");
  p->pipeline = gst_pipeline_new("tuner");
  if (p->pipeline) gst_object_ref_sink(p->pipeline);
  if (!src || !convert || !resample || !filter || !sink || !p->pipeline) {
    for (GstElement* e : {src, convert, resample, filter, sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    lastError_ = QStringLiteral("a GStreamer element is missing (gstreamer1.0-pulseaudio, -plugins-base)");
    return false;
  }
  const auto fragmentUs = static_cast<gint64>(kTunerFragmentSeconds * 1e6);
  g_object_set(src, "client-name", "Tavro Tuner", "latency-time", fragmentUs, "buffer-time", 4 * fragmentUs,
               nullptr);
  if (!source.isEmpty()) g_object_set(src, "device", source.toUtf8().constData(), nullptr);
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "rate", G_TYPE_INT,
                                      kTunerCaptureRate, "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING,
                                      "interleaved", nullptr);
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  g_object_set(sink, "sync", FALSE, "async", FALSE, "max-buffers", 50u, "drop", TRUE, nullptr);
  gst_bin_add_many(GST_BIN(p->pipeline), src, convert, resample, filter, sink, nullptr);
  if (!gst_element_link_many(src, convert, resample, filter, sink, nullptr)) {
    lastError_ = QStringLiteral("the capture pipeline cannot be linked");
    return false;
  }
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Pipeline::OnNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, p.get(), nullptr);
  GstBus* bus = gst_element_get_bus(p->pipeline);
  gst_bus_set_sync_handler(bus, &Pipeline::OnBusMessage, p.get(), nullptr);
  gst_object_unref(bus);

  blocks_ = std::move(blocks);
  lost_ = std::move(lost);
  // READY connects to the sound server; no server fails here.
  if (gst_element_set_state(p->pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE ||
      gst_element_set_state(p->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    ++generation_;  // an error already posted is not reported as a loss
    lastError_ = QStringLiteral("cannot open the sound server's source");
    return false;
  }
  lastError_.clear();
  source_ = source;
  pipeline_ = std::move(p);
  return true;
}
