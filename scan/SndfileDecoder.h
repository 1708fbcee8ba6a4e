#pragma once
// The libsndfile decoder of tavro-scan: WAV, AIFF, FLAC, Ogg Vorbis, Opus
// and the other formats of libsndfile 1.2, from a regular file, and WAV
// (linear PCM or float) from a pipe. Called by OpenAudioDecoder
// (scan/AudioDecoder.cpp) and by tavro-scan's second pitch reader.
//
// A WAV's samples run to the end of the file or stream when its header
// gives a placeholder length or less than follows (scan/WavHeader.h): what
// follows the declared end is read as samples unless it begins another
// chunk (docs/decisions.md).
#include <memory>
#include <string>

#include "scan/AudioDecoder.h"

namespace tavro {

// A libsndfile decoder reading the regular file fd from its current
// position (through a copy of the descriptor: fd stays open and stays the
// caller's), or nothing, with the reason in why. MPEG audio is refused
// ("left to GStreamer"; docs/decisions.md). bad (when given) is set when
// the file is a WAV whose header says what no decoder can play (0 channels,
// 0 Hz; why says which), so that no other decoder need try.
std::unique_ptr<TAudioDecoder> OpenSndfileDecoder(int fd, std::string& why, bool* bad = nullptr);

// A libsndfile decoder for a WAV (linear PCM or float) arriving through the
// pipe or FIFO fd, read from its samples on to the end of the stream,
// whatever length the header gives; every read waits at most stallMs for
// data, then ends with the error "decoding stalled". Nothing when fd is not
// a pipe or does not bring such a WAV within stallMs: then nothing of the
// stream has been consumed (its first bytes are looked at with tee(2)), and
// another decoder can take it; bad is set as for OpenSndfileDecoder, with
// why. fd stays the caller's and must outlive the decoder.
std::unique_ptr<TAudioDecoder> OpenSndfileStreamDecoder(int fd, int stallMs, std::string& why, bool& bad);

}  // namespace tavro
