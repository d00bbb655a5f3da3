// The functions of SoundTouch's C interface (libSoundTouchDll, version 2)
// that the stretcher calls, declared here and found at run time as
// FluidSynth's are: every build works without the library.
#pragma once

#include <string>

namespace scorlane {

struct SoundTouchApi {
  void* (*createInstance)();
  void (*destroyInstance)(void*);
  void (*setTempo)(void*, float tempo);
  int (*setChannels)(void*, unsigned int channels);
  int (*setSampleRate)(void*, unsigned int rate);
  int (*flush)(void*);
  void (*putSamples)(void*, const short* samples, unsigned int frames);
  unsigned int (*receiveSamples)(void*, short* out, unsigned int frames);
  unsigned int (*numSamples)(void*);
  void (*clear)(void*);
};

// The library a bare name finds on this platform.
extern const char* const kSoundTouchLibraryName;

// Opens SoundTouch (`path`, or kSoundTouchLibraryName when null) and fills
// `api`. Returns the library's handle, for CloseSharedLibrary, or nullptr
// with what went wrong in `why`: what to install when the library is not there.
void* LoadSoundTouchApi(const char* path, SoundTouchApi* api, std::string* why);

}  // namespace scorlane
