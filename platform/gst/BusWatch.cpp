/*
 * Pops messages off one owned bus reference and hands each to the single handler, either when the
 * notifier wakes the event loop after Start or while WaitFor blocks for a wanted type; each popped
 * message is released once its owning handle goes out of scope.
 */
#include "platform/gst/BusWatch.h"

#include <QSocketNotifier>

namespace tavro::gst {

TBusWatch::TBusWatch(GstElement* pipeline, THandler handler)
    : bus_(BusOf(pipeline)), handler_(std::move(handler)) {}

TBusWatch::~TBusWatch() = default;

void TBusWatch::Start() {
  if (notifier_) return;
  // Readable while the bus holds a message: each post raises it, the pop of
  // the last message lowers it.
  GPollFD poll{};
  gst_bus_get_pollfd(bus_.get(), &poll);
  notifier_ = std::make_unique<QSocketNotifier>(static_cast<qintptr>(poll.fd), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
  Drain();  // what was queued before the notifier existed
}

void TBusWatch::Drain() {
  while (GstMessage* m = gst_bus_pop(bus_.get())) {
    // The handler only borrows the message; it is unreffed when owned goes at the end of the turn.
    TMessagePtr owned(m);
    handler_(m);
  }
}

TMessagePtr TBusWatch::WaitFor(GstMessageType types, std::chrono::milliseconds timeout, GstObject* from) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The time left is recomputed each turn, so messages handed to the handler meanwhile do not
    // stretch the total wait past timeout.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return nullptr;
    TMessagePtr m(gst_bus_timed_pop(bus_.get(), static_cast<GstClockTime>(left.count())));
    if (!m) return nullptr;
    // An error passes the source filter only when GST_MESSAGE_ERROR is among types.
    const bool wanted = (GST_MESSAGE_TYPE(m.get()) & types) != 0 &&
                        (from == nullptr || GST_MESSAGE_SRC(m.get()) == from ||
                         GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_ERROR);
    if (wanted) return m;
    handler_(m.get());
  }
}

}  // namespace tavro::gst
