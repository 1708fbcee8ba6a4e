#pragma once
// The back end for audio CDs: libcdio reads the disc's table of contents
// and ejects; playback is an explicit GStreamer pipeline
//   cdiocddasrc (device, track as properties) ! audioconvert ! audioresample ! autoaudiosink
// built element by element, so no device name ever becomes pipeline text.
// (playbin's cdda:// would pick cdparanoiasrc, which cannot read images.)
//
// Positions are TMSF (player/Tmsf.h): the track and the time into
// it; Length is the disc's length in MSF.
//
// What the open tells apart, by what libcdio reports for the device:
// - no drive (a missing path, a folder, a file that is neither a drive nor
//   a disc image, no default drive): the open fails (meNoDrive);
// - a drive without a disc (it opens, but has no table of contents): the
//   open succeeds, as after Eject: position kNoDiscPosition, mode mpOpen,
//   and the commands fail with meNoDisc;
// - a disc whose table of contents reads but whose audio cannot be played
//   (no audio track, or the first audio sector cannot be read): the open
//   succeeds and the mode query fails (meDevice, mpNotReady), the
//   position is kNoDiscPosition and the commands fail with the reason.
#include <cdio/cdio.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gst/BusWatch.h"
#include "platform/gst/Init.h"
#include "player/backends/GstSupport.h"
#include "player/backends/MediaBackend.h"

class TCdBackend : public IMediaBackend {
 public:
  // device: the drive (or a disc image, such as a .cue file, which libcdio
  // and cdiocddasrc read as a disc) to open. Empty: the default CD drive.
  explicit TCdBackend(std::string device = {});
  ~TCdBackend() override;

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

 private:
  struct TTrack {
    std::uint8_t Number = 0;
    bool Audio = false;
    std::uint64_t Frames = 0;  // length in CD frames (sectors, 1/75 s)
  };
  void OnMessage(GstMessage* m);
  // Makes `track` (a disc track number) current: the source re-reads from
  // its start, and the pipeline goes on playing if it was.
  TMediaStatus SelectTrack(std::uint8_t track);
  // The audio track after (+1) or before (-1) `from`, or 0 when none.
  std::uint8_t AudioTrackFrom(std::uint8_t from, int direction) const;
  std::uint64_t FramesIntoTrack();
  TMediaStatus NoDisc() const;
  // Why a command cannot play: no disc, or the disc's failure.
  TMediaStatus NotPlayable() const;
  void ReleasePipeline();
  void ReleaseDisc();

  std::string device_;  // as given; empty = the default drive
  std::string opened_;  // the drive or image actually opened
  CdIo_t* cdio_ = nullptr;
  bool image_ = false;  // a disc image: Eject only takes the disc out
  std::vector<TTrack> tracks_;
  std::uint64_t discFrames_ = 0;
  tavro::gst::TElementPtr pipeline_;
  GstElement* source_ = nullptr;  // owned by pipeline_
  std::unique_ptr<tavro::gst::TBusWatch> bus_;
  std::uint8_t current_ = 0;  // current track number
  TMPModes mode_ = mpStopped;
  bool atEnd_ = false;  // played to the end of the disc
  bool discOut_ = false;
  std::string failure_;  // why the disc cannot be played; "" when it can
  std::function<void(TMPModes)> listener_;
};
