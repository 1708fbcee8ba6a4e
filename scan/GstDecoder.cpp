/*
 * Builds a GStreamer pipeline that decodes a file or a descriptor into mono 32-bit float samples
 * in native byte order, and serves them through the TAudioDecoder interface. OpenGstDecoder first
 * builds the tail: audioconvert, then a capsfilter, then an appsink. AddSource then puts a
 * decoding source in front and connects its pad signals to a Graph, which the streaming thread
 * writes through atomics. Once the pipeline plays, TGstDecoder pulls samples from the appsink,
 * keeps one buffer mapped at a time and copies from it in Read. The signals hold a pointer to the
 * Graph, so it is destroyed only after the pipeline has gone to NULL.
 */
#include "scan/GstDecoder.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>

#include "platform/gst/Handles.h"
#include "platform/gst/SyncHandler.h"

namespace tavro {
namespace {

// The pipeline and what the streaming thread tells about the decoded pad.
struct Graph {
  // The pipeline reference is owned here; convert and sink belong to the pipeline's bin once they
  // are added, and are only borrowed through these pointers.
  GstElement* pipeline = nullptr;
  GstElement* convert = nullptr;
  GstElement* sink = nullptr;
  std::unique_ptr<gst::TErrorLatch> errors;  // the pipeline's first error, from any thread
  // Set by OnPadAdded once an audio pad has reached the converter; together with noMorePads it
  // tells Next that the file has no audio stream.
  std::atomic<bool> linked{false};
  std::atomic<bool> noMorePads{false};
  // Channels and integer bit depth of the decoded pad, as the decoder reported them; both are 0
  // while unknown, and sourceBits stays 0 for a float format.
  std::atomic<int> sourceChannels{0};
  std::atomic<int> sourceBits{0};

  ~Graph() {
    if (pipeline) gst_element_set_state(pipeline, GST_STATE_NULL);  // joins the streaming threads
    errors.reset();
    if (pipeline) gst_object_unref(pipeline);  // owns the elements added to it
  }
};

// Streaming thread: the first audio pad of the decoder feeds the converter;
// other pads (video, pictures) stay unlinked.
void OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* g = static_cast<Graph*>(data);
  // Negotiated caps are fixed; a pad without them yet falls back to the query, whose result may be
  // unfixed, so the info below is read only from fixed caps.
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  GstAudioInfo info;
  // Only the name of the first structure decides: audio/x-raw or audio/mpeg count as audio, and
  // video/x-raw or image/jpeg do not.
  const bool audio = caps && gst_caps_get_size(caps) > 0 &&
                     g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
  if (audio && gst_caps_is_fixed(caps) && gst_audio_info_from_caps(&info, caps)) {
    g->sourceChannels = GST_AUDIO_INFO_CHANNELS(&info);
    g->sourceBits = GST_AUDIO_INFO_IS_INTEGER(&info) ? GST_AUDIO_INFO_DEPTH(&info) : 0;
  }
  if (caps) gst_caps_unref(caps);
  // A non-audio pad is left unlinked; the caps have already been released on every path.
  if (!audio) return;
  GstPad* target = gst_element_get_static_pad(g->convert, "sink");
  // The check on the sink pad keeps the first audio pad only, so a second audio pad finds it
  // linked and is ignored; linked becomes true only when the link succeeded.
  if (!gst_pad_is_linked(target) && gst_pad_link(pad, target) == GST_PAD_LINK_OK) g->linked = true;
  gst_object_unref(target);
}

// Fires once the decoder has exposed all its pads; if linked is still false at that point, the
// file has no audio.
void OnNoMorePads(GstElement*, gpointer data) { static_cast<Graph*>(data)->noMorePads = true; }

// Holds at most one GstSample, with its buffer mapped for reading; samples_[at_, count_) are the
// floats not yet handed out. Release must run before the next pull, and before the Graph is
// destroyed.
class TGstDecoder final : public TAudioDecoder {
 public:
  TGstDecoder(std::unique_ptr<Graph> graph, int stallMs) : g_(std::move(graph)), stallMs_(stallMs) {}
  ~TGstDecoder() override {
    // Unmaps and unrefs the held sample while the pipeline still exists.
    Release();
    g_.reset();  // stops the pipeline
  }

  TDecoderKind Kind() const override { return TDecoderKind::GStreamer; }
  int Rate() const override { return rate_; }
  // Never below 1, so a caller gets a usable count even before the pad has reported its channels.
  int SourceChannels() const override { return std::max(1, g_->sourceChannels.load()); }
  int SourceBits() const override { return g_->sourceBits; }
  const std::string& Error() const override { return error_; }

  // Copies from the mapped buffer and pulls a new one only when the current one is used up. With
  // 1000 samples left and an 8192-sample block, it returns those 1000 at once. It returns 0 only
  // after Next has ended, and Error() then tells whether the end was clean.
  std::size_t Read(std::span<float> block) override {
    std::size_t filled = 0;
    while (filled < block.size()) {
      if (at_ >= count_ && !Next()) break;
      const std::size_t n = std::min(block.size() - filled, count_ - at_);
      std::memcpy(block.data() + filled, samples_ + at_, n * sizeof(float));
      at_ += n;
      filled += n;
      if (at_ >= count_) break;  // hand out what there is rather than wait for more
    }
    return filled;
  }

  // Pulls the next buffer, waiting at most the stall limit. False at the end
  // (error_ set when it was not a clean end).
  bool Next() {
    // The previous buffer is unmapped before a new sample is pulled, so at most one buffer is
    // held.
    Release();
    // Once ended, every later call returns false without touching the sink.
    if (ended_) return false;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    while (true) {
      // The wait is cut into 100 ms steps so that end of stream, errors and the stall limit are
      // checked between them; a sample that Take rejects is dropped and the loop pulls again.
      if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(g_->sink), 100 * GST_MSECOND)) {
        if (Take(sample)) return true;
        continue;
      }
      // A clean end: error_ stays empty.
      if (gst_app_sink_is_eos(GST_APP_SINK(g_->sink))) return End("");
      if (const auto error = g_->errors->First()) {
        // An error that comes after all pads appeared with none linked is reported as no audio,
        // not as the pipeline's text.
        noAudio_ = !g_->linked && g_->noMorePads;
        return End(noAudio_ ? "no audio stream" : error->Text);
      }
      if (g_->noMorePads && !g_->linked) {
        noAudio_ = true;
        return End("no audio stream");
      }
      // The limit is counted from the start of this call and includes time spent on dropped
      // samples; with stallMs 10000, a source that gives nothing for 10 s ends here.
      if (Clock::now() - start > std::chrono::milliseconds(stallMs_)) return End("decoding stalled");
    }
  }

  bool NoAudio() const { return noAudio_; }

 private:
  // Marks the decoder ended for good and always returns false, so callers can return its result
  // directly.
  bool End(const std::string& error) {
    ended_ = true;
    error_ = error;
    return false;
  }

  // Maps sample's buffer for reading; false (sample dropped) for an empty one.
  bool Take(GstSample* sample) {
    GstAudioInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    // The first sample with readable caps fixes rate_; a later sample at another rate ends
    // decoding with an error rather than mixing rates.
    if (caps && gst_audio_info_from_caps(&info, caps)) {
      if (rate_ == 0) rate_ = GST_AUDIO_INFO_RATE(&info);
      if (GST_AUDIO_INFO_RATE(&info) != rate_) {
        gst_sample_unref(sample);
        return End("the sample rate changes within the file");
      }
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    // Until the rate is known, samples cannot be placed in time, so they are dropped; a buffer
    // that cannot be mapped is dropped too.
    if (!buffer || rate_ <= 0 || !gst_buffer_map(buffer, &map_, GST_MAP_READ)) {
      gst_sample_unref(sample);
      return false;
    }
    sample_ = sample;
    mapped_ = buffer;
    samples_ = reinterpret_cast<const float*>(map_.data);
    // Trailing bytes that do not make a whole float are ignored.
    count_ = map_.size / sizeof(float);
    at_ = 0;
    return count_ > 0;
  }

  void Release() {
    // The buffer is unmapped before the sample is unreffed, while the sample still keeps the
    // buffer alive.
    if (mapped_) gst_buffer_unmap(mapped_, &map_);
    if (sample_) gst_sample_unref(sample_);
    sample_ = nullptr;
    mapped_ = nullptr;
    samples_ = nullptr;
    count_ = at_ = 0;
  }

  std::unique_ptr<Graph> g_;
  int stallMs_;
  int rate_ = 0;
  bool ended_ = false;
  bool noAudio_ = false;
  std::string error_;
  GstSample* sample_ = nullptr;
  GstBuffer* mapped_ = nullptr;
  GstMapInfo map_{};
  const float* samples_ = nullptr;
  std::size_t count_ = 0;
  std::size_t at_ = 0;
};

// The source part: uridecodebin for a file named on the command line,
// fdsrc and decodebin for a descriptor.
std::string AddSource(Graph& g, const TScanInput& input) {
  // Returns "" on success, else the reason; elements already added to the pipeline stay there and
  // are freed with it.
  GstElement* decode = nullptr;
  if (!input.Path.empty()) {
    GError* uriError = nullptr;
    gchar* uri = gst_filename_to_uri(input.Path.c_str(), &uriError);
    if (!uri) {
      std::string text = uriError ? uriError->message : "not a file name";
      if (uriError) g_error_free(uriError);
      return text;
    }
    decode = gst_element_factory_make("uridecodebin", nullptr);
    if (!decode) {
      g_free(uri);
      return "the GStreamer element uridecodebin is missing";
    }
    g_object_set(decode, "uri", uri, nullptr);
    g_free(uri);
    gst_bin_add(GST_BIN(g.pipeline), decode);
  } else {
    GstElement* source = gst_element_factory_make("fdsrc", nullptr);
    decode = gst_element_factory_make("decodebin", nullptr);
    if (!source || !decode) {
      for (GstElement* e : {source, decode})
        if (e) gst_object_unref(gst_object_ref_sink(e));
      return "a GStreamer element is missing (fdsrc, decodebin)";
    }
    // fdsrc reads from the descriptor the caller opened.
    g_object_set(source, "fd", input.Fd, nullptr);
    gst_bin_add_many(GST_BIN(g.pipeline), source, decode, nullptr);
    if (!gst_element_link(source, decode)) return "cannot build the decoder";
  }
  // The signals keep &g, so the Graph must not move: it lives on the heap behind a unique_ptr, and
  // only that pointer is moved.
  g_signal_connect(decode, "pad-added", G_CALLBACK(OnPadAdded), &g);
  g_signal_connect(decode, "no-more-pads", G_CALLBACK(OnNoMorePads), &g);
  return "";
}

}  // namespace

// The tail is built first so the converter's sink pad exists before the decoder's pads appear. On
// any failure the function returns with Error set, and the Graph destructor tears down whatever
// was built.
TOpenedDecoder OpenGstDecoder(const TScanInput& input, int stallMs) {
  TOpenedDecoder result;
  auto g = std::make_unique<Graph>();
  g->pipeline = gst_pipeline_new("tavro-scan");
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  g->convert = gst_element_factory_make("audioconvert", nullptr);
  g->sink = gst_element_factory_make("appsink", nullptr);
  if (!g->pipeline || !filter || !g->convert || !g->sink) {
    for (GstElement* e : {filter, g->convert, g->sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    // Those elements were just freed, so the nulls leave nothing pointing at them.
    g->convert = g->sink = nullptr;
    result.Error = "a GStreamer element is missing (audioconvert, capsfilter, appsink)";
    return result;
  }
  // GST_AUDIO_NE(F32) picks the host's byte order, so the mapped bytes can be read directly as
  // float; channels 1 makes audioconvert mix every source down to mono.
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, GST_AUDIO_NE(F32), "channels",
                                      G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  // With sync FALSE, buffers are delivered as fast as they are decoded. With drop FALSE and
  // max-buffers set to kGstQueuedBuffers, the streaming thread blocks when the appsink is full
  // instead of losing samples.
  g_object_set(g->sink, "sync", FALSE, "max-buffers", kGstQueuedBuffers, "drop", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(g->pipeline), g->convert, filter, g->sink, nullptr);
  if (!gst_element_link_many(g->convert, filter, g->sink, nullptr)) {
    result.Error = "cannot build the decoder";
    return result;
  }
  result.Error = AddSource(*g, input);
  if (!result.Error.empty()) return result;
  {
    // The latch is attached before the state change, so errors raised while the pipeline starts
    // reach it; the bus reference is dropped at the end of this block.
    const gst::TBusPtr bus = gst::BusOf(g->pipeline);
    g->errors = std::make_unique<gst::TErrorLatch>(bus.get());
  }
  if (gst_element_set_state(g->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    const auto error = g->errors->First();
    result.Error = error ? error->Text : "cannot start decoding";
    return result;
  }
  auto decoder = std::make_unique<TGstDecoder>(std::move(g), stallMs);
  // The first buffer tells the rate; Read hands it out first.
  if (!decoder->Next()) {
    result.NoAudio = decoder->NoAudio();
    // A clean end before any sample marks an empty file; the empty error text is what tells it
    // apart from a decoding failure.
    result.Empty = decoder->Error().empty();
    result.Error = result.Empty ? "no audio decoded" : decoder->Error();
    return result;
  }
  result.Decoder = std::move(decoder);
  return result;
}

}  // namespace tavro
