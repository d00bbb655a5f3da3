// The functions of FluidSynth (version 2 or later) that the player calls,
// declared here and found at run time, so that nothing links against the
// library: every build works without it, and a program that never plays a song
// never needs it.
#pragma once

#include <string>

namespace scorlane {

// FluidSynth's own types, only ever handled by pointer.
struct FluidSettings;
struct FluidSynth;
struct FluidSoundFontLoader;

// The loader callbacks FluidSynth reads a SoundFont through.
using FluidOpen = void* (*)(const char* fileName);
using FluidRead = int (*)(void* buffer, long long count, void* handle);
using FluidSeek = int (*)(void* handle, long long offset, int origin);
using FluidClose = int (*)(void* handle);
using FluidTell = long long (*)(void* handle);

constexpr int kFluidOk = 0;
constexpr int kFluidFailed = -1;

struct FluidApi {
  FluidSettings* (*newSettings)();
  void (*deleteSettings)(FluidSettings*);
  int (*settingsSetInt)(FluidSettings*, const char*, int);
  int (*settingsSetNum)(FluidSettings*, const char*, double);
  FluidSynth* (*newSynth)(FluidSettings*);
  void (*deleteSynth)(FluidSynth*);
  int (*loadSoundFont)(FluidSynth*, const char* fileName, int resetPresets);
  FluidSoundFontLoader* (*newDefaultLoader)(FluidSettings*);
  int (*setLoaderCallbacks)(FluidSoundFontLoader*, FluidOpen, FluidRead, FluidSeek, FluidTell,
                            FluidClose);
  void (*addLoader)(FluidSynth*, FluidSoundFontLoader*);
  int (*noteOn)(FluidSynth*, int channel, int key, int velocity);
  int (*noteOff)(FluidSynth*, int channel, int key);
  int (*controlChange)(FluidSynth*, int channel, int controller, int value);
  int (*programChange)(FluidSynth*, int channel, int program);
  int (*channelPressure)(FluidSynth*, int channel, int value);
  int (*keyPressure)(FluidSynth*, int channel, int key, int value);
  int (*pitchBend)(FluidSynth*, int channel, int value);
  int (*sysEx)(FluidSynth*, const char* data, int length, char* response, int* responseLength,
               int* handled, int dryRun);
  int (*systemReset)(FluidSynth*);
  int (*allSoundsOff)(FluidSynth*, int channel);
  int (*writeFloat)(FluidSynth*, int frames, void* left, int leftOffset, int leftStep,
                    void* right, int rightOffset, int rightStep);
};

// The library a bare name finds on this platform.
extern const char* const kFluidLibraryName;

// Opens FluidSynth (`path`, or kFluidLibraryName when null) and fills `api`.
// Returns the library's handle, for CloseSharedLibrary, or nullptr with what
// went wrong in `why`: what to install when the library is not there.
void* LoadFluidApi(const char* path, FluidApi* api, std::string* why);

}  // namespace scorlane
