/*
 * Picks the back end for each open. An explicit DeviceType maps straight to its back end.
 * dtAutoSelect goes by the file name's extension: .mid, .midi and .rmi give MIDI, and any other
 * named file gives playbin.
 */
#include "player/backends/MediaBackendFactory.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "player/backends/CdBackend.h"
#include "player/backends/MidiBackend.h"
#include "player/backends/PlaybinBackend.h"

TMediaBackendFactory::TMediaBackendFactory(std::string cdDevice, std::string videoSink)
    : cdDevice_(std::move(cdDevice)), videoSink_(std::move(videoSink)) {}

bool TMediaBackendFactory::IsMidiFileName(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  // Lowercased byte by byte through unsigned char, so ".MID" or ".Mid" match too and bytes above
  // 127 never reach tolower as negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".mid" || ext == ".midi" || ext == ".rmi";
}

std::unique_ptr<IMediaBackend> TMediaBackendFactory::Create(const TMediaOpenRequest& request, TMediaStatus* why) {
  switch (request.DeviceType) {
    case dtCDAudio: return std::make_unique<TCdBackend>(cdDevice_);
    case dtSequencer: return std::make_unique<TMidiBackend>();
    case dtAVIVideo:
    case dtDigitalVideo:
    case dtWaveAudio: return std::make_unique<TPlaybinBackend>(videoSink_);
    case dtAutoSelect: break;
  }
  // Only dtAutoSelect gets this far, and without a file name there is nothing left to choose by.
  if (request.FileName.empty()) {
    *why = TMediaStatus::Fail(meNoName, "No file or device was named to open");
    return nullptr;
  }
  if (IsMidiFileName(request.FileName)) return std::make_unique<TMidiBackend>();
  return std::make_unique<TPlaybinBackend>(videoSink_);
}
