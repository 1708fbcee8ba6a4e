#pragma once
// The GStreamer decoder of tavro-scan, for everything libsndfile does not
// read and for every stream: a regular file through uridecodebin on its
// file URI, a pipe, FIFO or standard input through fdsrc on the open
// descriptor and decodebin; then audioconvert to mono 32-bit float at the
// file's own rate, into an appsink that holds at most a few buffers (the
// decoder waits while tavro-scan analyses, so memory stays flat). The
// pipeline is built element by element: a file name only ever becomes a
// URI (gst_filename_to_uri), never pipeline text. Called by
// OpenAudioDecoder (scan/AudioDecoder.cpp); needs tavro::gst::Init first.
#include "scan/AudioDecoder.h"

namespace tavro {

// Buffers the appsink holds at most; the decoder blocks beyond them.
inline constexpr unsigned kGstQueuedBuffers = 4;

// Starts decoding input and waits, at most stallMs, for its first samples
// (which tell the rate). Opening fails when the file has no audio stream
// (result.NoAudio, Error "no audio stream"), when GStreamer reports an
// error, when it ends before any sample (Error "no audio decoded"), or when
// nothing comes for stallMs ("decoding stalled"). Read waits at most stallMs
// for each next buffer; a change of rate within the file is an error.
TOpenedDecoder OpenGstDecoder(const TScanInput& input, int stallMs);

}  // namespace tavro
