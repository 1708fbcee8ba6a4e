#pragma once
// tavro-scan --pitch on two cores: a file whose decoder seeks to the exact
// sample is cut into chunks of frames, and two chunks at a time are
// analysed side by side, each by its own decoder and estimator. A chunk's
// estimator starts one hop before the chunk's first frame and that lead
// frame is dropped, so every frame sees the very samples, and gives the
// very result, it would in one pass from the start (the decimator's lead-in
// lies wholly inside the dropped frame). Lines come out in order; memory
// holds two chunks' lines at most. Called by scan/PitchScan.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scan/AudioDecoder.h"
#include "scan/ScanProgress.h"

namespace tavro {

// Frames per chunk at most (30 s at the 20 ms hop): a short file is cut in
// two halves, a long one into chunks of this many frames.
inline constexpr std::int64_t kPitchChunkFrames = 1500;

struct TChunkedRun {
  bool Ran = false;         // false: the file does not suit (nothing was read); scan it in one pass
  std::int64_t Lines = 0;   // lines handed to the sink
  std::int64_t Decoded = 0;  // samples read, over both decoders
  std::string Error;        // a decoder's error; "" when none
};

// Scans first (just opened, at its start) and a second decoder of the same
// file from reopen, when both seek exactly, the file's length is known and
// holds at least two chunks' worth of frames (4 s). sink gets each line in
// order and returns false to stop (a write failed). rate: the decoder's
// rate, within what TPitchEstimator takes; a4Hz: the reference.
TChunkedRun RunPitchChunks(TAudioDecoder& first, const std::function<std::unique_ptr<TAudioDecoder>()>& reopen,
                           double a4Hz, const std::function<bool(const std::string&)>& sink,
                           TScanProgress& progress);

}  // namespace tavro
