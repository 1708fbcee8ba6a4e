/*
 * Decodes a file through a GStreamer pipeline and hands its raw samples to a callback.
 * uridecodebin reads the file's URI; its audio pad is linked at run time to audioconvert,
 * audioresample, a capsfilter and an appsink. The capsfilter fixes unsigned 8-bit interleaved
 * samples at the capture rate and channel count. Graph holds the elements and two flags that the
 * streaming thread sets and the pulling loop reads, and its destructor stops and releases the
 * pipeline on every return path. The loop pulls samples until end of stream, a bus error, a
 * decoder with no audio pad, or a stall.
 */
#include "scan/ScanDecoder.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "base/CaptureFormat.h"

namespace tavro {
namespace {

struct Graph {
  GstElement* pipeline = nullptr;
  GstElement* decode = nullptr;
  GstElement* convert = nullptr;
  GstElement* resample = nullptr;
  GstElement* filter = nullptr;
  GstElement* sink = nullptr;
  // Atomic because the pad callbacks run on GStreamer's streaming thread while the pull loop reads
  // these flags.
  std::atomic<bool> linked{false};
  std::atomic<bool> noMorePads{false};

  ~Graph() {
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);  // owns the elements added to it
    }
  }
};

// Streaming thread: the first audio pad of the decoder feeds the converter.
void OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* g = static_cast<Graph*>(data);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  // Before negotiation a pad may have no current caps, so the caps it could take are queried
  // instead.
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const bool audio = caps && gst_caps_get_size(caps) > 0 &&
                     g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
  if (caps) gst_caps_unref(caps);
  if (!audio) return;
  GstPad* target = gst_element_get_static_pad(g->convert, "sink");
  // Only the first audio pad gets linked; a later one finds the converter's sink already linked
  // and is ignored.
  if (!gst_pad_is_linked(target) && gst_pad_link(pad, target) == GST_PAD_LINK_OK) g->linked = true;
  gst_object_unref(target);
}

void OnNoMorePads(GstElement*, gpointer data) { static_cast<Graph*>(data)->noMorePads = true; }

std::string ErrorText(GstMessage* message) {
  GError* err = nullptr;
  gst_message_parse_error(message, &err, nullptr);
  std::string text = err ? err->message : "unknown GStreamer error";
  if (err) g_error_free(err);
  return text;
}

}  // namespace

std::string DecodeToCaptureFormat(const std::string& path, const std::function<void(std::span<const std::uint8_t>)>& sink,
                                  int stallTimeoutMs) {
  GError* uriError = nullptr;
  gchar* uri = gst_filename_to_uri(path.c_str(), &uriError);
  if (!uri) {
    std::string text = uriError ? uriError->message : "not a file name";
    if (uriError) g_error_free(uriError);
    return text;
  }
  Graph g;
  g.pipeline = gst_pipeline_new("tavro-scan");
  g.decode = gst_element_factory_make("uridecodebin", nullptr);
  g.convert = gst_element_factory_make("audioconvert", nullptr);
  g.resample = gst_element_factory_make("audioresample", nullptr);
  g.filter = gst_element_factory_make("capsfilter", nullptr);
  g.sink = gst_element_factory_make("appsink", nullptr);
  if (!g.pipeline || !g.decode || !g.convert || !g.resample || !g.filter || !g.sink) {
    g_free(uri);
    for (GstElement* e : {g.decode, g.convert, g.resample, g.filter, g.sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    return "a GStreamer element is missing (uridecodebin, audioconvert, audioresample, appsink)";
  }
  g_object_set(g.decode, "uri", uri, nullptr);
  g_free(uri);
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "U8", "rate", G_TYPE_INT, tavro::kCaptureRate,
                                      "channels", G_TYPE_INT, tavro::kCaptureChannels, "layout", G_TYPE_STRING, "interleaved", nullptr);
  g_object_set(g.filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  // Without a clock wait the appsink takes buffers as fast as they decode, not in real time.
  g_object_set(g.sink, "sync", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(g.pipeline), g.decode, g.convert, g.resample, g.filter, g.sink, nullptr);
  if (!gst_element_link_many(g.convert, g.resample, g.filter, g.sink, nullptr)) return "cannot build the decoder";
  // &g stays valid because Graph's destructor sets the pipeline to NULL, stopping the streaming
  // threads, before g goes out of scope.
  g_signal_connect(g.decode, "pad-added", G_CALLBACK(OnPadAdded), &g);
  g_signal_connect(g.decode, "no-more-pads", G_CALLBACK(OnNoMorePads), &g);

  GstBus* bus = gst_element_get_bus(g.pipeline);
  std::string result;
  auto popError = [&]() -> bool {
    if (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
      result = ErrorText(m);
      gst_message_unref(m);
      return true;
    }
    return false;
  };
  if (gst_element_set_state(g.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    if (!popError()) result = "cannot start decoding";
  } else {
    using Clock = std::chrono::steady_clock;
    auto lastProgress = Clock::now();
    while (true) {
      // The 100 ms pull timeout lets the loop check end of stream, errors and the stall timer
      // between samples.
      if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(g.sink), 100 * GST_MSECOND)) {
        if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
          GstMapInfo map;
          if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            sink(std::span<const std::uint8_t>(map.data, map.size));
            gst_buffer_unmap(buffer, &map);
          }
        }
        gst_sample_unref(sample);
        // Only a delivered sample counts as progress.
        lastProgress = Clock::now();
        continue;
      }
      if (gst_app_sink_is_eos(GST_APP_SINK(g.sink))) break;
      if (popError()) break;
      // Once the decoder has announced all its pads and none was audio, nothing will ever arrive.
      if (g.noMorePads && !g.linked) {
        result = "no audio stream";
        break;
      }
      // With the default of 10000, ten seconds without a sample ends the decode.
      if (Clock::now() - lastProgress > std::chrono::milliseconds(stallTimeoutMs)) {
        result = "decoding stalled";
        break;
      }
    }
  }
  gst_object_unref(bus);
  return result;
}

}  // namespace tavro
