#pragma once
// tavro-scan's decoding layer: an audio file as mono float samples at the
// file's own rate, pulled in bounded blocks one after another (streaming:
// memory does not grow with the file's length). Two decoders stand behind
// it: libsndfile (SndfileDecoder) for what libsndfile reads from a regular
// file and for a WAV through a pipe, GStreamer (GstDecoder) for everything
// else; OpenAudioDecoder picks.
// The capture format (8 bits, 11025 a second) is a layer on top
// (CaptureConverter); a report that wants the file's own samples reads a
// decoder directly. Called by scan/ScanMain.cpp and tests; OpenAudioDecoder
// initialises GStreamer (tavro::gst::Init) when a file needs it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "scan/ScanInput.h"

namespace tavro {

enum class TDecoderKind { Sndfile, GStreamer };

// The name of a kind for messages and the README: "libsndfile", "GStreamer".
const char* DecoderName(TDecoderKind kind);

class TAudioDecoder {
 public:
  virtual ~TAudioDecoder() = default;

  virtual TDecoderKind Kind() const = 0;
  // The file's own sample rate in Hz (> 0).
  virtual int Rate() const = 0;
  // The file's channels (>= 1); Read mixes them to mono (their mean).
  virtual int SourceChannels() const = 0;
  // Bits of the file's samples when they are linear PCM (8, 16, 24, 32); 0
  // for float, compressed or unknown coding.
  virtual int SourceBits() const = 0;
  // The audio's length in samples at Rate() when the file tells it before
  // decoding, else -1 (a stream, or a decoder that does not know).
  virtual std::int64_t Frames() const { return -1; }
  // Moves to sample frame (0..Frames()), so that the next Read gives exactly
  // the samples a reading from the start gives there. False, with nothing
  // moved, when the decoder cannot (a stream, or a coding whose seeking is
  // not sample-exact).
  virtual bool Seek(std::int64_t /*frame*/) { return false; }

  // Puts the next samples into the front of block: mono, full scale -1..1,
  // at Rate(). Returns how many (1..block.size()), or 0 at the end of the
  // audio and on an error (Error() is then non-empty). Waits for the file's
  // data at most the stall limit given at opening.
  virtual std::size_t Read(std::span<float> block) = 0;
  // What went wrong, "" while nothing did.
  virtual const std::string& Error() const = 0;
};

// The outcome of opening: a decoder, or why there is none. NoAudio: the
// file was understood but holds no audio stream (a picture, a video
// without sound); Error then reads "no audio stream". Empty: the audio
// stream ended before its first sample; Error reads "no audio decoded".
struct TOpenedDecoder {
  std::unique_ptr<TAudioDecoder> Decoder;
  std::string Error;
  bool NoAudio = false;
  bool Empty = false;
};

// Opens input for decoding: a regular file goes to libsndfile first and to
// GStreamer when libsndfile cannot read it; a WAV (linear PCM or float)
// through a pipe or FIFO goes to libsndfile, which reads it to the end of
// the stream whatever length its header gives; any other stream (pipe,
// FIFO, character device) goes to GStreamer, which reads it front to back
// once. A WAV header with 0 channels or 0 Hz is an error that says so. input keeps
// its descriptor; it must outlive the decoder. stallMs: the longest wait for
// data, here and in every Read. Initialises GStreamer (tavro::gst::Init) before the first
// GStreamer decoder.
TOpenedDecoder OpenAudioDecoder(TScanInput& input, int stallMs);

}  // namespace tavro
