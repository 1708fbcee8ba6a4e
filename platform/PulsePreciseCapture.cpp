#include "platform/PulsePreciseCapture.h"

#include <pulse/pulseaudio.h>

#include <QMetaObject>
#include <mutex>
#include <vector>

#include "platform/PreciseSamples.h"
#include "platform/PulseRecording.h"
#include "platform/gst/Reaper.h"

using tavro_pulse::TLoopLock;

// The loop's callbacks reach the capture through owner: Stop() clears it
// under the mutex, so a callback either posts before Stop returns or not at
// all, and never touches a capture that is gone. The loop, context and
// stream are freed by the destructor, which first takes the callbacks off
// under the loop's lock.
struct TPulsePreciseCapture::Stream {
  std::mutex mutex;
  TPulsePreciseCapture* owner = nullptr;
  QObject* context = nullptr;

  unsigned generation = 0;
  int rate = 0;
  int channels = 1;
  tavro::TPreciseSampleFormat format = tavro::TPreciseSampleFormat::F32LE;
  std::size_t fragmentFrames = 0;

  pa_threaded_mainloop* loop = nullptr;
  pa_context* server = nullptr;
  pa_stream* record = nullptr;
  pa_time_event* timer = nullptr;  // ends Start's wait
  bool timedOut = false;           // loop's lock
  std::vector<float> pending;      // loop thread: mono samples not yet posted

  ~Stream() {
    if (loop) tavro_pulse::EndConnection(loop, timer, record, server);
  }

  QString ServerError() const { return QString::fromUtf8(pa_strerror(pa_context_errno(server))); }

  // Posts f to the owner's thread, unless the capture stopped meanwhile.
  template <typename F>
  void Post(F f) {
    std::lock_guard lock(mutex);
    if (owner) QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
  }

  void PostLoss(const QString& why) {
    TPulsePreciseCapture* target = nullptr;
    {
      std::lock_guard lock(mutex);
      target = owner;
    }
    const unsigned g = generation;
    Post([target, g, why] { target->Lose(g, why); });
  }

  // Loop thread: the context or stream changed state. Wakes Start's wait;
  // once running, a failure is the capture's loss.
  static void OnContextState(pa_context* c, void* data) {
    auto* self = static_cast<Stream*>(data);
    pa_threaded_mainloop_signal(self->loop, 0);
    if (self->timer == nullptr && !PA_CONTEXT_IS_GOOD(pa_context_get_state(c)))
      self->PostLoss(QStringLiteral("the sound server went away: %1").arg(self->ServerError()));
  }
  static void OnStreamState(pa_stream* s, void* data) {
    auto* self = static_cast<Stream*>(data);
    pa_threaded_mainloop_signal(self->loop, 0);
    if (self->timer == nullptr && !PA_STREAM_IS_GOOD(pa_stream_get_state(s))) self->PostLoss(self->ServerError());
  }
  static void OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
    auto* self = static_cast<Stream*>(data);
    self->timedOut = true;
    pa_threaded_mainloop_signal(self->loop, 0);
  }

  // Loop thread: the server delivered a fragment. Its frames are mixed to
  // mono and posted as one block.
  static void OnRead(pa_stream* s, std::size_t, void* data) {
    auto* self = static_cast<Stream*>(data);
    while (pa_stream_readable_size(s) > 0) {
      const void* bytes = nullptr;
      std::size_t size = 0;
      if (pa_stream_peek(s, &bytes, &size) < 0 || size == 0) break;
      // No bytes with a size: a hole in the recording, which is skipped.
      if (bytes)
        tavro::AppendMono({static_cast<const std::byte*>(bytes), size}, self->format, self->channels, self->pending);
      pa_stream_drop(s);
    }
    if (self->pending.size() < self->fragmentFrames / 2) return;
    TPulsePreciseCapture* target = nullptr;
    {
      std::lock_guard lock(self->mutex);
      target = self->owner;
    }
    const unsigned g = self->generation;
    const int rate = self->rate;
    std::vector<float> block;
    block.swap(self->pending);
    self->pending.reserve(self->fragmentFrames);
    self->Post([target, g, rate, block = std::move(block)] { target->Deliver(g, block, rate); });
  }

  // Start's wait, with the loop's lock held: until done() or a failure of
  // the context, or kStartWaitMs. Empty when done, else why not.
  template <typename Done>
  QString Wait(Done done) {
    for (;;) {
      if (done()) return {};
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(server))) return ServerError();
      if (record && !PA_STREAM_IS_GOOD(pa_stream_get_state(record))) return ServerError();
      if (timedOut) return QStringLiteral("the sound server does not answer");
      pa_threaded_mainloop_wait(loop);
    }
  }
};

TPulsePreciseCapture::TPulsePreciseCapture() = default;

TPulsePreciseCapture::~TPulsePreciseCapture() {
  Stop();
  tavro::gst::Reaper().WaitIdle(kTeardownWaitMs);
}

bool TPulsePreciseCapture::IsRunning() const { return stream_ != nullptr; }

void TPulsePreciseCapture::Deliver(unsigned generation, std::span<const float> samples, int rate) {
  if (generation_ == generation && blocks_) blocks_(samples, rate);
}

void TPulsePreciseCapture::Lose(unsigned generation, const QString& why) {
  if (generation_ != generation) return;
  Stop();
  lastError_ = why;
  if (lost_) lost_(why);
}

void TPulsePreciseCapture::Stop() {
  ++generation_;
  source_.clear();
  if (!stream_) return;
  {
    std::lock_guard lock(stream_->mutex);
    stream_->owner = nullptr;
  }
  tavro::gst::Reaper().Run([held = std::move(stream_)]() mutable { held.reset(); });
}

bool TPulsePreciseCapture::Start(const QString& source, const TSourceFormat& own, TBlockSink blocks,
                                 TLostSink lost) {
  Stop();
  auto s = std::make_shared<Stream>();
  s->owner = this;
  s->context = &context_;
  s->generation = generation_;
  s->rate = PreciseRateFor(own);
  const tavro_pulse::TRecordFormat recorded =
      tavro_pulse::RecordFormatFor(own.Rate, own.Channels, own.Format.toStdString());
  s->format = recorded.Format;
  s->channels = recorded.Channels;
  s->fragmentFrames = static_cast<std::size_t>(s->rate * kPreciseFragmentSeconds + 0.5);
  s->pending.reserve(s->fragmentFrames);

  // A failed start: its stream is freed off this thread like a stopped one,
  // and nothing of it is reported.
  auto fail = [&](const QString& why) {
    {
      std::lock_guard lock(s->mutex);
      s->owner = nullptr;
    }
    ++generation_;  // anything it posted meanwhile is dropped
    lastError_ = why;
    tavro::gst::Reaper().Run([held = std::move(s)]() mutable { held.reset(); });
    return false;
  };

  s->loop = pa_threaded_mainloop_new();
  if (!s->loop) return fail(QStringLiteral("libpulse cannot make a main loop"));
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(s->loop);
  s->server = pa_context_new(api, "Tavro");
  if (!s->server) return fail(QStringLiteral("libpulse cannot make a context"));
  pa_context_set_state_callback(s->server, &Stream::OnContextState, s.get());
  if (pa_threaded_mainloop_start(s->loop) < 0) return fail(QStringLiteral("libpulse cannot start its thread"));

  QString why;
  {
    TLoopLock lock(s->loop);
    s->timer = pa_context_rttime_new(s->server, pa_rtclock_now() + kStartWaitMs * PA_USEC_PER_MSEC,
                                     &Stream::OnTimeout, s.get());
    if (!s->timer) {
      why = QStringLiteral("libpulse cannot set a timer");
    } else if (pa_context_connect(s->server, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      why = s->ServerError();
    } else {
      why = s->Wait([&] { return pa_context_get_state(s->server) == PA_CONTEXT_READY; });
    }
    if (why.isEmpty()) {
      pa_sample_spec wanted{};
      wanted.format = tavro_pulse::PulseSampleFormat(s->format);
      wanted.rate = static_cast<std::uint32_t>(s->rate);
      wanted.channels = static_cast<std::uint8_t>(s->channels);
      s->record = pa_stream_new(s->server, "Tavro listening", &wanted, nullptr);
      if (!s->record) {
        why = s->ServerError();
      } else {
        pa_stream_set_state_callback(s->record, &Stream::OnStreamState, s.get());
        pa_stream_set_read_callback(s->record, &Stream::OnRead, s.get());
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(kPreciseFragmentSeconds * PA_USEC_PER_SEC), &wanted));
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | (source.isEmpty() ? 0 : PA_STREAM_DONT_MOVE));
        const QByteArray device = source.toUtf8();
        if (pa_stream_connect_record(s->record, source.isEmpty() ? nullptr : device.constData(), &attr, flags) < 0) {
          why = s->ServerError();
        } else {
          why = s->Wait([&] { return pa_stream_get_state(s->record) == PA_STREAM_READY; });
        }
      }
    }
    // From here on a failure of the context or stream is a loss.
    if (s->timer) api->time_free(s->timer);
    s->timer = nullptr;
  }
  if (!why.isEmpty()) return fail(why);

  blocks_ = std::move(blocks);
  lost_ = std::move(lost);
  lastError_.clear();
  source_ = source;
  stream_ = std::move(s);
  return true;
}
