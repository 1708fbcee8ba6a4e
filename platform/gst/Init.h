#pragma once
// GStreamer's one initialisation for the whole process. Every user of
// GStreamer (the captures, the source list, the media back ends, tavro-scan's
// decoder) calls Init before its first element; start-up does not, so a run
// that never needs GStreamer never loads its registry.
#include <string>

namespace tavro::gst {

// Initialises GStreamer once per process (thread-safe); later calls return
// the first result at once. False, with *why (when given) set to
// GStreamer's reason, when it cannot be initialised.
bool Init(std::string* why = nullptr);

}  // namespace tavro::gst
