#include "synth/fluid_api.h"

#include <cstdint>

#include "synth/shared_library.h"

namespace scorlane {

#ifdef _WIN32
const char* const kFluidLibraryName = "libfluidsynth-3.dll";
#else
const char* const kFluidLibraryName = "libfluidsynth.so.3";
#endif

namespace {

// Finds `symbol` and stores it in `slot`, of whatever function type it has.
template <typename Function>
bool Find(void* library, const char* symbol, Function* slot) {
  void* address = FindSharedSymbol(library, symbol);
  // A data pointer turned into a function pointer: what dlsym is for.
  *slot = reinterpret_cast<Function>(reinterpret_cast<uintptr_t>(address));
  return address != nullptr;
}

bool FindAll(void* library, FluidApi* api, const char** missing) {
  struct Entry {
    const char* symbol;
    bool found;
  };
  const Entry entries[] = {
      {"new_fluid_settings", Find(library, "new_fluid_settings", &api->newSettings)},
      {"delete_fluid_settings", Find(library, "delete_fluid_settings", &api->deleteSettings)},
      {"fluid_settings_setint", Find(library, "fluid_settings_setint", &api->settingsSetInt)},
      {"fluid_settings_setnum", Find(library, "fluid_settings_setnum", &api->settingsSetNum)},
      {"new_fluid_synth", Find(library, "new_fluid_synth", &api->newSynth)},
      {"delete_fluid_synth", Find(library, "delete_fluid_synth", &api->deleteSynth)},
      {"fluid_synth_sfload", Find(library, "fluid_synth_sfload", &api->loadSoundFont)},
      {"new_fluid_defsfloader", Find(library, "new_fluid_defsfloader", &api->newDefaultLoader)},
      {"fluid_sfloader_set_callbacks",
       Find(library, "fluid_sfloader_set_callbacks", &api->setLoaderCallbacks)},
      {"fluid_synth_add_sfloader", Find(library, "fluid_synth_add_sfloader", &api->addLoader)},
      {"fluid_synth_noteon", Find(library, "fluid_synth_noteon", &api->noteOn)},
      {"fluid_synth_noteoff", Find(library, "fluid_synth_noteoff", &api->noteOff)},
      {"fluid_synth_cc", Find(library, "fluid_synth_cc", &api->controlChange)},
      {"fluid_synth_program_change",
       Find(library, "fluid_synth_program_change", &api->programChange)},
      {"fluid_synth_channel_pressure",
       Find(library, "fluid_synth_channel_pressure", &api->channelPressure)},
      {"fluid_synth_key_pressure", Find(library, "fluid_synth_key_pressure", &api->keyPressure)},
      {"fluid_synth_pitch_bend", Find(library, "fluid_synth_pitch_bend", &api->pitchBend)},
      {"fluid_synth_sysex", Find(library, "fluid_synth_sysex", &api->sysEx)},
      {"fluid_synth_system_reset", Find(library, "fluid_synth_system_reset", &api->systemReset)},
      {"fluid_synth_all_sounds_off",
       Find(library, "fluid_synth_all_sounds_off", &api->allSoundsOff)},
      {"fluid_synth_write_float", Find(library, "fluid_synth_write_float", &api->writeFloat)},
  };
  for (const Entry& entry : entries) {
    if (!entry.found) {
      *missing = entry.symbol;
      return false;
    }
  }
  return true;
}

}  // namespace

void* LoadFluidApi(const char* path, FluidApi* api, std::string* why) {
  const char* name = path != nullptr ? path : kFluidLibraryName;
  void* library = OpenSharedLibrary(name);
  if (library == nullptr) {
    *why = std::string(name) + " could not be loaded: " +
           (path != nullptr ? "no such library, or not one for this machine"
#ifdef _WIN32
                            : "put FluidSynth's DLLs (version 2.2 or later) beside the program");
#else
                            : "install FluidSynth 2 (Debian and Ubuntu: apt-get install "
                              "libfluidsynth3; Fedora: dnf install fluidsynth-libs)");
#endif
    return nullptr;
  }
  const char* missing = nullptr;
  if (!FindAll(library, api, &missing)) {
    CloseSharedLibrary(library);
    *why = std::string(name) + " is not FluidSynth 2: it has no " + missing;
    return nullptr;
  }
  return library;
}

}  // namespace scorlane
