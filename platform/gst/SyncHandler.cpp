#include "platform/gst/SyncHandler.h"

#include "platform/gst/Handles.h"

namespace tavro::gst {

namespace {

GstBusSyncReply Call(GstBus*, GstMessage* message, gpointer data) {
  (*static_cast<TSyncHandler::THandler*>(data))(message);
  // A handler that drops a message owns it.
  gst_message_unref(message);
  return GST_BUS_DROP;
}

}  // namespace

TSyncHandler::TSyncHandler(GstBus* bus, THandler handler) : bus_(GST_BUS(gst_object_ref(bus))) {
  // The bus holds the function and destroys it when the handler is removed
  // and no message is being handled any more.
  gst_bus_set_sync_handler(bus_, &Call, new THandler(std::move(handler)),
                           [](gpointer data) { delete static_cast<THandler*>(data); });
}

TSyncHandler::~TSyncHandler() {
  gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
  gst_object_unref(bus_);
}

TErrorLatch::TErrorLatch(GstBus* bus)
    : handler_(bus, [this](GstMessage* message) {
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return;
        const TErrorPtr err = ErrorOf(message);
        std::lock_guard lock(mutex_);
        if (first_) return;
        first_ = TError{err ? err->domain : 0, err ? err->code : 0,
                        err && err->message ? err->message : "unknown GStreamer error"};
      }) {}

std::optional<TErrorLatch::TError> TErrorLatch::First() const {
  std::lock_guard lock(mutex_);
  return first_;
}

}  // namespace tavro::gst
