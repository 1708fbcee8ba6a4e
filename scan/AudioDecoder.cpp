#include "scan/AudioDecoder.h"

#include <unistd.h>

#include "platform/gst/Init.h"
#include "scan/GstDecoder.h"
#include "scan/SndfileDecoder.h"

namespace tavro {

const char* DecoderName(TDecoderKind kind) { return kind == TDecoderKind::Sndfile ? "libsndfile" : "GStreamer"; }

TOpenedDecoder OpenAudioDecoder(TScanInput& input, int stallMs) {
  if (!input.Stream) {
    // libsndfile reads from the descriptor's position; GStreamer starts
    // there again when libsndfile cannot read the file.
    const off_t start = lseek(input.Fd, 0, SEEK_CUR);
    std::string why;
    bool bad = false;
    if (std::unique_ptr<TAudioDecoder> decoder = OpenSndfileDecoder(input.Fd, why, &bad)) return {std::move(decoder), "", false, false};
    if (bad) return {nullptr, why, false, false};
    if (start < 0 || lseek(input.Fd, start, SEEK_SET) != start) return {nullptr, "cannot go back to the start", false, false};
  }
  if (input.Stream) {
    // A WAV through a pipe is read by libsndfile to the end of the stream,
    // whatever length its header gives; anything else goes to GStreamer
    // untouched.
    std::string why;
    bool bad = false;
    if (std::unique_ptr<TAudioDecoder> decoder = OpenSndfileStreamDecoder(input.Fd, stallMs, why, bad))
      return {std::move(decoder), "", false, false};
    if (bad) return {nullptr, why, false, false};
  }
  // GStreamer is started only for the files that need it: its start-up
  // (the plugin registry) costs more than a short file's whole scan.
  std::string gstWhy;
  if (!gst::Init(&gstWhy)) return {nullptr, "GStreamer cannot start: " + gstWhy, false, false};
  return OpenGstDecoder(input, stallMs);
}

}  // namespace tavro
