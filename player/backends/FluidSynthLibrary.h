#pragma once
// The FluidSynth functions the MIDI back end calls, resolved from the shared
// library when the first MIDI file opens (dlopen of kFluidSynthLibrary). A
// run that plays no MIDI maps neither FluidSynth nor the libraries it brings
// with it (SDL, JACK, ALSA, libinstpatch, readline, ...: about 2.5 MiB of
// resident memory, on every start). Called by player/backends/MidiBackend
// only; thread-safe.
#include <fluidsynth.h>

#include <string>

namespace tavro {

inline constexpr const char* kFluidSynthLibrary = "libfluidsynth.so.3";

struct TFluidSynth {
  decltype(&::fluid_set_log_function) SetLogFunction;
  decltype(&::new_fluid_settings) NewSettings;
  decltype(&::delete_fluid_settings) DeleteSettings;
  decltype(&::fluid_settings_setstr) SettingsSetStr;
  decltype(&::fluid_settings_dupstr) SettingsDupStr;
  decltype(&::fluid_free) Free;
  decltype(&::new_fluid_synth) NewSynth;
  decltype(&::delete_fluid_synth) DeleteSynth;
  decltype(&::fluid_synth_sfload) SynthSfLoad;
  decltype(&::fluid_synth_all_notes_off) SynthAllNotesOff;
  decltype(&::new_fluid_player) NewPlayer;
  decltype(&::delete_fluid_player) DeletePlayer;
  decltype(&::fluid_player_add_mem) PlayerAddMem;
  decltype(&::fluid_player_play) PlayerPlay;
  decltype(&::fluid_player_stop) PlayerStop;
  decltype(&::fluid_player_seek) PlayerSeek;
  decltype(&::fluid_player_get_status) PlayerGetStatus;
  decltype(&::fluid_player_get_current_tick) PlayerGetCurrentTick;
  decltype(&::new_fluid_audio_driver) NewAudioDriver;
  decltype(&::delete_fluid_audio_driver) DeleteAudioDriver;
};

// The functions, loaded on the first call and kept for the run; nullptr,
// with why (the loader's reason), when the library or one of its functions
// cannot be found. A failed load is tried again on the next call.
const TFluidSynth* FluidSynth(std::string* why);

}  // namespace tavro
