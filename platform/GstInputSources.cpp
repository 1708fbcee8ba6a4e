#include "platform/GstInputSources.h"

#include <gst/gst.h>

#include <QMetaObject>
#include <QPromise>
#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/PulseSources.h"
#include "platform/gst/Init.h"
#include "platform/gst/Handles.h"
#include "platform/gst/Reaper.h"
#include "platform/gst/SyncHandler.h"

void SortForChoice(QList<TInputSource>& sources) {
  std::stable_sort(sources.begin(), sources.end(), [](const TInputSource& a, const TInputSource& b) {
    if (a.Monitor != b.Monitor) return !a.Monitor;
    const int byDescription = a.Description.localeAwareCompare(b.Description);
    if (byDescription != 0) return byDescription < 0;
    return a.Name < b.Name;
  });
}

// The state one watch shares with the thread that starts the monitor and
// with the monitor's bus handler. owner is cleared (under mutex) when the
// watch ends, so no thread posts to a dead object.
struct TGstInputSources::Watch {
  std::mutex mutex;
  TGstInputSources* owner = nullptr;
  GstDeviceMonitor* monitor = nullptr;
  std::shared_ptr<tavro::gst::TSyncHandler> bus;  // its function holds the watch until it is removed
  bool started = false;    // gst_device_monitor_start returned TRUE
  bool abandoned = false;  // the watch ended before the start returned

  // Called with mutex held.
  void PostRefreshLocked() {
    if (owner) QMetaObject::invokeMethod(owner, [o = owner] { o->Refresh(); }, Qt::QueuedConnection);
  }

  // Any thread that posts on the monitor's bus: a device came, went or
  // changed; the list is reread on the user-interface thread.
  void OnBusMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_DEVICE_ADDED:
      case GST_MESSAGE_DEVICE_REMOVED:
      case GST_MESSAGE_DEVICE_CHANGED: {
        std::lock_guard lock(mutex);
        PostRefreshLocked();
        break;
      }
      default:
        break;
    }
  }

  // Stops (when started) and frees a monitor and its bus handler; on the
  // reaper, since stopping waits on the server.
  static void Stop(GstDeviceMonitor* monitor, std::shared_ptr<tavro::gst::TSyncHandler> bus, bool started) {
    if (started) gst_device_monitor_stop(monitor);
    bus.reset();
    gst_object_unref(monitor);
  }
};

namespace {

QString Utf8(const gchar* text) { return text ? QString::fromUtf8(text) : QString(); }

// The pulsesrc name, description and kind of one monitored device.
std::optional<TInputSource> SourceOf(GstDevice* device) {
  GstElement* element = gst_device_create_element(device, nullptr);
  if (!element) return std::nullopt;
  gst_object_ref_sink(element);
  gchar* name = nullptr;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "device"))
    g_object_get(element, "device", &name, nullptr);
  gst_object_unref(element);
  if (!name) return std::nullopt;
  TInputSource source;
  source.Name = Utf8(name);
  g_free(name);
  gchar* display = gst_device_get_display_name(device);
  source.Description = display ? Utf8(display) : source.Name;
  g_free(display);
  if (GstStructure* properties = gst_device_get_properties(device)) {
    source.Monitor = g_strcmp0(gst_structure_get_string(properties, "device.class"), "monitor") == 0;
    gst_structure_free(properties);
  }
  return source;
}

}  // namespace

TGstInputSources::TGstInputSources(QObject* parent) : IInputSources(parent) {}

TGstInputSources::~TGstInputSources() {
  if (watchers_ > 0) {
    watchers_ = 1;
    StopWatching();
  }
}

namespace {

std::optional<QList<TInputSource>> AskServer(int timeoutMs) {
  const auto found = tavro_pulse::QuerySources(timeoutMs);
  if (!found) return std::nullopt;
  QList<TInputSource> sources;
  for (const auto& s : *found)
    sources.push_back({QString::fromStdString(s.Name), QString::fromStdString(s.Description), s.Monitor, s.Default,
                       s.Rate, s.Channels, QString::fromStdString(s.Format)});
  SortForChoice(sources);
  return sources;
}

}  // namespace

std::optional<QList<TInputSource>> TGstInputSources::Query(int timeoutMs) { return AskServer(timeoutMs); }

QFuture<std::optional<QList<TInputSource>>> TGstInputSources::QueryAsync(int timeoutMs) {
  QPromise<std::optional<QList<TInputSource>>> promise;
  QFuture<std::optional<QList<TInputSource>>> future = promise.future();
  promise.start();
  // The job owns only the promise; the future's state is shared, so the
  // caller may be gone when the answer comes.
  auto held = std::make_shared<QPromise<std::optional<QList<TInputSource>>>>(std::move(promise));
  tavro::gst::Reaper().Run([held, timeoutMs] {
    held->addResult(AskServer(timeoutMs));
    held->finish();
  });
  return future;
}

void TGstInputSources::StartWatching() {
  if (watchers_++ > 0) return;
  if (!tavro::gst::Init()) return;  // no live list; Query still answers
  auto watch = std::make_shared<Watch>();
  watch->owner = this;
  watch->monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(watch->monitor, "Audio/Source", nullptr);
  {
    const tavro::gst::TBusPtr bus(gst_device_monitor_get_bus(watch->monitor));
    watch->bus = std::make_shared<tavro::gst::TSyncHandler>(bus.get(), [watch](GstMessage* m) { watch->OnBusMessage(m); });
  }
  watch_ = watch;
  // Starting asks the server, which may be frozen.
  tavro::gst::Reaper().Run([watch] {
    const bool started = gst_device_monitor_start(watch->monitor);
    std::unique_lock lock(watch->mutex);
    if (watch->abandoned) {
      GstDeviceMonitor* monitor = watch->monitor;
      auto bus = std::move(watch->bus);
      watch->monitor = nullptr;
      lock.unlock();
      Watch::Stop(monitor, std::move(bus), started);
      return;
    }
    watch->started = started;
    watch->PostRefreshLocked();
  });
}

void TGstInputSources::StopWatching() {
  if (watchers_ == 0 || --watchers_ > 0) return;
  std::shared_ptr<Watch> watch = std::move(watch_);
  if (!watch) return;  // GStreamer could not start: nothing was watched
  GstDeviceMonitor* monitor = nullptr;
  std::shared_ptr<tavro::gst::TSyncHandler> bus;
  bool started = false;
  {
    std::lock_guard lock(watch->mutex);
    watch->owner = nullptr;
    if (watch->started) {
      monitor = watch->monitor;
      bus = std::move(watch->bus);
      started = true;
      watch->monitor = nullptr;
    } else {
      watch->abandoned = true;  // the starting thread stops and frees it
    }
  }
  // Stopping waits on the server too.
  if (monitor) tavro::gst::Reaper().Run([monitor, bus, started] { Watch::Stop(monitor, bus, started); });
  if (!sources_.isEmpty()) {
    sources_.clear();
    emit SourcesChanged();
  }
}

void TGstInputSources::Refresh() {
  GstDeviceMonitor* monitor = nullptr;
  if (watch_) {
    std::lock_guard lock(watch_->mutex);
    if (watch_->started) monitor = watch_->monitor;
  }
  if (!monitor) return;
  QList<TInputSource> sources;
  GList* devices = gst_device_monitor_get_devices(monitor);
  for (GList* d = devices; d; d = d->next) {
    if (auto source = SourceOf(GST_DEVICE(d->data))) sources.push_back(*source);
  }
  g_list_free_full(devices, gst_object_unref);
  SortForChoice(sources);
  if (sources == sources_) return;
  sources_ = sources;
  emit SourcesChanged();
}
