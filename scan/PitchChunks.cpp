#include "scan/PitchChunks.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "scan/PitchReport.h"
#include "tuner/PitchEstimator.h"

namespace tavro {

namespace {

constexpr std::int64_t kLeastChunkFrames = 100;  // 2 s: below that, one pass costs less than a second decoder
constexpr std::size_t kBlockSamples = 8192;

// One chunk: frames [first, first + count) of the file, or up to its end
// when count < 0.
struct TChunk {
  std::int64_t First = 0;
  std::int64_t Count = -1;
  std::vector<std::string> Lines;
  std::int64_t Decoded = 0;
  std::string Error;
};

void Analyse(TAudioDecoder& decoder, TPitchEstimator& estimator, double a4Hz, TChunk& chunk) {
  const std::int64_t lead = chunk.First > 0 ? 1 : 0;
  const std::int64_t firstFed = chunk.First - lead;  // the estimator's frame 0 is this frame of the file
  // A position the decoder cannot reach lies beyond the audio's true end
  // (a header that overstates the length): no frames there, as in one pass.
  if (!decoder.Seek(firstFed * estimator.HopSamples())) return;
  estimator.Reset();
  std::vector<float> block(kBlockSamples);
  std::vector<TPitchFrame> frames;
  std::int64_t index = 0;  // the estimator's next frame
  const std::int64_t wanted = chunk.Count < 0 ? -1 : lead + chunk.Count;
  while (wanted < 0 || index < wanted) {
    const std::size_t n = decoder.Read(block);
    if (n == 0) {
      chunk.Error = decoder.Error();
      return;
    }
    chunk.Decoded += static_cast<std::int64_t>(n);
    estimator.Feed(std::span<const float>(block.data(), n), frames);
    for (TPitchFrame& frame : frames) {
      if (index >= lead && (wanted < 0 || index < wanted)) {
        frame.CentreSeconds = estimator.CentreSeconds(firstFed + index);
        chunk.Lines.push_back(PitchReportLine(frame, a4Hz));
      }
      ++index;
    }
    frames.clear();
  }
}

}  // namespace

TChunkedRun RunPitchChunks(TAudioDecoder& first, const std::function<std::unique_ptr<TAudioDecoder>()>& reopen,
                           double a4Hz, const std::function<bool(const std::string&)>& sink,
                           TScanProgress& progress) {
  TChunkedRun run;
  const double rate = first.Rate();
  const std::int64_t length = first.Frames();
  if (!reopen || length <= 0 || rate < kLowestSampleRate || rate > kHighestSampleRate) return run;
  TPitchEstimator estimators[2] = {TPitchEstimator(rate, kPitchScanHopSeconds),
                                   TPitchEstimator(rate, kPitchScanHopSeconds)};
  const std::int64_t hop = estimators[0].HopSamples();
  const std::int64_t frameSamples = estimators[0].FrameSamples();
  const std::int64_t frames = length >= frameSamples ? (length - frameSamples) / hop + 1 : 0;
  if (frames < 2 * kLeastChunkFrames) return run;
  std::unique_ptr<TAudioDecoder> second = reopen();
  if (!second || second->Rate() != first.Rate() || second->Frames() != length || !second->Seek(0) || !first.Seek(0))
    return run;
  run.Ran = true;
  TAudioDecoder* decoders[2] = {&first, second.get()};
  const std::int64_t chunkFrames = std::min(kPitchChunkFrames, (frames + 1) / 2);
  for (std::int64_t start = 0; start < frames && run.Error.empty(); start += 2 * chunkFrames) {
    TChunk chunks[2];
    chunks[0].First = start;
    chunks[1].First = start + chunkFrames;
    const bool two = chunks[1].First < frames;
    const bool last = start + 2 * chunkFrames >= frames;
    chunks[0].Count = two || !last ? chunkFrames : -1;
    chunks[1].Count = last ? -1 : chunkFrames;
    std::thread other;
    if (two) other = std::thread([&] { Analyse(*decoders[1], estimators[1], a4Hz, chunks[1]); });
    Analyse(*decoders[0], estimators[0], a4Hz, chunks[0]);
    if (other.joinable()) other.join();
    for (const TChunk& chunk : chunks) {
      run.Decoded += chunk.Decoded;
      for (const std::string& line : chunk.Lines) {
        if (!sink(line)) return run;
        ++run.Lines;
      }
      // The lines before a decoding error stand, as in one pass.
      if (!chunk.Error.empty()) {
        run.Error = chunk.Error;
        break;
      }
    }
    progress.Update(static_cast<double>(std::min(frames, start + 2 * chunkFrames) * hop) / rate);
  }
  return run;
}

}  // namespace tavro
