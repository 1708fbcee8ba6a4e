/*
 * Plays a MIDI file with FluidSynth. Open reads the whole file and checks it with ReadMidiFile,
 * then builds the settings, synthesizer, file player and audio driver in that order and starts a
 * 50 ms poll timer. Commands drive FluidSynth's player, while mode_, atEnd_ and the held tick are
 * kept here. Poll notices the end of the song and tells the mode listener through Halt. Positions
 * come from the file's own tempo map, with the tick clamped to the file's end tick, and Close,
 * also run by the destructor, tears down in reverse order.
 */
#include "player/backends/MidiBackend.h"


#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "player/MediaPath.h"
#include "player/backends/FluidSynthLibrary.h"

namespace {

// 16u << 20 is 16 MiB; ReadWholeFile stops reading once it holds more than this.
constexpr std::uintmax_t kLargestMidiFile = 16u << 20;  // far above any real song; refuses huge files

// FluidSynth's messages: errors are kept (the last one goes into an open's
// error text), the chatter is dropped. FluidSynth may log from its audio
// thread, so the text is guarded.
std::mutex gLogMutex;
// Holds only the latest FluidSynth error; TakeFluidError empties it, so each step of an open sees
// only the errors logged after the previous take.
std::string gLastFluidError;

void KeepFluidError(int, const char* message, void*) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  gLastFluidError = message != nullptr ? message : "";
}

// call_once sets the handlers once per process, however many back ends open, because FluidSynth's
// log functions are set per level for the whole library and not per synthesizer.
void QuietFluidLog(const tavro::TFluidSynth& fluid) {
  static std::once_flag once;
  std::call_once(once, [&fluid] {
    fluid.SetLogFunction(FLUID_ERR, KeepFluidError, nullptr);
    fluid.SetLogFunction(FLUID_WARN, nullptr, nullptr);
    fluid.SetLogFunction(FLUID_INFO, nullptr, nullptr);
    fluid.SetLogFunction(FLUID_DBG, nullptr, nullptr);
  });
}

// Swaps the text out under the lock, so the next call returns an empty string until FluidSynth
// logs another error.
std::string TakeFluidError() {
  std::lock_guard<std::mutex> lock(gLogMutex);
  std::string e;
  e.swap(gLastFluidError);
  return e;
}

// WithDetail("The MIDI synthesizer cannot start", "") gives the text unchanged; with detail "x" it
// gives "The MIDI synthesizer cannot start: x".
std::string WithDetail(std::string text, const std::string& detail) {
  if (!detail.empty()) text += ": " + detail;
  return text;
}

// The whole file, or an error text (empty bytes and a reason). Only a
// regular file is opened (MediaPathProblem): a FIFO would block the opener.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::string* why) {
  // A non-empty reason from MediaPathProblem refuses the path before fopen is ever tried.
  if (std::string problem = MediaPathProblem(path); !problem.empty()) {
    *why = std::move(problem);
    return {};
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *why = std::strerror(errno);
    return {};
  }
  std::vector<std::uint8_t> bytes;
  // Each fread appends what it got into the vector; a read shorter than the 64 KiB chunk ends the
  // loop.
  std::uint8_t chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
    bytes.insert(bytes.end(), chunk, chunk + n);
    // The check follows the append, so reading overshoots the limit by at most one chunk; why is
    // set to exactly "too large", which Open compares against.
    if (bytes.size() > kLargestMidiFile) {
      *why = "too large";
      break;
    }
    // A short read is either the end of the file or an error, and ferror tells them apart; an
    // errno of 0 becomes EIO, so an error never leaves why empty.
    if (n < sizeof chunk) {
      if (std::ferror(f) != 0) *why = std::strerror(errno != 0 ? errno : EIO);
      break;
    }
  }
  std::fclose(f);
  // After an error or "too large" the partial bytes still come back; callers go by why, not by the
  // size.
  return bytes;
}

}  // namespace

TMidiBackend::TMidiBackend(std::string audioDriver) : audioDriver_(std::move(audioDriver)) {}

TMidiBackend::~TMidiBackend() { Close(); }

TMediaStatus TMidiBackend::Open(const TMediaOpenRequest& request) {
  // Set first, so every failure text below names the file.
  subject_ = request.FileName;
  if (request.FileName.empty()) return TMediaStatus::Fail(meNoName, "No file was named to open");

  std::string why;
  std::vector<std::uint8_t> bytes = ReadWholeFile(request.FileName, &why);
  // Matched by its exact text: an oversized file counts as a file no device plays, not as an
  // unreadable one.
  if (why == "too large")
    return TMediaStatus::Fail(meUnsupportedFile, "No media device plays the file " + subject_ +
                                                     ": too large to be a MIDI file");
  if (!why.empty()) return TMediaStatus::Fail(meFileUnreadable, "The file " + subject_ + " cannot be read: " + why);
  tavro::TMidiReadResult read = tavro::ReadMidiFile(bytes);
  if (!read.Ok)
    return TMediaStatus::Fail(meUnsupportedFile, "No media device plays the file " + subject_ +
                                                     ": not a MIDI file, " + read.Error);
  file_ = std::move(read.File);

  std::string missing;
  // The first Open loads the library and later ones get the same table; on failure missing holds
  // the loader's reason.
  fluid_ = tavro::FluidSynth(&missing);
  if (fluid_ == nullptr) return TMediaStatus::Fail(meDevice, WithDetail("The MIDI synthesizer cannot start", missing));
  QuietFluidLog(*fluid_);
  // Discards errors logged before this open, so the details taken below belong to it.
  TakeFluidError();
  settings_ = fluid_->NewSettings();
  if (settings_ == nullptr) return TMediaStatus::Fail(meDevice, "The MIDI synthesizer cannot start");
  fluid_->SettingsSetStr(settings_, "audio.driver", audioDriver_.c_str());
  char* font = nullptr;
  // The sound font comes from FluidSynth's default setting; an unset or empty value fails the
  // open, and the duplicated string is released with FluidSynth's own free on either path.
  if (fluid_->SettingsDupStr(settings_, "synth.default-soundfont", &font) != FLUID_OK || font == nullptr ||
      *font == '\0') {
    fluid_->Free(font);
    Close();
    return TMediaStatus::Fail(meDevice, "No General MIDI sound font is installed for the MIDI synthesizer");
  }
  // Copied before the free, because SynthSfLoad and the error text still need the path.
  const std::string fontPath = font;
  fluid_->Free(font);

  synth_ = fluid_->NewSynth(settings_);
  // Either failure reports the error FluidSynth logged for this step, taken before Close runs.
  if (synth_ == nullptr || fluid_->SynthSfLoad(synth_, fontPath.c_str(), 1) == FLUID_FAILED) {
    const std::string detail = TakeFluidError();
    Close();
    return TMediaStatus::Fail(meDevice, WithDetail("The General MIDI sound font " + fontPath + " cannot be loaded", detail));
  }
  player_ = fluid_->NewPlayer(synth_);
  // The player gets the bytes our reader kept (file_.Smf), so FluidSynth never opens the path; a
  // refusal here means FluidSynth cannot play the file.
  if (player_ == nullptr || fluid_->PlayerAddMem(player_, file_.Smf.data(), file_.Smf.size()) != FLUID_OK) {
    const std::string detail = TakeFluidError();
    Close();
    return TMediaStatus::Fail(meUnsupportedFile, WithDetail("No media device plays the file " + subject_, detail));
  }
  // The audio driver is made last, from the settings whose audio.driver was set above, once synth
  // and player exist.
  driver_ = fluid_->NewAudioDriver(settings_, synth_);
  if (driver_ == nullptr) {
    const std::string detail = TakeFluidError();
    Close();
    return TMediaStatus::Fail(meDevice, WithDetail("The MIDI synthesizer cannot reach the sound server", detail));
  }

  // Poll runs every 50 ms only while the device is open, because the timer is destroyed in Close.
  poll_ = std::make_unique<QTimer>();
  QObject::connect(poll_.get(), &QTimer::timeout, [this] { Poll(); });
  poll_->start(50);
  mode_ = mpStopped;
  atEnd_ = false;
  // A fresh open starts at tick 0 with no held position.
  heldTick_.reset();
  return {};
}

void TMidiBackend::Close() {
  // Destroying the timer first keeps Poll from running on objects being deleted.
  poll_.reset();
  // The audio driver goes first: FluidSynth forbids deleting a player while
  // its synthesizer renders.
  if (driver_ != nullptr) fluid_->DeleteAudioDriver(driver_);
  // Player before synth, then synth before settings: each was made from the one deleted after it.
  if (player_ != nullptr) fluid_->DeletePlayer(player_);
  if (synth_ != nullptr) fluid_->DeleteSynth(synth_);
  if (settings_ != nullptr) fluid_->DeleteSettings(settings_);
  // The nulled handles make a second Close, or the destructor's, delete nothing.
  driver_ = nullptr;
  player_ = nullptr;
  synth_ = nullptr;
  settings_ = nullptr;
  mode_ = mpStopped;
}

TMediaCapabilities TMidiBackend::Capabilities() const {
  TMediaCapabilities caps;
  caps.CanPlay = true;
  return caps;
}

// While heldTick_ is set, the held value is returned instead of FluidSynth's stale tick. The hold
// ends once playing, when staleTick_ is 0 or FluidSynth's tick drops below it. Example: paused at
// tick 9600, Previous holds 0 and records staleTick_ 9600; after Play FluidSynth still reports
// 9600, so 0 is returned, and when it reports 12 the hold ends and 12 is returned.
std::uint64_t TMidiBackend::CurrentTick() {
  const int now = fluid_->PlayerGetCurrentTick(player_);
  if (heldTick_) {
    // Caught up when FluidSynth has played since the rewind.
    if (mode_ == mpPlaying && (staleTick_ == 0 || (now >= 0 && static_cast<std::uint64_t>(now) < staleTick_)))
      heldTick_.reset();
    else
      return *heldTick_;
  }
  // A negative tick from FluidSynth reads as 0.
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

void TMidiBackend::Poll() {
  if (mode_ != mpPlaying || player_ == nullptr) return;
  // The song has ended when its last event is behind us (FluidSynth itself
  // goes on a little while the last notes ring out).
  if (fluid_->PlayerGetStatus(player_) == FLUID_PLAYER_DONE || CurrentTick() >= file_.EndTick) {
    // atEnd_ makes Position report the full length and the next Play rewind to the start.
    atEnd_ = true;
    Halt(mpStopped);
  }
}

// The listener hears only of a change out of mpPlaying, so a repeated Halt stays silent.
void TMidiBackend::Halt(TMPModes mode) {
  const bool wasPlaying = mode_ == mpPlaying;
  mode_ = mode;
  if (wasPlaying && listener_) listener_(mode);
}

TMediaStatus TMidiBackend::Play() {
  if (mode_ == mpPlaying) return {};
  // At the end the player is stopped and sought to tick 0, and 0 is held as the position until
  // FluidSynth has actually moved.
  if (atEnd_) {
    fluid_->PlayerStop(player_);
    fluid_->PlayerSeek(player_, 0);
    heldTick_ = 0;
    atEnd_ = false;
  }
  // Records the tick FluidSynth reports now, still the old one, so CurrentTick can tell when it
  // changes.
  if (heldTick_) {
    const int now = fluid_->PlayerGetCurrentTick(player_);
    staleTick_ = now < 0 ? 0 : static_cast<std::uint64_t>(now);
  }
  if (fluid_->PlayerPlay(player_) != FLUID_OK)
    return TMediaStatus::Fail(meDevice, WithDetail("The MIDI synthesizer cannot play " + subject_, TakeFluidError()));
  // The mode changes only once FluidSynth accepts, so a failed Play leaves the earlier mode in
  // place.
  mode_ = mpPlaying;
  return {};
}

TMediaStatus TMidiBackend::Pause() {
  if (mode_ == mpPlaying) {
    // FluidSynth holds its tick while stopped and resumes from it.
    fluid_->PlayerStop(player_);
    // Stopping the player leaves sounding notes on; channel -1 turns the notes off on every
    // channel.
    fluid_->SynthAllNotesOff(synth_, -1);
  }
  // Pausing while stopped or paused only changes the reported mode and never touches FluidSynth.
  mode_ = mpPaused;
  return {};
}

TMediaStatus TMidiBackend::Stop() {
  // Stop keeps the tick, just as Pause does; only the reported mode differs.
  TMediaStatus s = Pause();
  mode_ = mpStopped;
  return s;
}

TMediaStatus TMidiBackend::Next() {
  // A MIDI file has no tracks to skip to: Next goes to its end.
  Stop();
  // Nothing is sought: atEnd_ makes Position report the length and the next Play start again from
  // tick 0.
  atEnd_ = true;
  heldTick_.reset();
  return {};
}

TMediaStatus TMidiBackend::Previous() {
  // While playing, a seek to 0 is enough. If FluidSynth refuses it, the device is stopped and goes
  // the not-playing way, which resumes playing at the end.
  const bool wasPlaying = mode_ == mpPlaying;
  if (wasPlaying) {
    // Seeking while playing is done by FluidSynth at its next callback.
    if (fluid_->PlayerSeek(player_, 0) != FLUID_OK) {
      Stop();
    } else {
      atEnd_ = false;
      return {};
    }
  }
  fluid_->PlayerStop(player_);
  fluid_->PlayerSeek(player_, 0);
  const int now = fluid_->PlayerGetCurrentTick(player_);
  // The same hold as in Play at the end, because FluidSynth keeps reporting the old tick until it
  // plays again.
  staleTick_ = now < 0 ? 0 : static_cast<std::uint64_t>(now);
  heldTick_ = 0;
  atEnd_ = false;
  // The Stop above left mode_ stopped, so Play starts the player again rather than returning at
  // once.
  return wasPlaying ? Play() : TMediaStatus{};
}

TMediaStatus TMidiBackend::Step(std::int32_t) {
  return TMediaStatus::Fail(meUnsupportedCommand, "A MIDI file has no frames to step");
}

TMediaStatus TMidiBackend::Eject() {
  return TMediaStatus::Fail(meUnsupportedCommand, "The MIDI synthesizer has nothing to eject");
}

TMediaAnswer TMidiBackend::Length() { return {meNone, file_.LengthMs()}; }

TMediaAnswer TMidiBackend::Position() {
  // At the end this is the full length; before Open succeeds or after Close there is no player,
  // and the answer is 0.
  if (atEnd_ || player_ == nullptr) return {meNone, atEnd_ ? file_.LengthMs() : 0};
  std::uint64_t tick = CurrentTick();
  // FluidSynth's tick runs on past the last event while notes ring out, so the clamp stops the
  // position at the song's end.
  if (tick > file_.EndTick) tick = file_.EndTick;
  return {meNone, file_.Tempo.MillisecondsAt(tick)};
}

TMediaAnswer TMidiBackend::Tracks() { return {meNone, 1}; }

TMediaAnswer TMidiBackend::Mode() { return {meNone, mode_}; }

void TMidiBackend::SetModeListener(std::function<void(TMPModes)> listener) { listener_ = std::move(listener); }
