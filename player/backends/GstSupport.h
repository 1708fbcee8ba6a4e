#pragma once
// Small helpers the GStreamer back ends (PlaybinBackend, CdBackend) share:
// one-time initialisation, owning handles, the bus read from the Qt event
// loop, and the error texts of failed opens.
#include <gst/gst.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "player/MediaTypes.h"

class QTimer;

namespace tavro::gst {

// Initialises GStreamer once per process; false (and *why) when it cannot.
bool EnsureInit(std::string* why);

struct TElementUnref {
  void operator()(GstElement* e) const { gst_object_unref(e); }
};
using TElementPtr = std::unique_ptr<GstElement, TElementUnref>;

struct TMessageUnref {
  void operator()(GstMessage* m) const { gst_message_unref(m); }
};
using TMessagePtr = std::unique_ptr<GstMessage, TMessageUnref>;

// Reads a pipeline's bus on the user-interface thread: every `period` while
// started (from a QTimer), and on demand while a command waits for an
// answer. Every message is handed to the handler, except the one a wait
// returns. Streaming threads only post to the bus; nothing of ours runs on
// them.
class TBusReader {
 public:
  using THandler = std::function<void(GstMessage*)>;
  TBusReader(GstElement* pipeline, THandler handler);
  ~TBusReader();
  TBusReader(const TBusReader&) = delete;
  TBusReader& operator=(const TBusReader&) = delete;

  void Start(std::chrono::milliseconds period = std::chrono::milliseconds(50));
  // Hands every pending message to the handler now.
  void Drain();
  // Waits up to `timeout` for a message of one of `types` (from `from` when
  // not null), handing the others to the handler; null on timeout.
  TMessagePtr WaitFor(GstMessageType types, std::chrono::milliseconds timeout, GstObject* from = nullptr);

 private:
  GstBus* bus_;
  THandler handler_;
  std::unique_ptr<QTimer> timer_;
};

// The status for a failed open from an error message of the pipeline: the
// stream and type errors say no device plays this kind of file, the
// resource errors that it cannot be read; `subject` names the file or
// device in the text.
TMediaStatus OpenFailure(GstMessage* error, const std::string& subject);

// The error message's text (GError message), or a fallback.
std::string ErrorText(GstMessage* error);

}  // namespace tavro::gst
