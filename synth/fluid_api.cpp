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

// Finds `symbol` and stores it in `slot`, of whatever function type it has;
// names it in `missing` when the library lacks it.
template <typename Function>
bool Find(void* library, const char* symbol, Function* slot, const char** missing) {
  void* address = FindSharedSymbol(library, symbol);
  // A data pointer turned into a function pointer: what dlsym is for.
  *slot = reinterpret_cast<Function>(reinterpret_cast<uintptr_t>(address));
  if (address == nullptr) *missing = symbol;
  return address != nullptr;
}

bool FindAll(void* library, FluidApi* api, const char** missing) {
  const char** m = missing;
  return Find(library, "new_fluid_settings", &api->newSettings, m) &&
         Find(library, "delete_fluid_settings", &api->deleteSettings, m) &&
         Find(library, "fluid_settings_setint", &api->settingsSetInt, m) &&
         Find(library, "fluid_settings_setnum", &api->settingsSetNum, m) &&
         Find(library, "new_fluid_synth", &api->newSynth, m) &&
         Find(library, "delete_fluid_synth", &api->deleteSynth, m) &&
         Find(library, "fluid_synth_sfload", &api->loadSoundFont, m) &&
         Find(library, "new_fluid_defsfloader", &api->newDefaultLoader, m) &&
         Find(library, "fluid_sfloader_set_callbacks", &api->setLoaderCallbacks, m) &&
         Find(library, "fluid_synth_add_sfloader", &api->addLoader, m) &&
         Find(library, "fluid_synth_noteon", &api->noteOn, m) &&
         Find(library, "fluid_synth_noteoff", &api->noteOff, m) &&
         Find(library, "fluid_synth_cc", &api->controlChange, m) &&
         Find(library, "fluid_synth_program_change", &api->programChange, m) &&
         Find(library, "fluid_synth_channel_pressure", &api->channelPressure, m) &&
         Find(library, "fluid_synth_key_pressure", &api->keyPressure, m) &&
         Find(library, "fluid_synth_pitch_bend", &api->pitchBend, m) &&
         Find(library, "fluid_synth_sysex", &api->sysEx, m) &&
         Find(library, "fluid_synth_system_reset", &api->systemReset, m) &&
         Find(library, "fluid_synth_all_sounds_off", &api->allSoundsOff, m) &&
         Find(library, "fluid_synth_write_float", &api->writeFloat, m);
}

}  // namespace

void* LoadFluidApi(const char* path, FluidApi* api, std::string* why) {
  const char* name = path != nullptr ? path : kFluidLibraryName;
  std::string system;
  void* library = OpenSharedLibrary(name, &system);
  if (library == nullptr) {
    // The system's words tell a missing library from one that needs another
    // that is missing, or one built for another machine.
    *why = std::string(name) + " could not be loaded (" + system + ")";
    if (path == nullptr) {
#ifdef _WIN32
      *why += ": put FluidSynth's DLLs (version 2.2 or later) beside the program";
#else
      *why += ": install FluidSynth 2 (Debian and Ubuntu: apt-get install libfluidsynth3; "
              "Fedora: dnf install fluidsynth-libs)";
#endif
    }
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
