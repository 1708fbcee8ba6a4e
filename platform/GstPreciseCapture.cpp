/*
 * Runs a GStreamer capture pipeline that hands mono float blocks to the caller's sink on the
 * user-interface thread, and reports a pipeline error as a loss. Start first stops any earlier
 * run, then builds and links the elements and installs the appsink and bus callbacks, which hold a
 * raw Pipeline pointer. It keeps the Pipeline only once PLAYING is reached. Callbacks on other
 * threads check the link's owner under its mutex and queue a lambda onto context_. Deliver and
 * Lose drop any lambda whose generation is no longer current. Stop bumps the generation, clears
 * the owner and hands the Pipeline to the reaper, where its destructor sets the NULL state.
 */
#include "platform/GstPreciseCapture.h"

#include <QMetaObject>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/gst/Handles.h"
#include "platform/gst/Init.h"
#include "platform/gst/Reaper.h"
#include "platform/gst/SyncHandler.h"

// What the streaming threads reach the capture through: Stop() clears owner
// under the mutex, so a callback either posts before Stop returns or not at
// all, and never touches a capture that is gone.
struct TGstPreciseCaptureLink {
  std::mutex mutex;
  TGstPreciseCapture* owner = nullptr;
  // The object whose thread runs queued lambdas; Start sets it to the capture's context_.
  QObject* context = nullptr;
};

struct TGstPreciseCapture::Pipeline {
  std::shared_ptr<TGstPreciseCaptureLink> link = std::make_shared<TGstPreciseCaptureLink>();
  // The capture's generation at Start, stamped on every block and error this pipeline posts.
  unsigned generation = 0;
  int rate = 0;
  tavro::gst::TElementPtr pipeline;
  std::unique_ptr<tavro::gst::TSyncHandler> bus;

  ~Pipeline() {
    // Joins the streaming threads: no callback runs after this.
    if (pipeline) gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    // Runs after the NULL state, once no streaming thread is left to post on the bus.
    bus.reset();
  }

  // Posts f to the owner's thread, unless the capture stopped meanwhile.
  template <typename F>
  void Post(F f) {
    std::lock_guard lock(link->mutex);
    // The lock is held while posting, so a Stop that clears owner waits until this post is queued
    // or skipped.
    if (link->owner) QMetaObject::invokeMethod(link->context, std::move(f), Qt::QueuedConnection);
  }

  // Streaming thread: copy the samples and post them.
  static GstFlowReturn OnNewSample(GstAppSink* appsink, gpointer data) {
    auto* self = static_cast<Pipeline*>(data);
    const tavro::gst::TPulledSample sample(appsink);
    // With no sample to pull, returning EOS ends this streaming path.
    if (!sample.Pulled()) return GST_FLOW_EOS;
    const std::span<const std::byte> bytes = sample.Bytes();
    // A trailing partial float is dropped: 4098 bytes become 1024 floats.
    std::vector<float> samples(bytes.size() / sizeof(float));
    // Copied so the queued lambda owns its data; it runs later on another thread.
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    TGstPreciseCapture* owner = nullptr;
    {
      std::lock_guard lock(self->link->mutex);
      owner = self->link->owner;
    }
    const unsigned generation = self->generation;
    const int rate = self->rate;
    self->Post([owner, generation, rate, samples = std::move(samples)] { owner->Deliver(generation, samples, rate); });
    return GST_FLOW_OK;
  }

  // Any thread that posts on the bus: an error ends the capture.
  void OnBusMessage(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return;
    const QString text = QString::fromStdString(tavro::gst::ErrorText(message, "capture error"));
    TGstPreciseCapture* owner = nullptr;
    {
      std::lock_guard lock(link->mutex);
      owner = link->owner;
    }
    const unsigned g = generation;
    // The loss is handled on the owner's thread, where Lose checks the generation.
    Post([owner, g, text] { owner->Lose(g, text); });
  }
};

TGstPreciseCapture::TGstPreciseCapture() = default;

TGstPreciseCapture::~TGstPreciseCapture() {
  // The wait on reaper jobs is bounded, so a frozen server delays exit by at most kTeardownWaitMs.
  Stop();
  tavro::gst::Reaper().WaitIdle(kTeardownWaitMs);
}

bool TGstPreciseCapture::IsRunning() const { return pipeline_ != nullptr; }

void TGstPreciseCapture::Deliver(unsigned generation, std::span<const float> samples, int rate) {
  // Blocks from an earlier Start that were still queued are dropped here.
  if (generation_ == generation && blocks_) blocks_(samples, rate);
}

void TGstPreciseCapture::Lose(unsigned generation, const QString& why) {
  // Stop comes before recording the error, so later queued messages from this run are dropped.
  // lost_ is called last and may start a new capture.
  if (generation_ != generation) return;
  Stop();
  lastError_ = why;
  if (lost_) lost_(why);
}

void TGstPreciseCapture::Stop() {
  // Bumped even with no pipeline, so blocks already queued are discarded.
  ++generation_;
  source_.clear();
  if (!pipeline_) return;
  {
    std::lock_guard lock(pipeline_->link->mutex);
    pipeline_->link->owner = nullptr;
  }
  std::shared_ptr<Pipeline> held(std::move(pipeline_));
  // The lambda holds the only reference, so ~Pipeline, with its possibly slow NULL state, runs on
  // the reaper.
  tavro::gst::Reaper().Run([held = std::move(held)]() mutable { held.reset(); });
}

namespace {

// The caps of the source's own format, or null when it is not known.
GstCaps* OwnCaps(const TSourceFormat& own) {
  // An unknown format gives no caps; the capsfilter is left without caps and passes any format.
  if (own.Rate <= 0 || own.Channels <= 0) return nullptr;
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, own.Rate, "channels", G_TYPE_INT,
                                      own.Channels, nullptr);
  if (!own.Format.isEmpty())
    gst_caps_set_simple(caps, "format", G_TYPE_STRING, own.Format.toUtf8().constData(), nullptr);
  return caps;
}

}  // namespace

bool TGstPreciseCapture::Start(const QString& source, const TSourceFormat& own, TBlockSink blocks, TLostSink lost) {
  Stop();
  std::string why;
  if (!tavro::gst::Init(&why)) {
    lastError_ = QString::fromStdString(why);
    return false;
  }
  auto p = std::make_unique<Pipeline>();
  p->link->owner = this;
  p->link->context = &context_;
  p->generation = generation_;
  p->rate = PreciseRateFor(own);
  GstElement* src = gst_element_factory_make("pulsesrc", "src");
  GstElement* ownFilter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", "sink");
  p->pipeline.reset(gst_pipeline_new("precise-capture"));
  // Sinks the floating reference, so the pipeline handle owns it.
  if (p->pipeline) gst_object_ref_sink(p->pipeline.get());
  if (!src || !ownFilter || !convert || !resample || !filter || !sink || !p->pipeline) {
    for (GstElement* e : {src, ownFilter, convert, resample, filter, sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    lastError_ = QStringLiteral("a GStreamer element is missing (gstreamer1.0-pulseaudio, -plugins-base)");
    return false;
  }
  // Latency is one fragment in microseconds; the buffer holds four fragments.
  const auto fragmentUs = static_cast<gint64>(kPreciseFragmentSeconds * 1e6);
  g_object_set(src, "client-name", "Tavro", "latency-time", fragmentUs, "buffer-time", 4 * fragmentUs, nullptr);
  // An empty source leaves pulsesrc on the server's default device.
  if (!source.isEmpty()) g_object_set(src, "device", source.toUtf8().constData(), nullptr);
  if (GstCaps* caps = OwnCaps(own)) {
    g_object_set(ownFilter, "caps", caps, nullptr);
    gst_caps_unref(caps);
  }
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "rate", G_TYPE_INT, p->rate,
                                      "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  // No clock sync; at most 50 queued buffers, the oldest dropped when full.
  g_object_set(sink, "sync", FALSE, "async", FALSE, "max-buffers", 50u, "drop", TRUE, nullptr);
  gst_bin_add_many(GST_BIN(p->pipeline.get()), src, ownFilter, convert, resample, filter, sink, nullptr);
  // Returning here frees p; the elements are already in the bin and go with it.
  if (!gst_element_link_many(src, ownFilter, convert, resample, filter, sink, nullptr)) {
    lastError_ = QStringLiteral("the capture pipeline cannot be linked");
    return false;
  }
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Pipeline::OnNewSample;
  // p.get() stays valid after the move into pipeline_, because only the unique_ptr moves.
  // ~Pipeline sets the NULL state before the object is freed.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, p.get(), nullptr);
  {
    Pipeline* raw = p.get();
    const tavro::gst::TBusPtr bus = tavro::gst::BusOf(p->pipeline.get());
    p->bus = std::make_unique<tavro::gst::TSyncHandler>(bus.get(), [raw](GstMessage* m) { raw->OnBusMessage(m); });
  }

  // Set before PLAYING, so the first queued block finds its sink.
  blocks_ = std::move(blocks);
  lost_ = std::move(lost);
  // READY connects to the sound server; no server fails here.
  if (gst_element_set_state(p->pipeline.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE ||
      gst_element_set_state(p->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    ++generation_;  // an error already posted is not reported as a loss
    lastError_ = QStringLiteral("cannot open the sound server's source");
    return false;
  }
  lastError_.clear();
  source_ = source;
  // Only now does IsRunning become true; every failed path left pipeline_ null.
  pipeline_ = std::move(p);
  return true;
}
