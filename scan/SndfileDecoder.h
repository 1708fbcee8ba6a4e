#pragma once
// The libsndfile decoder of tavro-scan: WAV, AIFF, FLAC, Ogg Vorbis, Opus
// and the other formats of libsndfile 1.2, from a regular file. Called by
// OpenAudioDecoder (scan/AudioDecoder.cpp).
#include <memory>
#include <string>

#include "scan/AudioDecoder.h"

namespace tavro {

// A libsndfile decoder reading fd from its current position (through a
// copy of the descriptor: fd stays open and stays the caller's), or nothing, with
// libsndfile's reason in why, when libsndfile cannot read it. MPEG audio is
// refused ("left to GStreamer"; docs/decisions.md).
std::unique_ptr<TAudioDecoder> OpenSndfileDecoder(int fd, std::string& why);

}  // namespace tavro
