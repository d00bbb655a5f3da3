/*
 * Opens the FluidSynth shared library at run time and fills a FluidApi with pointers to its
 * functions. LoadFluidApi opens the library, then FindAll looks up each function by its exported
 * name, and one missing name fails the whole load. The pointers are good only while the library
 * stays open, so the returned handle has to outlast every call made through the table.
 */
#include "synth/fluid_api.h"

#include "synth/shared_library.h"

namespace scorlane {

#ifdef _WIN32
const char* const kFluidLibraryName = "libfluidsynth-3.dll";
#else
const char* const kFluidLibraryName = "libfluidsynth.so.3";
#endif

namespace {

// The generic lambda lets each slot keep its own function pointer type. The && chain stops at the
// first lookup that fails, so `missing` concerns that symbol and later slots are not filled.
bool FindAll(void* library, FluidApi* api, const char** missing) {
  const auto Find = [library, missing](const char* symbol, auto* slot) {
    return FindSharedFunction(library, symbol, slot, missing);
  };
  return Find("new_fluid_settings", &api->newSettings) &&
         Find("delete_fluid_settings", &api->deleteSettings) &&
         Find("fluid_settings_setint", &api->settingsSetInt) &&
         Find("fluid_settings_setnum", &api->settingsSetNum) &&
         Find("new_fluid_synth", &api->newSynth) &&
         Find("delete_fluid_synth", &api->deleteSynth) &&
         Find("fluid_synth_sfload", &api->loadSoundFont) &&
         Find("new_fluid_defsfloader", &api->newDefaultLoader) &&
         Find("fluid_sfloader_set_callbacks", &api->setLoaderCallbacks) &&
         Find("fluid_synth_add_sfloader", &api->addLoader) &&
         Find("fluid_synth_noteon", &api->noteOn) &&
         Find("fluid_synth_noteoff", &api->noteOff) &&
         Find("fluid_synth_cc", &api->controlChange) &&
         Find("fluid_synth_program_change", &api->programChange) &&
         Find("fluid_synth_channel_pressure", &api->channelPressure) &&
         Find("fluid_synth_key_pressure", &api->keyPressure) &&
         Find("fluid_synth_pitch_bend", &api->pitchBend) &&
         Find("fluid_synth_sysex", &api->sysEx) &&
         Find("fluid_synth_system_reset", &api->systemReset) &&
         Find("fluid_synth_all_sounds_off", &api->allSoundsOff) &&
         Find("fluid_synth_write_float", &api->writeFloat);
}

}  // namespace

void* LoadFluidApi(const char* path, FluidApi* api, std::string* why) {
#ifdef _WIN32
  const char* install = ": put FluidSynth's DLLs (version 2.2 or later) beside the program";
#else
  const char* install =
      ": install FluidSynth 2 (Debian and Ubuntu: apt-get install libfluidsynth3; "
      "Fedora: dnf install fluidsynth-libs)";
#endif
  void* library = OpenRunTimeLibrary(path, kFluidLibraryName, install, why);
  if (library == nullptr) return nullptr;
  const char* name = path != nullptr ? path : kFluidLibraryName;
  const char* missing = nullptr;
  // Some slots may already point into the library that is closed here, so after a null return
  // nothing in `api` may be called.
  if (!FindAll(library, api, &missing)) {
    CloseSharedLibrary(library);
    *why = std::string(name) + " is not FluidSynth 2: it has no " + missing;
    return nullptr;
  }
  // The caller now holds the open library and has to keep the handle to close it later.
  return library;
}

}  // namespace scorlane
