#pragma once
// What the GStreamer back ends (PlaybinBackend, CdBackend) share beyond the
// GStreamer layer (platform/gst): the status of a failed open, told from the
// pipeline's error message.
#include <gst/gst.h>

#include <string>

#include "platform/gst/Handles.h"
#include "player/MediaTypes.h"

namespace tavro::gst {

// The status for a failed open from an error message of the pipeline: the
// stream and type errors say no device plays this kind of file, the
// resource errors that it cannot be read; `subject` names the file or
// device in the text.
TMediaStatus OpenFailure(GstMessage* error, const std::string& subject);

}  // namespace tavro::gst
