/*
 * Loads FluidSynth at run time with dlopen and fills a TFluidSynth table of function pointers from
 * it, one dlsym per entry. FluidSynth() is the only way in: it lets one caller at a time through a
 * static mutex and keeps the table for the rest of the run once every symbol resolves. A failed
 * load closes the library again and is tried anew on the next call.
 */
#include "player/backends/FluidSynthLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace tavro {

namespace {

// Resolves name from library into *slot; false with why when it is missing.
template <typename F>
bool Resolve(void* library, const char* name, F* slot, std::string* why) {
  // Clears any earlier error, so the dlerror after dlsym can only report this lookup.
  dlerror();
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    // dlsym can return null without an error when the symbol's value itself is null; the text then
    // names the symbol.
    const char* error = dlerror();
    *why = error != nullptr ? error : std::string(name) + " is missing";
    return false;
  }
  *slot = reinterpret_cast<F>(symbol);
  return true;
}

bool Load(TFluidSynth& api, std::string* why) {
  // The library stays loaded for the rest of the run, once it is complete.
  void* library = dlopen(kFluidSynthLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    *why = error != nullptr ? error : std::string(kFluidSynthLibrary) + " cannot be loaded";
    return false;
  }
  // The && chain stops at the first missing symbol, so why names that one and the later slots are
  // left as they were.
  const bool complete =
      Resolve(library, "fluid_set_log_function", &api.SetLogFunction, why) &&
      Resolve(library, "new_fluid_settings", &api.NewSettings, why) &&
      Resolve(library, "delete_fluid_settings", &api.DeleteSettings, why) &&
      Resolve(library, "fluid_settings_setstr", &api.SettingsSetStr, why) &&
      Resolve(library, "fluid_settings_dupstr", &api.SettingsDupStr, why) &&
      Resolve(library, "fluid_free", &api.Free, why) &&
      Resolve(library, "new_fluid_synth", &api.NewSynth, why) &&
      Resolve(library, "delete_fluid_synth", &api.DeleteSynth, why) &&
      Resolve(library, "fluid_synth_sfload", &api.SynthSfLoad, why) &&
      Resolve(library, "fluid_synth_all_notes_off", &api.SynthAllNotesOff, why) &&
      Resolve(library, "new_fluid_player", &api.NewPlayer, why) &&
      Resolve(library, "delete_fluid_player", &api.DeletePlayer, why) &&
      Resolve(library, "fluid_player_add_mem", &api.PlayerAddMem, why) &&
      Resolve(library, "fluid_player_play", &api.PlayerPlay, why) &&
      Resolve(library, "fluid_player_stop", &api.PlayerStop, why) &&
      Resolve(library, "fluid_player_seek", &api.PlayerSeek, why) &&
      Resolve(library, "fluid_player_get_status", &api.PlayerGetStatus, why) &&
      Resolve(library, "fluid_player_get_current_tick", &api.PlayerGetCurrentTick, why) &&
      Resolve(library, "new_fluid_audio_driver", &api.NewAudioDriver, why) &&
      Resolve(library, "delete_fluid_audio_driver", &api.DeleteAudioDriver, why);
  // An incomplete library is closed again; api may keep pointers into it, but loaded stays false,
  // so they are never handed out.
  if (!complete) dlclose(library);
  return complete;
}

}  // namespace

const TFluidSynth* FluidSynth(std::string* why) {
  static std::mutex mutex;
  static TFluidSynth api{};
  static bool loaded = false;
  // Concurrent first calls wait here, so the library is loaded once and every caller gets the same
  // table.
  std::lock_guard lock(mutex);
  if (!loaded) loaded = Load(api, why);
  return loaded ? &api : nullptr;
}

}  // namespace tavro
