#include "player/backends/GstSupport.h"

#include <QTimer>
#include <mutex>

namespace tavro::gst {

bool EnsureInit(std::string* why) {
  static std::once_flag once;
  static bool ok = false;
  static std::string failure;
  std::call_once(once, [] {
    GError* err = nullptr;
    ok = gst_init_check(nullptr, nullptr, &err) != FALSE;
    if (!ok) {
      failure = err != nullptr ? err->message : "GStreamer cannot be initialised";
      g_clear_error(&err);
    }
  });
  if (!ok && why != nullptr) *why = failure;
  return ok;
}

TBusReader::TBusReader(GstElement* pipeline, THandler handler)
    : bus_(gst_element_get_bus(pipeline)), handler_(std::move(handler)) {}

TBusReader::~TBusReader() {
  timer_.reset();
  gst_object_unref(bus_);
}

void TBusReader::Start(std::chrono::milliseconds period) {
  if (!timer_) {
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Drain(); });
  }
  timer_->start(period);
}

void TBusReader::Drain() {
  while (GstMessage* m = gst_bus_pop(bus_)) {
    TMessagePtr owned(m);
    handler_(m);
  }
}

TMessagePtr TBusReader::WaitFor(GstMessageType types, std::chrono::milliseconds timeout, GstObject* from) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return nullptr;
    TMessagePtr m(gst_bus_timed_pop(bus_, static_cast<GstClockTime>(left.count())));
    if (!m) return nullptr;
    const bool wanted = (GST_MESSAGE_TYPE(m.get()) & types) != 0 &&
                        (from == nullptr || GST_MESSAGE_SRC(m.get()) == from ||
                         GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_ERROR);
    if (wanted) return m;
    handler_(m.get());
  }
}

std::string ErrorText(GstMessage* error) {
  GError* err = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(error, &err, &debug);
  std::string text = err != nullptr && err->message != nullptr ? err->message : "the media device failed";
  g_clear_error(&err);
  g_free(debug);
  // Our texts end without a full stop: the error box adds one.
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

TMediaStatus OpenFailure(GstMessage* error, const std::string& subject) {
  GError* err = nullptr;
  gst_message_parse_error(error, &err, nullptr);
  const GQuark domain = err != nullptr ? err->domain : 0;
  const int code = err != nullptr ? err->code : 0;
  g_clear_error(&err);
  const std::string detail = ErrorText(error);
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
