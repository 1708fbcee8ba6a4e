/*
 * Extracts the GError of an error message and turns it into text for display.
 */
#include "platform/gst/Handles.h"

namespace tavro::gst {

TErrorPtr ErrorOf(GstMessage* error) {
  if (!error || GST_MESSAGE_TYPE(error) != GST_MESSAGE_ERROR) return nullptr;
  GError* err = nullptr;
  gst_message_parse_error(error, &err, nullptr);
  return TErrorPtr(err);
}

std::string ErrorText(GstMessage* error, const std::string& fallback) {
  const TErrorPtr err = ErrorOf(error);
  std::string text = err && err->message ? err->message : fallback;
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text.empty() ? fallback : text;
}

}  // namespace tavro::gst
