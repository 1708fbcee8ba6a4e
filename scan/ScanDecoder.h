#pragma once
// Decoding an audio file for tavro-scan: any file GStreamer can read
// (uridecodebin on the file's URI), converted to the capture format of the
// live sampler: unsigned 8 bits, mono, 11025 samples a second. Called once
// by scan/ScanMain.cpp; needs gst_init first.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tavro {

// Decodes the file at path and hands its samples to sink in order, in
// chunks of any size. Returns "" when the whole file was decoded, or what
// went wrong ("no audio stream", GStreamer's error text, "decoding stalled").
// The pipeline is built element by element; path only ever becomes a file
// URI (gst_filename_to_uri), never pipeline text. A decode that makes no
// progress for stallTimeoutMs milliseconds is abandoned.
std::string DecodeToCaptureFormat(const std::string& path, const std::function<void(std::span<const std::uint8_t>)>& sink,
                                  int stallTimeoutMs = 10000);

}  // namespace tavro
