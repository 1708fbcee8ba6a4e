#pragma once
// A scripted media back end and factory, for what no machine here can do on
// demand: a CD drive with no disc in it, a device whose mode query reports
// an error, a device with given capabilities. Every back end the factory
// makes answers from one shared script and writes its calls into it, so a
// test can read them after the player has closed the back end.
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
  std::uint32_t length = 1000;
  std::uint32_t position = 0;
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
  void Close() override { s_->calls.push_back("Close"); }
  TMediaCapabilities Capabilities() const override { return s_->caps; }
  TMediaStatus Play() override { return Mode("Play", mpPlaying); }
  TMediaStatus Pause() override { return Mode("Pause", mpPaused); }
  TMediaStatus Stop() override { return Mode("Stop", mpStopped); }
  TMediaStatus Next() override { return Log("Next", s_->commandStatus); }
  TMediaStatus Previous() override { return Log("Previous", s_->commandStatus); }
  TMediaStatus Step(std::int32_t frames) override { return Log("Step " + std::to_string(frames), s_->commandStatus); }
  TMediaStatus Eject() override { return Log("Eject", s_->commandStatus); }
  TMediaAnswer Length() override { return Answer("Length", meNone, s_->length); }
  TMediaAnswer Position() override { return Answer("Position", s_->positionCode, s_->position); }
  TMediaAnswer Tracks() override { return Answer("Tracks", meNone, s_->tracks); }
  TMediaAnswer Mode() override { return Answer("Mode", s_->modeCode, s_->mode); }
  void SetModeListener(std::function<void(TMPModes)> listener) override { s_->listener = std::move(listener); }

 private:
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
