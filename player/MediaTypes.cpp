/*
 * Maps each device kind to the form library's spelling; dtAutoSelect and values outside the enum
 * give an empty string.
 */
#include "player/MediaTypes.h"

namespace tavro {

std::string DeviceTypeName(TMPDeviceTypes type) {
  switch (type) {
    case dtAutoSelect: return "";
    case dtAVIVideo: return "AVIVideo";
    case dtCDAudio: return "CDAudio";
    case dtDigitalVideo: return "DigitalVideo";
    case dtSequencer: return "Sequencer";
    case dtWaveAudio: return "WaveAudio";
  }
  return "";
}

}  // namespace tavro
