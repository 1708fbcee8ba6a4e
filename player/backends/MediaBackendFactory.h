#pragma once
// The real media back ends, chosen for each open (installed by main() as
// TServices::Media):
//   dtCDAudio                          -> TCdBackend (the CD drive)
//   dtSequencer                        -> TMidiBackend (FluidSynth)
//   dtAVIVideo, dtDigitalVideo, dtWaveAudio -> TPlaybinBackend (GStreamer)
//   dtAutoSelect: by the file's extension: .mid, .midi, .rmi -> MIDI; any
//                 other file -> GStreamer, which decides from its contents.
#include <string>

#include "player/backends/MediaBackend.h"

class TMediaBackendFactory : public IMediaBackendFactory {
 public:
  // cdDevice: the CD drive (or disc image) CD opens use; empty: the default
  // drive. videoSink: see TPlaybinBackend.
  explicit TMediaBackendFactory(std::string cdDevice = {}, std::string videoSink = {});

  std::unique_ptr<IMediaBackend> Create(const TMediaOpenRequest& request, TMediaStatus* why) override;

  // True for a file name whose extension makes it a MIDI file.
  static bool IsMidiFileName(const std::string& fileName);

 private:
  std::string cdDevice_;
  std::string videoSink_;
};
