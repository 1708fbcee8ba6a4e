#pragma once
// One bounded question to the sound server (PulseAudio, or PipeWire's
// PulseAudio service): which capture sources does it have? Used by the
// start-up device check, by the sampler's check of the chosen source before
// a capture starts, and by the input device list. A server that is absent
// answers at once; a server that is frozen (stopped, hung) is given up on
// after the time limit, so no caller waits longer than that.
//
// Runs a private libpulse main loop on the calling thread, connects without
// autospawn to the server that PULSE_SERVER / XDG_RUNTIME_DIR name, lists
// the sources (with the server's default) and disconnects. Thread-safe (nothing is shared).
#include <optional>
#include <string>
#include <vector>

namespace tavro_pulse {

struct TSource {
  std::string Name;         // the server's source name: the stable identity
  std::string Description;  // readable name ("Built-in Audio Analog Stereo")
  bool Monitor = false;     // the monitor of an output (sink)
  bool Default = false;     // the server's default source
  // The source's own sample format: a capture that asks for it is served
  // without conversion or resampling in the server.
  int Rate = 0;             // Hz
  int Channels = 0;
  std::string Format;       // as GStreamer names it ("S16LE", "F32LE", ...); "" when it has no name there
};

// The source a capture of name ("" for the default) opens, from a query's
// answer; nullptr when sources has none such.
const TSource* FindSource(const std::vector<TSource>& sources, const std::string& name);

// The server's sources in the server's order; std::nullopt when the server
// cannot be reached or has not answered within timeoutMs (> 0).
std::optional<std::vector<TSource>> QuerySources(int timeoutMs);

}  // namespace tavro_pulse
