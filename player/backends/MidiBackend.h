#pragma once
// The back end for MIDI files (.mid, .midi, .rmi): FluidSynth's file player
// into the sound server, with the system's default General MIDI sound font
// (FluidSynth's "synth.default-soundfont" setting). Length and position are
// in milliseconds, from our own tempo map of the file (MidiFile.h): the file
// is read and checked by our reader and handed to FluidSynth as bytes, so
// FluidSynth never sees the file name.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "player/backends/MediaBackend.h"
#include "player/MidiFile.h"

#include <fluidsynth/types.h>

namespace tavro {
struct TFluidSynth;
}

class QTimer;

class TMidiBackend : public IMediaBackend {
 public:
  // audioDriver: FluidSynth's audio driver ("pulseaudio": the sound server).
  explicit TMidiBackend(std::string audioDriver = "pulseaudio");
  ~TMidiBackend() override;

  TMediaStatus Open(const TMediaOpenRequest& request) override;
  void Close() override;
  TMediaCapabilities Capabilities() const override;
  TMediaStatus Play() override;
  TMediaStatus Pause() override;
  TMediaStatus Stop() override;
  TMediaStatus Next() override;
  TMediaStatus Previous() override;
  TMediaStatus Step(std::int32_t frames) override;
  TMediaStatus Eject() override;
  TMediaAnswer Length() override;
  TMediaAnswer Position() override;
  TMediaAnswer Tracks() override;
  TMediaAnswer Mode() override;
  void SetModeListener(std::function<void(TMPModes)> listener) override;

  // The file as our reader saw it (for tests and the bar's tool tip).
  const tavro::TMidiFile& File() const { return file_; }

 private:
  std::uint64_t CurrentTick();
  void Poll();
  void Halt(TMPModes mode);

  std::string audioDriver_;
  const tavro::TFluidSynth* fluid_ = nullptr;  // loaded by the first Open
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_audio_driver_t* driver_ = nullptr;
  fluid_player_t* player_ = nullptr;
  std::unique_ptr<QTimer> poll_;
  tavro::TMidiFile file_;
  std::string subject_;
  TMPModes mode_ = mpStopped;
  bool atEnd_ = false;
  // After a rewind while not playing, FluidSynth keeps reporting the old
  // tick until it plays again: the position reported meanwhile, and the
  // stale tick that tells when FluidSynth has caught up.
  std::optional<std::uint64_t> heldTick_;
  std::uint64_t staleTick_ = 0;
  std::function<void(TMPModes)> listener_;
};
