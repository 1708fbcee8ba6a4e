#pragma once
// A video output that fails: "tavrofailingsink", a GStreamer sink element
// registered in the test process, shows the first picture it is given (the
// one an open prerolls) and fails on the next with a resource error, as an
// output whose window or device has gone does. Nothing of ours on disk or
// in the desktop can fail a video output on demand; the pipeline around it
// (playbin, the demuxer, the decoder, the bus) is the real one.
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

namespace media_test {

struct TavroFailingSink {
  GstBaseSink parent;
  int pictures;
};

struct TavroFailingSinkClass {
  GstBaseSinkClass parent_class;
};

G_DEFINE_TYPE(TavroFailingSink, tavro_failing_sink, GST_TYPE_BASE_SINK)

inline GstFlowReturn TavroFailingSinkPicture(GstBaseSink* sink, GstBuffer*) {
  auto* self = reinterpret_cast<TavroFailingSink*>(sink);
  if (++self->pictures == 1) return GST_FLOW_OK;
  GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("The video output has gone"), (nullptr));
  return GST_FLOW_ERROR;
}

static void tavro_failing_sink_class_init(TavroFailingSinkClass* klass) {
  static GstStaticPadTemplate sinkTemplate =
      GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw"));
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element, &sinkTemplate);
  gst_element_class_set_static_metadata(element, "Failing video output", "Sink/Video",
                                        "Shows one picture, then fails", "Tavro tests");
  GstBaseSinkClass* base = GST_BASE_SINK_CLASS(klass);
  base->prepare = TavroFailingSinkPicture;  // every picture, before it is shown
}

static void tavro_failing_sink_init(TavroFailingSink* self) { self->pictures = 0; }

// Registers the element as "tavrofailingsink" (GStreamer must be initialised).
inline bool RegisterFailingVideoSink() {
  return gst_element_register(nullptr, "tavrofailingsink", GST_RANK_NONE, tavro_failing_sink_get_type());
}

}  // namespace media_test
