#pragma once
// Reads one pipeline's bus on the user-interface thread, driven by events:
// the bus's poll descriptor becomes readable when a message is queued, and a
// QSocketNotifier on it wakes the Qt event loop, which hands every queued
// message to the handler. Nothing polls on a timer, and nothing of ours runs
// on the streaming threads (they only post to the bus).
//
// A command that must wait for the pipeline's answer (a preroll, a seek)
// calls WaitFor, which hands the other messages to the handler meanwhile.
// Used by the media back ends (player/backends). User-interface thread only.
#include <gst/gst.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/gst/Handles.h"

class QSocketNotifier;

namespace tavro::gst {

class TBusWatch {
 public:
  using THandler = std::function<void(GstMessage*)>;
  // Watches pipeline's bus; messages are handed over from Start on (until
  // then they stay queued for WaitFor).
  TBusWatch(GstElement* pipeline, THandler handler);
  ~TBusWatch();
  TBusWatch(const TBusWatch&) = delete;
  TBusWatch& operator=(const TBusWatch&) = delete;

  // Hands every message to the handler as it is queued, from the event loop.
  void Start();
  // Hands every queued message to the handler now.
  void Drain();
  // Waits up to timeout for a message of one of types (from `from` when not
  // null; an error from anywhere counts), handing the others to the
  // handler; null on timeout.
  TMessagePtr WaitFor(GstMessageType types, std::chrono::milliseconds timeout, GstObject* from = nullptr);

 private:
  TBusPtr bus_;
  THandler handler_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tavro::gst
