/*
 * Plays an audio CD, from a drive or a disc image. libcdio reads the table of contents, and a
 * GStreamer pipeline (cdiocddasrc, audioconvert, audioresample, autoaudiosink) plays one track at
 * a time. Open fills tracks_, builds the pipeline and prerolls it paused on the first audio track.
 * Play, Pause, Stop, Next and Previous change the pipeline's state and mode_. Bus messages move on
 * to the next track or stop, telling the listener. discOut_ and failure_ are shared by every
 * query: after an eject, or when a disc opened but cannot be played, Mode, Position, Length and
 * Tracks answer from them rather than from the pipeline.
 */
#include "player/backends/CdBackend.h"

#include <cdio/logging.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "player/MediaPath.h"
#include "player/Tmsf.h"

using namespace std::chrono_literals;
using tavro::gst::TMessagePtr;

namespace {

constexpr auto kPrerollTimeout = 15s;  // a real drive may have to spin up
// How long SelectTrack and Pause wait for the pipeline to settle in its new state.
constexpr auto kCommandTimeout = 10s;

// libcdio's own errors go to stderr; what it cannot open or read is said
// by the open's status instead. Its default handler ends the process on an
// error (a read that fails, such as a disc image whose BIN is a folder); the
// program goes on instead, with the failure the call returns.
void CdioLog(cdio_log_level_t level, const char message[]) {
  // Messages below error level are dropped.
  if (level >= CDIO_LOG_ERROR) std::fprintf(stderr, "libcdio: %s\n", message);
}

void QuietCdioLog() {
  // The initializer of a function-local static runs once, so the handler is set before the first
  // cdio_open and never again.
  static const bool once = [] {
    cdio_loglevel_default = CDIO_LOG_ERROR;
    cdio_log_set_handler(CdioLog);
    return true;
  }();
  (void)once;
}

// An unknown or negative position counts as the start. For example, 2 s = 2000000000 ns gives
// 2000000000 * 75 / GST_SECOND = 150 frames.
std::uint64_t NsToFrames(std::int64_t ns) {
  if (ns <= 0) return 0;
  return static_cast<std::uint64_t>(ns) * kCdFramesPerSecond / GST_SECOND;
}

}  // namespace

// An empty device lets Open choose the system's default drive.
TCdBackend::TCdBackend(std::string device) : device_(std::move(device)) {}

TCdBackend::~TCdBackend() { Close(); }

// Open reports success even for a drive without a disc or a disc that cannot be played; those
// cases set discOut_ or failure_, which the mode query then reports.
TMediaStatus TCdBackend::Open(const TMediaOpenRequest&) {
  std::string why;
  if (!tavro::gst::Init(&why)) return TMediaStatus::Fail(meDevice, "GStreamer cannot start: " + why);
  QuietCdioLog();

  opened_ = device_;
  if (opened_.empty()) {
    // The string returned here is owned by this code and freed with std::free just below.
    char* found = cdio_get_default_device(nullptr);
    if (found == nullptr) return TMediaStatus::Fail(meNoDrive, "There is no CD drive");
    opened_ = found;
    std::free(found);
  }
  std::error_code ec;
  // The error_code overload keeps a failing check from throwing.
  if (!std::filesystem::exists(opened_, ec)) return TMediaStatus::Fail(meNoDrive, "There is no CD drive " + opened_);
  // A drive is a block device, an image a regular file; anything else (a
  // FIFO would block the opener for good) is never opened.
  if (std::string problem = MediaPathProblem(opened_); !problem.empty())
    return TMediaStatus::Fail(meNoDrive, opened_ + " is not a CD drive or disc image: " + problem);
  cdio_ = cdio_open(opened_.c_str(), DRIVER_UNKNOWN);
  if (cdio_ == nullptr) return TMediaStatus::Fail(meNoDrive, opened_ + " is not a CD drive or disc image");
  const driver_id_t driver = cdio_get_driver_id(cdio_);
  // Image drivers are remembered because an image cannot be ejected through a drive door (see
  // Eject).
  image_ = driver == DRIVER_BINCUE || driver == DRIVER_NRG || driver == DRIVER_CDRDAO;
  // Clears what a previous open left, so a reopen starts from an empty track list and no failure.
  tracks_.clear();
  discFrames_ = 0;
  current_ = 0;
  atEnd_ = false;
  failure_.clear();

  const track_t first = cdio_get_first_track_num(cdio_);
  const track_t count = cdio_get_num_tracks(cdio_);
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
    // A drive without a disc opens: the position then says there is none.
    discOut_ = true;
    mode_ = mpOpen;
    return {};
  }
  discOut_ = false;
  mode_ = mpStopped;
  const lsn_t leadout = cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK);
  const lsn_t start = cdio_get_track_lsn(cdio_, first);
  // Counts in unsigned so first + count cannot wrap in track_t. With first 1 and count 3, tracks 1
  // and 2 end where the next track starts and track 3 ends at the lead-out.
  for (unsigned t = first; t < unsigned{first} + count; ++t) {
    const lsn_t from = cdio_get_track_lsn(cdio_, static_cast<track_t>(t));
    const lsn_t to = t + 1 < unsigned{first} + count ? cdio_get_track_lsn(cdio_, static_cast<track_t>(t + 1)) : leadout;
    TTrack track;
    track.Number = static_cast<std::uint8_t>(t);
    track.Audio = cdio_get_track_format(cdio_, static_cast<track_t>(t)) == TRACK_FORMAT_AUDIO;
    // An LSN difference is a count of sectors, each 1/75 s, so it is the track's length in CD
    // frames; invalid or non-increasing addresses give 0.
    track.Frames = from != CDIO_INVALID_LSN && to != CDIO_INVALID_LSN && to > from ? static_cast<std::uint64_t>(to - from) : 0;
    tracks_.push_back(track);
  }
  discFrames_ = leadout != CDIO_INVALID_LSN && start != CDIO_INVALID_LSN && leadout > start
                    ? static_cast<std::uint64_t>(leadout - start) : 0;
  // Track numbers start at 1, so 0 means the disc has no audio track at all.
  const std::uint8_t firstAudio = AudioTrackFrom(0, +1);
  if (firstAudio == 0) {
    // The drive and its disc opened, but there is nothing to play: the mode
    // query reports the failure.
    failure_ = "The disc in " + opened_ + " has no audio tracks";
    mode_ = mpNotReady;
    return {};
  }

  // The pipeline, element by element: the device and track are properties.
  pipeline_.reset(gst_pipeline_new("tavro-cd"));
  // Sinks the new pipeline's floating reference, so pipeline_ holds a plain one.
  gst_object_ref_sink(pipeline_.get());
  source_ = gst_element_factory_make("cdiocddasrc", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
  if (source_ == nullptr || convert == nullptr || resample == nullptr || sink == nullptr) {
    // Elements not yet in a bin are floating: sinking and then unreffing frees each one that was
    // made.
    for (GstElement* e : {source_, convert, resample, sink})
      if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
    // Cleared before Close so nothing points at an element just freed.
    source_ = nullptr;
    Close();
    return TMediaStatus::Fail(meDevice, "GStreamer's CD audio source (cdiocddasrc) is not installed");
  }
  gst_bin_add_many(GST_BIN(pipeline_.get()), source_, convert, resample, sink, nullptr);
  gst_element_link_many(source_, convert, resample, sink, nullptr);
  g_object_set(source_, "device", opened_.c_str(), "track", static_cast<guint>(firstAudio), nullptr);

  // The watch is started only after the preroll wait, so WaitFor sees the async-done or error
  // message before OnMessage can.
  bus_ = std::make_unique<tavro::gst::TBusWatch>(pipeline_.get(), [this](GstMessage* m) { OnMessage(m); });
  // Prerolling to paused reads the first audio, so a disc that cannot be read fails here rather
  // than at Play.
  gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  TMessagePtr answer = bus_->WaitFor(static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR),
                                     kPrerollTimeout, GST_OBJECT(pipeline_.get()));
  // Set even when the preroll fails, so Position names the track that was tried.
  current_ = firstAudio;
  if (!answer || GST_MESSAGE_TYPE(answer.get()) == GST_MESSAGE_ERROR) {
    // The disc's table of contents was read, its audio cannot be: the drive
    // is open and the mode query reports the failure.
    const std::string detail = answer ? tavro::gst::ErrorText(answer.get()) : "no answer in time";
    // Only the pipeline goes; the disc handle stays, so Tracks and Length still answer.
    ReleasePipeline();
    failure_ = "The disc in " + opened_ + " cannot be read: " + detail;
    mode_ = mpNotReady;
    return {};
  }
  bus_->Start();
  return {};
}

void TCdBackend::ReleasePipeline() {
  // The bus watch goes first, before the pipeline it watches.
  bus_.reset();
  if (pipeline_) {
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    pipeline_.reset();
  }
  source_ = nullptr;
}

void TCdBackend::ReleaseDisc() {
  if (cdio_ != nullptr) {
    cdio_destroy(cdio_);
    cdio_ = nullptr;
  }
}

// discOut_ is left as it was; the next Open sets it again.
void TCdBackend::Close() {
  ReleasePipeline();
  ReleaseDisc();
  tracks_.clear();
  mode_ = mpStopped;
}

// The same for every disc: Step and Record are never offered.
TMediaCapabilities TCdBackend::Capabilities() const {
  TMediaCapabilities caps;
  caps.CanPlay = true;
  caps.CanEject = true;
  caps.HasTracks = true;
  return caps;
}

// tracks_ is in ascending track order. With track 1 data and tracks 2 and 3 audio, (0, +1) gives 2
// and (2, -1) gives 0, because track 1 is not audio.
std::uint8_t TCdBackend::AudioTrackFrom(std::uint8_t from, int direction) const {
  if (direction > 0) {
    for (const TTrack& t : tracks_)
      if (t.Audio && t.Number > from) return t.Number;
  } else {
    for (auto it = tracks_.rbegin(); it != tracks_.rend(); ++it)
      if (it->Audio && it->Number < from) return it->Number;
  }
  return 0;
}

TMediaStatus TCdBackend::NoDisc() const {
  return TMediaStatus::Fail(meNoDisc, "There is no disc in the CD drive " + opened_);
}

// The failure_ text recorded at open or in play is reported when there is one.
TMediaStatus TCdBackend::NotPlayable() const {
  if (discOut_) return NoDisc();
  return TMediaStatus::Fail(meDevice, failure_.empty() ? "The CD drive " + opened_ + " cannot play" : failure_);
}

void TCdBackend::OnMessage(GstMessage* m) {
  // Messages that arrive after the pipeline has been released are ignored.
  if (!pipeline_) return;
  switch (GST_MESSAGE_TYPE(m)) {
    case GST_MESSAGE_EOS: {
      // The track has ended: on to the next audio track, as a CD player does.
      const std::uint8_t next = AudioTrackFrom(current_, +1);
      // Moves on only while playing; when paused or stopped, or on the last audio track, or if the
      // move fails, the disc is at its end.
      if (mode_ == mpPlaying && next != 0 && SelectTrack(next).Ok()) break;
      atEnd_ = true;
      const bool wasPlaying = mode_ == mpPlaying;
      mode_ = mpStopped;
      // Back to paused rather than stopped, so position queries still work and Play can start
      // again.
      gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
      // The listener hears only of a stop that ended playing, not of commands it gave itself.
      if (wasPlaying && listener_) listener_(mpStopped);
      break;
    }
    case GST_MESSAGE_ERROR: {
      failure_ = tavro::gst::ErrorText(m);
      const bool wasPlaying = mode_ == mpPlaying;
      mode_ = mpStopped;
      gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
      if (wasPlaying && listener_) listener_(mpStopped);
      break;
    }
    default: break;
  }
}

TMediaStatus TCdBackend::SelectTrack(std::uint8_t track) {
  const bool playing = mode_ == mpPlaying;
  // Dropping to ready lets the source take the new track number, then the pipeline returns to
  // playing or paused as it was.
  gst_element_set_state(pipeline_.get(), GST_STATE_READY);
  g_object_set(source_, "track", static_cast<guint>(track), nullptr);
  current_ = track;
  atEnd_ = false;
  failure_.clear();
  // Either a failed state change or no settled state within kCommandTimeout counts as failure.
  if (gst_element_set_state(pipeline_.get(), playing ? GST_STATE_PLAYING : GST_STATE_PAUSED) ==
          GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(pipeline_.get(), nullptr, nullptr,
                            std::chrono::duration_cast<std::chrono::nanoseconds>(kCommandTimeout).count()) ==
          GST_STATE_CHANGE_FAILURE) {
    mode_ = mpStopped;
    return TMediaStatus::Fail(meDevice, "The CD drive " + opened_ + " cannot move to track " + std::to_string(track));
  }
  return {};
}

std::uint64_t TCdBackend::FramesIntoTrack() {
  gint64 ns = 0;
  if (!gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &ns)) return 0;
  std::uint64_t frames = NsToFrames(ns);
  for (const TTrack& t : tracks_)
    if (t.Number == current_ && t.Frames > 0 && frames > t.Frames) frames = t.Frames;
  return frames;
}

TMediaStatus TCdBackend::Play() {
  if (!pipeline_) return NotPlayable();
  // After the disc has ended, Play starts again from the first audio track.
  if (atEnd_) {
    if (TMediaStatus s = SelectTrack(AudioTrackFrom(0, +1)); !s.Ok()) return s;
  }
  failure_.clear();
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    return TMediaStatus::Fail(meDevice, "The CD drive " + opened_ + " cannot play");
  mode_ = mpPlaying;
  return {};
}

TMediaStatus TCdBackend::Pause() {
  if (!pipeline_) return NotPlayable();
  gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  gst_element_get_state(pipeline_.get(), nullptr, nullptr,
                        std::chrono::duration_cast<std::chrono::nanoseconds>(kCommandTimeout).count());
  mode_ = mpPaused;
  return {};
}

TMediaStatus TCdBackend::Stop() {
  if (!pipeline_) return NotPlayable();
  // Stop is a pause with a different mode; the position is kept, not rewound.
  TMediaStatus s = Pause();
  mode_ = mpStopped;
  return s;
}

TMediaStatus TCdBackend::Next() {
  if (!pipeline_) return NotPlayable();
  const std::uint8_t next = AudioTrackFrom(current_, +1);
  if (next == 0) return {};  // on the last track: stays
  return SelectTrack(next);
}

TMediaStatus TCdBackend::Previous() {
  if (!pipeline_) return NotPlayable();
  // After the end, Previous goes back to the start of the last track played.
  if (atEnd_) return SelectTrack(current_);
  // Within the first second of a track: the track before; later: this
  // track's start.
  const std::uint8_t before = AudioTrackFrom(current_, -1);
  // For example, 40 frames into track 3, with audio track 2 before it, gives track 2; 200 frames
  // in restarts track 3.
  if (FramesIntoTrack() < kCdFramesPerSecond && before != 0) return SelectTrack(before);
  return SelectTrack(current_);
}

TMediaStatus TCdBackend::Step(std::int32_t) {
  return TMediaStatus::Fail(meUnsupportedCommand, "A CD has no frames to step");
}

TMediaStatus TCdBackend::Eject() {
  if (discOut_) return {};
  // The pipeline lets go of the drive before the door opens.
  if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  const bool wasPlaying = mode_ == mpPlaying;
  if (image_) {
    ReleaseDisc();  // an image has no door: the disc just goes
  } else if (cdio_eject_media(&cdio_) != DRIVER_OP_SUCCESS) {
    // A failed eject puts the pipeline back in the state it was in.
    if (pipeline_) gst_element_set_state(pipeline_.get(), wasPlaying ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    return TMediaStatus::Fail(meDevice, "The CD drive " + opened_ + " cannot eject");
  }
  ReleasePipeline();
  // For an image the handle is already released here, so this second call does nothing.
  ReleaseDisc();
  discOut_ = true;
  failure_.clear();
  mode_ = mpOpen;
  return {};
}

TMediaAnswer TCdBackend::Length() {
  if (discOut_) return {meNoDisc, 0};
  // The whole disc's length: 150000 frames is 2000 s, giving 33 minutes in the low byte and 20
  // seconds in the next.
  return {meNone, MsfLength(discFrames_)};
}

TMediaAnswer TCdBackend::Position() {
  if (discOut_) return {meNoDisc, kNoDiscPosition};
  if (!pipeline_) return {meDevice, kNoDiscPosition};  // a disc that cannot be read
  // At the end, the position is held at the end of the last track played.
  if (atEnd_) {
    for (const TTrack& t : tracks_)
      if (t.Number == current_) return {meNone, TmsfAt(current_, t.Frames)};
  }
  return {meNone, TmsfAt(current_, FramesIntoTrack())};
}

TMediaAnswer TCdBackend::Tracks() {
  if (discOut_) return {meNoDisc, 0};
  return {meNone, static_cast<std::uint32_t>(tracks_.size())};
}

TMediaAnswer TCdBackend::Mode() {
  // A disc that is out is reported before any failure text.
  if (discOut_) return {meNone, mpOpen};
  if (!failure_.empty()) return {meDevice, mpNotReady};
  return {meNone, mode_};
}

void TCdBackend::SetModeListener(std::function<void(TMPModes)> listener) { listener_ = std::move(listener); }
