#pragma once
// A handler for every message of one bus, run in the thread that posts it (a
// streaming thread, mostly), for what cannot wait for an event loop: a
// capture that must know at once that its source failed, a command-line
// decoder that has no event loop. The handler must be quick and must not
// call back into the pipeline; messages are dropped after it (nobody pops
// this bus). Removed with the object; the function itself is destroyed by
// the bus once no message is in it. A message posted while the object goes
// may still be in the handler then, so whatever the handler touches must
// outlive it: destroy the object once the pipeline is stopped (state NULL,
// which joins the streaming threads), or let the handler hold only shared
// state.
//
// Work that belongs on the user-interface thread uses TBusWatch instead.
#include <gst/gst.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tavro::gst {

class TSyncHandler {
 public:
  using THandler = std::function<void(GstMessage*)>;
  // Installs handler on bus (replacing any sync handler it had).
  TSyncHandler(GstBus* bus, THandler handler);
  ~TSyncHandler();
  TSyncHandler(const TSyncHandler&) = delete;
  TSyncHandler& operator=(const TSyncHandler&) = delete;

 private:
  GstBus* bus_;
};

// The first error a pipeline posted, kept from any thread and read from
// another: tavro-scan's decoder asks it between pulls instead of reading the
// bus. Also keeps the decoder's pads' news (audio linked, no more pads).
class TErrorLatch {
 public:
  explicit TErrorLatch(GstBus* bus);

  struct TError {
    GQuark Domain = 0;
    int Code = 0;
    std::string Text;  // GStreamer's own text, as it gave it
  };
  // The first error posted since construction, if any.
  std::optional<TError> First() const;

 private:
  mutable std::mutex mutex_;
  std::optional<TError> first_;
  TSyncHandler handler_;  // last: removed before the state it writes
};

}  // namespace tavro::gst
