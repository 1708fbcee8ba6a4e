/*
 * Turns a pipeline error message from a failed open into a TMediaStatus: the GError's domain and
 * code pick the error kind, and the message's text follows a sentence naming the subject.
 */
#include "player/backends/GstSupport.h"

namespace tavro::gst {

TMediaStatus OpenFailure(GstMessage* error, const std::string& subject) {
  const TErrorPtr err = ErrorOf(error);
  const GQuark domain = err ? err->domain : 0;
  const int code = err ? err->code : 0;
  const std::string detail = ErrorText(error);
  // A message without a GError gets domain 0 and code 0, matches neither test and ends as
  // meDevice.
  if (domain == GST_RESOURCE_ERROR &&
      (code == GST_RESOURCE_ERROR_NOT_FOUND || code == GST_RESOURCE_ERROR_OPEN_READ ||
       code == GST_RESOURCE_ERROR_READ || code == GST_RESOURCE_ERROR_NOT_AUTHORIZED)) {
    return TMediaStatus::Fail(meFileUnreadable, "The file " + subject + " cannot be read: " + detail);
  }
  if (domain == GST_STREAM_ERROR || domain == GST_CORE_ERROR) {
    return TMediaStatus::Fail(meUnsupportedFile,
                              "No media device plays the file " + subject + ": " + detail);
  }
  return TMediaStatus::Fail(meDevice, "The media device failed on " + subject + ": " + detail);
}

}  // namespace tavro::gst
