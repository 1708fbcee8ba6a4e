#pragma once
// The back end for AVI files and any other file GStreamer plays (WAV, MP3,
// FLAC, Ogg, ...): GStreamer's playbin. The file reaches it only as a file
// URI made by gst_filename_to_uri and set as playbin's "uri" property, never
// as pipeline text. A video plays in a window of its own (the video sink's),
// and steps frame by frame while paused. Length and position in
// milliseconds.
#include <memory>
#include <string>

#include "platform/gst/BusWatch.h"
#include "platform/gst/Init.h"
#include "player/backends/GstSupport.h"
#include "player/backends/MediaBackend.h"

class TPlaybinBackend : public IMediaBackend {
 public:
  // videoSink: the factory name of the video output element. Empty: a
  // window of its own (autovideosink) where there is a display, and
  // fakevideosink (the frames go nowhere, at their pace) where there is none.
  explicit TPlaybinBackend(std::string videoSink = {});
  ~TPlaybinBackend() override;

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
  void OnMessage(GstMessage* m);
  // Sets the pipeline's state and waits (bounded) until it is reached.
  TMediaStatus SetStateAndWait(GstState state);
  TMediaStatus SeekTo(std::int64_t ns);
  std::int64_t FrameDurationNs();
  void Halt(TMPModes mode);

  std::string videoSinkName_;
  tavro::gst::TElementPtr playbin_;
  GstElement* videoSink_ = nullptr;  // owned by playbin_
  std::unique_ptr<tavro::gst::TBusWatch> bus_;
  std::string subject_;  // the file, for error texts
  std::uint32_t lengthMs_ = 0;
  bool hasVideo_ = false;
  TMPModes mode_ = mpStopped;  // mpStopped, mpPaused or mpPlaying
  bool atEnd_ = false;
  std::string failure_;  // an error the pipeline reported while playing
  std::function<void(TMPModes)> listener_;
};
