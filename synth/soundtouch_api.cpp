/*
 * Binds SoundTouch's C functions at run time. It opens the library by the caller's path or the
 * platform's default name, then fills a table of function pointers from it. The caller gets the
 * handle only when the whole table is filled; otherwise the reason tells what to install or which
 * function is lacking.
 */
#include "synth/soundtouch_api.h"

#include "synth/shared_library.h"

namespace scorlane {

#if defined(_WIN64)
const char* const kSoundTouchLibraryName = "SoundTouchDll_x64.dll";
#elif defined(_WIN32)
const char* const kSoundTouchLibraryName = "SoundTouchDll.dll";
#else
const char* const kSoundTouchLibraryName = "libSoundTouchDll.so.1";
#endif

namespace {

bool FindAll(void* library, SoundTouchApi* api, const char** missing) {
  // The slot's type is deduced at each call, so one lambda serves functions of different
  // signatures.
  const auto Find = [library, missing](const char* symbol, auto* slot) {
    return FindSharedFunction(library, symbol, slot, missing);
  };
  // The chain stops at the first function not found, so `missing` names that one and the later
  // slots keep the values they had.
  return Find("soundtouch_createInstance", &api->createInstance) &&
         Find("soundtouch_destroyInstance", &api->destroyInstance) &&
         Find("soundtouch_setTempo", &api->setTempo) &&
         Find("soundtouch_setChannels", &api->setChannels) &&
         Find("soundtouch_setSampleRate", &api->setSampleRate) &&
         Find("soundtouch_flush", &api->flush) &&
         Find("soundtouch_putSamples_i16", &api->putSamples) &&
         Find("soundtouch_receiveSamples_i16", &api->receiveSamples) &&
         Find("soundtouch_numSamples", &api->numSamples) &&
         Find("soundtouch_clear", &api->clear);
}

}  // namespace

void* LoadSoundTouchApi(const char* path, SoundTouchApi* api, std::string* why) {
#ifdef _WIN32
  const char* install = ": put SoundTouch's DLL (version 2) beside the program";
#else
  const char* install =
      ": install SoundTouch 2 (Debian and Ubuntu: apt-get install libsoundtouch1; "
      "Fedora: dnf install soundtouch)";
#endif
  void* library = OpenRunTimeLibrary(path, kSoundTouchLibraryName, install, why);
  if (library == nullptr) return nullptr;
  const char* missing = nullptr;
  if (!FindAll(library, api, &missing)) {
    // Slots filled before the failure point into this library, so the caller must not use `api`
    // after a null return.
    CloseSharedLibrary(library);
    *why = std::string(path != nullptr ? path : kSoundTouchLibraryName) +
           " is not SoundTouch's C interface: it has no " + missing;
    return nullptr;
  }
  return library;
}

}  // namespace scorlane
