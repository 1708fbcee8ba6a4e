/*
 * Plays any file GStreamer can through a playbin element. Open checks the path, gives playbin the
 * file's URI and a chosen video sink, and waits for preroll in the paused state, bounded by
 * kPrerollTimeout, before reading the duration and the number of video streams. Later commands
 * move playbin between paused and playing, waiting at most kCommandTimeout, while mode_, atEnd_
 * and failure_ are kept here. The bus watch hands end-of-stream and error messages to OnMessage,
 * which stops playing and tells the mode listener through Halt. Forward steps use a GStreamer step
 * event and backward steps an accurate seek.
 */
#include "player/backends/PlaybinBackend.h"

#include <cstdlib>

#include "player/MediaPath.h"

using namespace std::chrono_literals;
using tavro::gst::TMessagePtr;

namespace {

constexpr auto kPrerollTimeout = 15s;  // opening a file: typefinding, demuxing, the first frame
constexpr auto kCommandTimeout = 5s;   // a state change or a step on an open file

// A variable set to an empty string counts as unset.
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  return x != nullptr && *x != '\0';
}

bool HasWayland() {
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return w != nullptr && *w != '\0';
}

// The video output: a window of its own where there is a screen. Without
// one, autovideosink would try every sink it knows, and some (DirectFB)
// crash the process when they find no screen; so there is none of that.
GstElement* MakeVideoSink(const std::string& wanted) {
  // A named sink is made as named; if no such element exists this is null, and playbin keeps its
  // default video sink.
  if (!wanted.empty()) return gst_element_factory_make(wanted.c_str(), nullptr);
  // X first, then Wayland, and otherwise fakevideosink, which takes the frames and shows none, so
  // a run without a screen can still open video files.
  if (HasDisplay()) return gst_element_factory_make("autovideosink", nullptr);
  if (HasWayland()) {
    if (GstElement* w = gst_element_factory_make("waylandsink", nullptr)) return w;
  }
  return gst_element_factory_make("fakevideosink", nullptr);
}

// Rounds to the nearest millisecond and caps at the 32-bit maximum: 1,499,999 ns gives 1 ms,
// 1,500,000 ns gives 2 ms, and 0 or less gives 0.
std::uint32_t NsToMs(std::int64_t ns) {
  if (ns <= 0) return 0;
  const std::int64_t ms = (ns + 500000) / 1000000;
  return ms > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
}

}  // namespace

TPlaybinBackend::TPlaybinBackend(std::string videoSink) : videoSinkName_(std::move(videoSink)) {}

TPlaybinBackend::~TPlaybinBackend() { Close(); }

TMediaStatus TPlaybinBackend::Open(const TMediaOpenRequest& request) {
  std::string why;
  if (!tavro::gst::Init(&why)) return TMediaStatus::Fail(meDevice, "GStreamer cannot start: " + why);
  subject_ = request.FileName;
  if (request.FileName.empty()) return TMediaStatus::Fail(meNoName, "No file was named to open");
  // Looked at, never opened, before playbin opens it on this thread: a FIFO
  // would block the opener for good.
  if (std::string reason = MediaPathProblem(request.FileName); !reason.empty())
    return TMediaStatus::Fail(meFileUnreadable, "The file " + subject_ + " cannot be read: " + reason);

  // gst_object_ref_sink turns the new element's floating reference into one that playbin_ holds.
  playbin_.reset(gst_element_factory_make("playbin", nullptr));
  if (!playbin_) return TMediaStatus::Fail(meDevice, "GStreamer's playbin is not installed");
  gst_object_ref_sink(playbin_.get());

  GError* err = nullptr;
  // gst_filename_to_uri makes a relative path absolute and escapes it as a file URI; a failure
  // counts as an unreadable file.
  gchar* uri = gst_filename_to_uri(request.FileName.c_str(), &err);
  if (uri == nullptr) {
    std::string reason = err != nullptr ? err->message : "no URI for it";
    g_clear_error(&err);
    Close();
    return TMediaStatus::Fail(meFileUnreadable, "The file " + subject_ + " cannot be read: " + reason);
  }
  // g_object_set copies the string, so the URI can be freed right after.
  g_object_set(playbin_.get(), "uri", uri, nullptr);
  g_free(uri);

  videoSink_ = MakeVideoSink(videoSinkName_);
  if (videoSink_ != nullptr) g_object_set(playbin_.get(), "video-sink", videoSink_, nullptr);

  // The watch exists before the state change so WaitFor can catch the preroll's answer;
  // bus_->Start() is called only at the end of a successful open.
  bus_ = std::make_unique<tavro::gst::TBusWatch>(playbin_.get(), [this](GstMessage* m) { OnMessage(m); });
  const GstStateChangeReturn ret = gst_element_set_state(playbin_.get(), GST_STATE_PAUSED);
  TMessagePtr answer;
  // ASYNC means preroll continues in streaming threads; FAILURE is waited on too, because its
  // reason arrives as an error message. Any other result needs no wait.
  if (ret == GST_STATE_CHANGE_ASYNC || ret == GST_STATE_CHANGE_FAILURE) {
    answer = bus_->WaitFor(static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR), kPrerollTimeout,
                           GST_OBJECT(playbin_.get()));
    // No answer within the timeout: the text depends on whether the state change itself had
    // failed.
    if (!answer) {
      Close();
      return TMediaStatus::Fail(meDevice, ret == GST_STATE_CHANGE_FAILURE
                                              ? "The media device cannot open " + subject_
                                              : "The media device did not open " + subject_ + " in time");
    }
    // OpenFailure sorts the error into unreadable file, unsupported file or device failure.
    if (GST_MESSAGE_TYPE(answer.get()) == GST_MESSAGE_ERROR) {
      TMediaStatus failed = tavro::gst::OpenFailure(answer.get(), subject_);
      Close();
      return failed;
    }
  }

  gint64 duration = 0;
  // If the duration cannot be queried, lengthMs_ stays 0, as Close left it.
  if (gst_element_query_duration(playbin_.get(), GST_FORMAT_TIME, &duration)) lengthMs_ = NsToMs(duration);
  gint videos = 0;
  g_object_get(playbin_.get(), "n-video", &videos, nullptr);
  // hasVideo_ decides whether Step works and whether Capabilities reports a window.
  hasVideo_ = videos > 0;
  mode_ = mpStopped;
  atEnd_ = false;
  failure_.clear();
  bus_->Start();
  return {};
}

void TPlaybinBackend::Close() {
  // The bus watch goes first, so no message reaches OnMessage while the pipeline is torn down.
  if (bus_) bus_.reset();
  if (playbin_) {
    // Moving to NULL releases the pipeline's devices and threads before the last reference is
    // dropped.
    gst_element_set_state(playbin_.get(), GST_STATE_NULL);
    playbin_.reset();
  }
  // Only a borrowed pointer into playbin's sink, which goes away with playbin.
  videoSink_ = nullptr;
  hasVideo_ = false;
  lengthMs_ = 0;
  mode_ = mpStopped;
}

TMediaCapabilities TPlaybinBackend::Capabilities() const {
  TMediaCapabilities caps;
  caps.CanPlay = true;
  caps.CanStep = hasVideo_;
  caps.UsesWindow = hasVideo_;
  return caps;
}

void TPlaybinBackend::OnMessage(GstMessage* m) {
  // After Close there is no playbin, so a late message is ignored.
  if (!playbin_) return;
  switch (GST_MESSAGE_TYPE(m)) {
    case GST_MESSAGE_EOS:
      atEnd_ = true;
      Halt(mpStopped);
      break;
    case GST_MESSAGE_ERROR:
      // The text stays in failure_ so Mode answers mpNotReady and command failures can quote it;
      // Halt tells the listener only if the device was playing.
      failure_ = tavro::gst::ErrorText(m);
      gst_element_set_state(playbin_.get(), GST_STATE_PAUSED);
      Halt(mpStopped);
      break;
    default: break;
  }
}

void TPlaybinBackend::Halt(TMPModes mode) {
  const bool wasPlaying = mode_ == mpPlaying;
  mode_ = mode;
  // Only a change out of playing pauses the pipeline and reaches the listener.
  if (wasPlaying) {
    gst_element_set_state(playbin_.get(), GST_STATE_PAUSED);
    if (listener_) listener_(mode);
  }
}

TMediaStatus TPlaybinBackend::SetStateAndWait(GstState state) {
  // Waits up to kCommandTimeout for the change to finish; a change still pending at the timeout is
  // not a failure and counts as done.
  if (gst_element_set_state(playbin_.get(), state) == GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(playbin_.get(), nullptr, nullptr,
                            std::chrono::duration_cast<std::chrono::nanoseconds>(kCommandTimeout).count()) ==
          GST_STATE_CHANGE_FAILURE) {
    // The bus is drained before the text is built, so failure_ can carry the error the bus was
    // holding.
    bus_->Drain();
    return TMediaStatus::Fail(meDevice, "The media device failed on " + subject_ +
                                            (failure_.empty() ? std::string() : ": " + failure_));
  }
  return {};
}

TMediaStatus TPlaybinBackend::SeekTo(std::int64_t ns) {
  // FLUSH drops queued data so the jump happens at once; ACCURATE lands on the exact time, not the
  // nearest key frame. A negative target is sought as 0.
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (!gst_element_seek_simple(playbin_.get(), GST_FORMAT_TIME, flags, ns < 0 ? 0 : ns))
    return TMediaStatus::Fail(meDevice, "The media device cannot move in " + subject_);
  // Waits up to kCommandTimeout for the flushing seek to preroll before returning.
  gst_element_get_state(playbin_.get(), nullptr, nullptr,
                        std::chrono::duration_cast<std::chrono::nanoseconds>(kCommandTimeout).count());
  return {};
}

TMediaStatus TPlaybinBackend::Play() {
  // At the end of the file Play first seeks back to 0 and stays at the end if that fails.
  if (atEnd_) {
    if (TMediaStatus s = SeekTo(0); !s.Ok()) return s;
    atEnd_ = false;
  }
  // Play forgets an earlier error, so Mode reports the device's mode again.
  failure_.clear();
  // The change to PLAYING is not waited for; the mode is set as soon as it is accepted.
  if (gst_element_set_state(playbin_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    return TMediaStatus::Fail(meDevice, "The media device cannot play " + subject_);
  mode_ = mpPlaying;
  return {};
}

TMediaStatus TPlaybinBackend::Pause() {
  // Both Pause and Stop only pause the pipeline, so the position is kept.
  TMediaStatus s = SetStateAndWait(GST_STATE_PAUSED);
  mode_ = mpPaused;
  return s;
}

TMediaStatus TPlaybinBackend::Stop() {
  TMediaStatus s = SetStateAndWait(GST_STATE_PAUSED);
  mode_ = mpStopped;
  return s;
}

TMediaStatus TPlaybinBackend::Next() {
  // A file has no tracks: Next goes to its end.
  if (mode_ == mpPlaying) mode_ = mpStopped;
  // Nothing is sought: the pipeline is only paused, and atEnd_ makes Position report the length
  // and the next Play start again from 0.
  if (TMediaStatus s = SetStateAndWait(GST_STATE_PAUSED); !s.Ok()) return s;
  atEnd_ = true;
  return {};
}

TMediaStatus TPlaybinBackend::Previous() {
  TMediaStatus s = SeekTo(0);
  if (s.Ok()) atEnd_ = false;
  return s;
}

std::int64_t TPlaybinBackend::FrameDurationNs() {
  // 25 frames a second, 40 ms a frame.
  std::int64_t frame = GST_SECOND / 25;  // when the stream does not say
  GstPad* pad = videoSink_ != nullptr ? gst_element_get_static_pad(videoSink_, "sink") : nullptr;
  if (pad == nullptr) return frame;
  if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
    gint num = 0, den = 0;
    // 30000/1001 gives GST_SECOND × 1001 / 30000, rounded down to 33,366,666 ns.
    if (gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &num, &den) && num > 0 && den > 0)
      frame = gst_util_uint64_scale_int(GST_SECOND, den, num);
    gst_caps_unref(caps);
  }
  gst_object_unref(pad);
  return frame;
}

TMediaStatus TPlaybinBackend::Step(std::int32_t frames) {
  if (!hasVideo_) return TMediaStatus::Fail(meUnsupportedCommand, "The media device of " + subject_ + " has no frames to step");
  if (mode_ == mpPlaying) {
    if (TMediaStatus s = SetStateAndWait(GST_STATE_PAUSED); !s.Ok()) return s;
    mode_ = mpPaused;
  }
  // Zero frames, or a forward step already at the end, does nothing beyond the pause above.
  if (frames == 0 || (frames > 0 && atEnd_)) return {};
  if (frames < 0) {
    // Back: an accurate seek the frames' time earlier.
    gint64 now = 0;
    gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &now);
    atEnd_ = false;
    // Three frames back at 25 fps from 1 s seeks to 1,000,000,000 − 3 × 40,000,000 = 880,000,000
    // ns; SeekTo treats a target below 0 as 0.
    return SeekTo(now + static_cast<std::int64_t>(frames) * FrameDurationNs());
  }
  // Older messages are drained first, so one already on the bus is not read as this step's answer.
  bus_->Drain();
  // The event counts frames as buffers at rate 1.0, flushes, and is not intermediate.
  if (!gst_element_send_event(playbin_.get(),
                              gst_event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(frames), 1.0, TRUE, FALSE)))
    return TMediaStatus::Fail(meDevice, "The media device cannot step in " + subject_);
  // The step is done when the video sink says so (an audio sink may answer
  // too); the end of the file ends it, and an error on the way is its answer.
  const auto deadline = std::chrono::steady_clock::now() + kCommandTimeout;
  for (;;) {
    // Each wait gets only the time left before one shared deadline, so STEP_DONE messages from
    // other sinks cannot stretch the bound past kCommandTimeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    TMessagePtr m = bus_->WaitFor(
        static_cast<GstMessageType>(GST_MESSAGE_STEP_DONE | GST_MESSAGE_EOS | GST_MESSAGE_ERROR), left);
    if (!m) return TMediaStatus::Fail(meDevice, "The media device did not step in " + subject_ + " in time");
    if (GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_ERROR) {
      failure_ = tavro::gst::ErrorText(m.get());
      return TMediaStatus::Fail(meDevice, "The media device failed on " + subject_ + ": " + failure_);
    }
    if (GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS) {
      atEnd_ = true;
      return {};
    }
    // A STEP_DONE from the video sink, or from any element inside it such as the bin autovideosink
    // builds, ends the step; any other is skipped and the loop waits again.
    if (videoSink_ != nullptr &&
        (GST_MESSAGE_SRC(m.get()) == GST_OBJECT(videoSink_) ||
         gst_object_has_as_ancestor(GST_MESSAGE_SRC(m.get()), GST_OBJECT(videoSink_))))
      return {};
  }
}

TMediaStatus TPlaybinBackend::Eject() {
  return TMediaStatus::Fail(meUnsupportedCommand, "The media device of " + subject_ + " has nothing to eject");
}

TMediaAnswer TPlaybinBackend::Length() { return {meNone, lengthMs_}; }

TMediaAnswer TPlaybinBackend::Position() {
  // At the end the full length is reported, whatever the pipeline's position.
  if (atEnd_) return {meNone, lengthMs_};
  gint64 now = 0;
  // A failed position query reports 0.
  if (!gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &now)) return {meNone, 0};
  std::uint32_t ms = NsToMs(now);
  // Capped at the length, unless the length is unknown (0).
  return {meNone, lengthMs_ > 0 && ms > lengthMs_ ? lengthMs_ : ms};
}

TMediaAnswer TPlaybinBackend::Tracks() { return {meNone, 1}; }

TMediaAnswer TPlaybinBackend::Mode() {
  // Until Play clears failure_, an error makes Mode fail with meDevice and report mpNotReady.
  if (!failure_.empty()) return {meDevice, mpNotReady};
  return {meNone, mode_};
}

void TPlaybinBackend::SetModeListener(std::function<void(TMPModes)> listener) { listener_ = std::move(listener); }
