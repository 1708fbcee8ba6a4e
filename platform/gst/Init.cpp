/*
 * Runs gst_init_check once per process and caches its result and reason for every later caller.
 */
#include "platform/gst/Init.h"

#include <gst/gst.h>

#include <mutex>

namespace tavro::gst {

bool Init(std::string* why) {
  static std::once_flag once;
  static bool ok = false;
  static std::string failure;
  std::call_once(once, [] {
    GError* err = nullptr;
    ok = gst_init_check(nullptr, nullptr, &err) != FALSE;
    // A missing GError or message gets a fixed reason.
    if (!ok) failure = err != nullptr && err->message != nullptr ? err->message : "GStreamer cannot be initialised";
    g_clear_error(&err);
  });
  if (!ok && why != nullptr) *why = failure;
  return ok;
}

}  // namespace tavro::gst
