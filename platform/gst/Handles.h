#pragma once
// Owning handles for GStreamer's reference-counted objects, and the texts of
// error messages. Each handle releases one reference when it goes; take
// floating references with gst_object_ref_sink before handing them over.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace tavro::gst {

struct TObjectUnref {
  void operator()(gpointer o) const { gst_object_unref(o); }
};
struct TMessageUnref {
  void operator()(GstMessage* m) const { gst_message_unref(m); }
};
struct TSampleUnref {
  void operator()(GstSample* s) const { gst_sample_unref(s); }
};
struct TCapsUnref {
  void operator()(GstCaps* c) const { gst_caps_unref(c); }
};
struct TErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

using TElementPtr = std::unique_ptr<GstElement, TObjectUnref>;
using TBusPtr = std::unique_ptr<GstBus, TObjectUnref>;
using TMessagePtr = std::unique_ptr<GstMessage, TMessageUnref>;
using TSamplePtr = std::unique_ptr<GstSample, TSampleUnref>;
using TCapsPtr = std::unique_ptr<GstCaps, TCapsUnref>;
using TErrorPtr = std::unique_ptr<GError, TErrorFree>;

// The bus of element (a pipeline), owned.
inline TBusPtr BusOf(GstElement* element) { return TBusPtr(gst_element_get_bus(element)); }

// One sample pulled from an appsink with its buffer mapped for reading, for
// the appsink's new-sample callback on a streaming thread. Bytes() is empty
// when the sink had no sample (end of stream) or its buffer cannot be read.
class TPulledSample {
 public:
  explicit TPulledSample(GstAppSink* sink) : sample_(gst_app_sink_pull_sample(sink)) {
    GstBuffer* buffer = sample_ ? gst_sample_get_buffer(sample_.get()) : nullptr;
    if (buffer && gst_buffer_map(buffer, &map_, GST_MAP_READ)) mapped_ = buffer;
  }
  ~TPulledSample() {
    if (mapped_) gst_buffer_unmap(mapped_, &map_);
  }
  TPulledSample(const TPulledSample&) = delete;
  TPulledSample& operator=(const TPulledSample&) = delete;

  bool Pulled() const { return sample_ != nullptr; }
  std::span<const std::byte> Bytes() const {
    if (!mapped_) return {};
    return {reinterpret_cast<const std::byte*>(map_.data), map_.size};
  }
  GstCaps* Caps() const { return sample_ ? gst_sample_get_caps(sample_.get()) : nullptr; }

 private:
  TSamplePtr sample_;
  GstBuffer* mapped_ = nullptr;
  GstMapInfo map_{};
};

// The GError of an error message (null for another message).
TErrorPtr ErrorOf(GstMessage* error);
// The error message's text, without a trailing full stop (the error box
// adds one), or fallback when it has none.
std::string ErrorText(GstMessage* error, const std::string& fallback = "the media device failed");

}  // namespace tavro::gst
