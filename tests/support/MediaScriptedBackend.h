#pragma once
// A scripted media back end and factory, for what no machine here can do on
// demand: a CD drive with no disc in it, a device whose mode query reports
// an error, a device with given capabilities. Every back end the factory
// makes answers from one shared script and writes its calls into it, so a
// test can read them after the player has closed the back end.
//
// With `runs` set, the back end plays as the real ones do (the contract in
// tests/player/MediaBackendContractTest.cpp): the position moves with the
// clock while playing, holds while paused or stopped, and at `length`
// playing ends and the mode listener hears mpStopped, from a timer on the
// user-interface thread; Play at the end starts again from the start.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/backends/MediaBackend.h"

namespace media_test {

struct MediaScript {
  // answers
  TMediaStatus createFailure;  // Code != 0: the factory makes nothing
  TMediaStatus openStatus;
  TMediaCapabilities caps{.CanPlay = true};
  std::uint32_t length = 1000;  // ms
  std::uint32_t position = 0;   // ms when `runs`, else any value the test needs
  bool runs = false;            // play with the clock (see above)
  std::uint32_t positionCode = meNone;
  std::uint32_t tracks = 1;
  std::uint32_t modeCode = meNone;  // the mode query's error code
  TMPModes mode = mpStopped;
  TMediaStatus commandStatus;  // what Play, Pause, ... answer
  // records
  std::vector<TMediaOpenRequest> requests;
  std::vector<std::string> calls;  // "Open", "Close", "Play", "Step 1", "Tracks", ...
  int alive = 0;                   // back ends not yet destroyed
  std::function<void(TMPModes)> listener;

  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call ? 1 : 0;
    return n;
  }
};

class ScriptedMediaBackend : public IMediaBackend {
 public:
  explicit ScriptedMediaBackend(std::shared_ptr<MediaScript> s) : s_(std::move(s)) { ++s_->alive; }
  ~ScriptedMediaBackend() override { --s_->alive; }
  TMediaStatus Open(const TMediaOpenRequest&) override { return Log("Open", s_->openStatus); }
  void Close() override {
    s_->calls.push_back("Close");
    Hold();
    clock_.reset();
  }
  TMediaCapabilities Capabilities() const override { return s_->caps; }
  TMediaStatus Play() override {
    if (s_->runs && s_->commandStatus.Ok() && s_->mode != mpPlaying) {
      if (s_->position >= s_->length) s_->position = 0;
      from_ = s_->position;
      since_.start();
      if (!clock_) {
        clock_ = std::make_unique<QTimer>();
        QObject::connect(clock_.get(), &QTimer::timeout, [this] { Tick(); });
      }
      clock_->start(20);
    }
    return Mode("Play", mpPlaying);
  }
  TMediaStatus Pause() override { return Hold("Pause", mpPaused); }
  TMediaStatus Stop() override { return Hold("Stop", mpStopped); }
  TMediaStatus Next() override { return Jump("Next", s_->length); }
  TMediaStatus Previous() override { return Jump("Previous", 0); }
  TMediaStatus Step(std::int32_t frames) override { return Log("Step " + std::to_string(frames), s_->commandStatus); }
  TMediaStatus Eject() override { return Log("Eject", s_->commandStatus); }
  TMediaAnswer Length() override { return Answer("Length", meNone, s_->length); }
  TMediaAnswer Position() override {
    if (s_->runs) Advance();
    return Answer("Position", s_->positionCode, s_->position);
  }
  TMediaAnswer Tracks() override { return Answer("Tracks", meNone, s_->tracks); }
  TMediaAnswer Mode() override { return Answer("Mode", s_->modeCode, s_->mode); }
  void SetModeListener(std::function<void(TMPModes)> listener) override { s_->listener = std::move(listener); }

 private:
  // While playing with `runs`: the position the clock has reached.
  void Advance() {
    if (s_->mode != mpPlaying || !since_.isValid()) return;
    s_->position = std::min<std::uint32_t>(s_->length, from_ + static_cast<std::uint32_t>(since_.elapsed()));
  }
  void Tick() {
    Advance();
    if (s_->mode != mpPlaying || s_->position < s_->length) return;
    clock_->stop();
    s_->mode = mpStopped;
    if (s_->listener) s_->listener(mpStopped);
  }
  // Stops the clock where it is.
  void Hold() {
    if (s_->runs) Advance();
    since_.invalidate();
    if (clock_) clock_->stop();
  }
  TMediaStatus Hold(const std::string& call, TMPModes mode) {
    if (s_->commandStatus.Ok()) Hold();
    return Mode(call, mode);
  }
  // Next (to the end: a playing device stops there) and Previous (to the
  // start: a playing device plays on).
  TMediaStatus Jump(const std::string& call, std::uint32_t to) {
    if (s_->runs && s_->commandStatus.Ok()) {
      const bool playing = s_->mode == mpPlaying;
      Hold();
      s_->position = to;
      if (playing && to < s_->length) {
        from_ = to;
        since_.start();
        clock_->start(20);
      } else if (playing) {
        s_->mode = mpStopped;
      }
    }
    return Log(call, s_->commandStatus);
  }
  TMediaStatus Log(const std::string& call, const TMediaStatus& status) {
    s_->calls.push_back(call);
    return status;
  }
  TMediaStatus Mode(const std::string& call, TMPModes mode) {
    if (s_->commandStatus.Ok()) s_->mode = mode;
    return Log(call, s_->commandStatus);
  }
  TMediaAnswer Answer(const std::string& call, std::uint32_t code, std::uint32_t value) {
    s_->calls.push_back(call);
    return {code, value};
  }
  std::shared_ptr<MediaScript> s_;
  std::unique_ptr<QTimer> clock_;  // with `runs`, while playing
  QElapsedTimer since_;            // since Play, while playing
  std::uint32_t from_ = 0;         // the position Play started from
};

class ScriptedMediaFactory : public IMediaBackendFactory {
 public:
  std::shared_ptr<MediaScript> script = std::make_shared<MediaScript>();
  std::unique_ptr<IMediaBackend> Create(const TMediaOpenRequest& request, TMediaStatus* why) override {
    script->requests.push_back(request);
    if (!script->createFailure.Ok()) {
      *why = script->createFailure;
      return nullptr;
    }
    return std::make_unique<ScriptedMediaBackend>(script);
  }
};

}  // namespace media_test
