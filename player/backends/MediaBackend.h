#pragma once
// The media back ends behind the TMediaPlayer bar (player/MediaPlayer.h),
// in place of the Media Control Interface's devices. Each back end is one
// device kind: MIDI through FluidSynth (MidiBackend), any file GStreamer
// plays through playbin (PlaybinBackend), audio CDs through libcdio and
// cdiocddasrc (CdBackend). The factory picks one for each open.
//
// Every call comes from the user-interface thread and completes before it
// returns, as MCI commands sent with MCI_WAIT do (waits are bounded). The
// mode listener, too, is called on the user-interface thread (from the back
// end's bus or status polling), never from a streaming thread.
//
// Units: Length and Position are in the device's own time format:
// milliseconds for MIDI and files; for a CD, Position is TMSF
// (player/Tmsf.h) and Length the disc's length in MSF.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "player/MediaTypes.h"

// What the player asks to open: its FileName, DeviceType and Shareable
// settings at the time of the open.
struct TMediaOpenRequest {
  std::string FileName;  // file system path (bytes as the file system has them); empty for a CD
  TMPDeviceTypes DeviceType = dtAutoSelect;
  bool Shareable = false;
};

class IMediaBackend {
 public:
  virtual ~IMediaBackend() = default;

  // Opens the device for request. On failure the back end holds nothing
  // open and the status says why (the file cannot be read, no device plays
  // this kind of file, no drive, no disc). Called once per back end.
  virtual TMediaStatus Open(const TMediaOpenRequest& request) = 0;
  // Stops and releases everything; safe to call more than once.
  virtual void Close() = 0;

  virtual TMediaCapabilities Capabilities() const = 0;

  // Starts playing from the current position (from the start again when at
  // the end).
  virtual TMediaStatus Play() = 0;
  // Holds the position (Stop, too: as an MCI device, Stop does not rewind).
  virtual TMediaStatus Pause() = 0;
  virtual TMediaStatus Stop() = 0;
  // Next track (or the end, for a device without tracks) / start of this or
  // the previous track (or the start).
  virtual TMediaStatus Next() = 0;
  virtual TMediaStatus Previous() = 0;
  // Moves `frames` video frames (negative: back) while paused; a device
  // without video answers meUnsupportedCommand.
  virtual TMediaStatus Step(std::int32_t frames) = 0;
  virtual TMediaStatus Eject() = 0;

  virtual TMediaAnswer Length() = 0;
  virtual TMediaAnswer Position() = 0;
  virtual TMediaAnswer Tracks() = 0;
  // Value: a TMPModes.
  virtual TMediaAnswer Mode() = 0;

  // Called on the user-interface thread when the device changes mode by
  // itself (playing came to its end). Replaces any earlier listener.
  virtual void SetModeListener(std::function<void(TMPModes)> listener) = 0;
};

class IMediaBackendFactory {
 public:
  virtual ~IMediaBackendFactory() = default;
  // A back end, not yet opened, for the request: by DeviceType and, for
  // dtAutoSelect, by the file name's extension. Null, with *why filled in,
  // when no device kind fits (no file and no device kind named).
  virtual std::unique_ptr<IMediaBackend> Create(const TMediaOpenRequest& request, TMediaStatus* why) = 0;
};
