// A stand-in for FluidSynth: a library that exports the functions the player
// opens, with a plain sine per note. It lets the player's loading, event
// timing, chunking, seek and mute be tested where FluidSynth cannot be had
// (Windows under Wine) and fuzzed without FluidSynth's own cost.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "synth/fluid_api.h"

#ifdef _WIN32
// The player looks these functions up by name, so C linkage keeps the names unmangled, and
// dllexport puts them in the DLL's export table.
#define STAND_IN_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps a function in the dynamic symbol table even when the library is
// compiled with hidden visibility.
#define STAND_IN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The functions take the player's own declared types, so that a call through
// them is a call of the type the function has.
using scorlane::FluidClose;
using scorlane::FluidOpen;
using scorlane::FluidRead;
using scorlane::FluidSeek;
using scorlane::FluidTell;

namespace {

constexpr int kChannels = 16;
constexpr int kKeys = 128;
constexpr int kOk = 0;
constexpr int kFailed = -1;
constexpr double kTwoPi = 6.283185307179586;

// One slot per channel and key, so a second note-on for a sounding key replaces the voice instead
// of adding another. An off voice keeps its other fields, but rendering skips it.
struct Voice {
  bool on = false;
  double amplitude = 0;
  double phase = 0;  // in cycles
};

}  // namespace

namespace scorlane {

// new_fluid_synth copies both values, so a setting changed afterwards does not reach a synth that
// already exists.
struct FluidSettings {
  double rate = 44100;
  double gain = 0.2;
};

// The callbacks stay null until fluid_sfloader_set_callbacks fills them. fluid_synth_sfload calls
// them unchecked, so they must be set before a font is loaded through this loader.
struct FluidSoundFontLoader {
  FluidOpen open = nullptr;
  FluidRead read = nullptr;
  FluidSeek seek = nullptr;
  FluidTell tell = nullptr;
  FluidClose close = nullptr;
};

// The rate, gain, volume and bend fields have no initial values here. new_fluid_synth must fill
// them before anything renders.
struct FluidSynth {
  double rate;
  double gain;
  std::vector<FluidSoundFontLoader*> loaders;
  bool loaded = false;
  int volume[kChannels];
  int bend[kChannels];
  Voice voices[kChannels][kKeys];
};

}  // namespace scorlane

using Settings = scorlane::FluidSettings;
using Loader = scorlane::FluidSoundFontLoader;
using Synth = scorlane::FluidSynth;

namespace {

// Shared by creation and system reset. Every channel gets volume 100 and a centred wheel, and
// every voice falls silent with its phase at zero. Rate, gain and loaders are left alone.
void ResetChannels(Synth* synth) {
  for (int c = 0; c < kChannels; ++c) {
    synth->volume[c] = 100;
    synth->bend[c] = 8192;
    for (Voice& voice : synth->voices[c]) voice = Voice{};
  }
}

// A SoundFont as far as the stand-in cares: a RIFF file of form sfbk whose
// size field matches its bytes.
bool LooksLikeSoundFont(const unsigned char* head, long long size) {
  // The size test also rejects the -1 that stands for a size that could not be measured.
  if (size < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0) {
    return false;
  }
  // The size field is little-endian and leaves out the eight bytes before the form name. A bare
  // 12-byte header must declare 4, since 4 + 8 = 12. The top byte is widened before its shift
  // because a byte of 0x80 or more would overflow an int.
  const long long declared = head[4] | head[5] << 8 | head[6] << 16 | (long long)head[7] << 24;
  return declared + 8 == size;
}

}  // namespace

// The nothrow form reports a lack of memory as null, so no exception crosses the C interface.
STAND_IN_EXPORT Settings* new_fluid_settings() { return new (std::nothrow) Settings; }
STAND_IN_EXPORT void delete_fluid_settings(Settings* settings) { delete settings; }

STAND_IN_EXPORT int fluid_settings_setint(Settings*, const char*, int) { return kOk; }

// A name other than these two is ignored but still reported as accepted.
STAND_IN_EXPORT int fluid_settings_setnum(Settings* s, const char* name, double value) {
  if (std::strcmp(name, "synth.sample-rate") == 0) s->rate = value;
  if (std::strcmp(name, "synth.gain") == 0) s->gain = value;
  return kOk;
}

STAND_IN_EXPORT Synth* new_fluid_synth(Settings* settings) {
  Synth* synth = new (std::nothrow) Synth;
  if (synth == nullptr) return nullptr;
  synth->rate = settings->rate;
  synth->gain = settings->gain;
  ResetChannels(synth);
  return synth;
}

// Added loaders are deleted here, so a caller must not delete them as well.
STAND_IN_EXPORT void delete_fluid_synth(Synth* s) {
  for (Loader* loader : s->loaders) delete loader;
  delete s;
}

STAND_IN_EXPORT Loader* new_fluid_defsfloader(Settings*) { return new (std::nothrow) Loader; }

STAND_IN_EXPORT int fluid_sfloader_set_callbacks(Loader* loader, FluidOpen open, FluidRead read,
                                                 FluidSeek seek, FluidTell tell, FluidClose close) {
  *loader = Loader{open, read, seek, tell, close};
  return kOk;
}

// The synthesizer owns the loader from here, also when it cannot keep it.
STAND_IN_EXPORT void fluid_synth_add_sfloader(Synth* synth, Loader* loader) {
  // Growing the vector may throw. Catching it here keeps the exception inside the library, and
  // deleting the loader keeps the promise of ownership.
  try {
    synth->loaders.push_back(loader);
  } catch (...) {
    delete loader;
  }
}

STAND_IN_EXPORT int fluid_synth_sfload(Synth* s, const char* name, int) {
  unsigned char head[12];
  for (Loader* loader : s->loaders) {
    void* handle = loader->open(name);
    // A null handle passes the name to the next loader. The first loader that opens it decides the
    // result, and a bad font there fails the call without trying the others or the file system.
    if (handle == nullptr) continue;
    long long size = -1;
    if (loader->seek(handle, 0, SEEK_END) == kOk) size = loader->tell(handle);
    // Measuring the size left the position at the end, so the read must be preceded by a rewind.
    // The order of the conditions also ensures that head is examined only after it was filled.
    const bool ok = loader->seek(handle, 0, SEEK_SET) == kOk &&
                    loader->read(head, 12, handle) == kOk && LooksLikeSoundFont(head, size);
    // Closing before the result is tested releases the handle on both paths.
    loader->close(handle);
    if (!ok) return kFailed;
    s->loaded = true;
    return 1;
  }
  // Reached when no loader opened the name, which is then taken as a path on disk.
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return kFailed;
  const bool read = std::fread(head, 1, 12, file) == 12 && std::fseek(file, 0, SEEK_END) == 0;
  const long size = std::ftell(file);
  std::fclose(file);
  if (!read || !LooksLikeSoundFont(head, size)) return kFailed;
  s->loaded = true;
  return 1;
}

STAND_IN_EXPORT int fluid_synth_noteon(Synth* s, int channel, int key, int velocity) {
  if (channel < 0 || channel >= kChannels || key < 0 || key >= kKeys) return kFailed;
  // As in MIDI, a note-on with velocity 0 is a note-off.
  if (velocity == 0) {
    s->voices[channel][key].on = false;
    return kOk;
  }
  // A new note starts at phase zero. Velocity 64 gives an amplitude of 64 / 127, about 0.504.
  s->voices[channel][key] = Voice{true, velocity / 127.0, 0};
  return kOk;
}

STAND_IN_EXPORT int fluid_synth_noteoff(Synth* synth, int channel, int key) {
  if (channel < 0 || channel >= kChannels || key < 0 || key >= kKeys) return kFailed;
  synth->voices[channel][key].on = false;
  return kOk;
}

STAND_IN_EXPORT int fluid_synth_cc(Synth* synth, int channel, int controller, int value) {
  if (channel < 0 || channel >= kChannels) return kFailed;
  // Controller 7 is the channel volume. The others are accepted without effect.
  if (controller == 7) synth->volume[channel] = value;
  return kOk;
}

STAND_IN_EXPORT int fluid_synth_program_change(Synth*, int, int) { return kOk; }
STAND_IN_EXPORT int fluid_synth_channel_pressure(Synth*, int, int) { return kOk; }
STAND_IN_EXPORT int fluid_synth_key_pressure(Synth*, int, int, int) { return kOk; }

STAND_IN_EXPORT int fluid_synth_pitch_bend(Synth* synth, int channel, int value) {
  if (channel < 0 || channel >= kChannels) return kFailed;
  synth->bend[channel] = value;
  return kOk;
}

STAND_IN_EXPORT int fluid_synth_sysex(Synth*, const char*, int, char*, int*, int*, int) {
  return kOk;
}

STAND_IN_EXPORT int fluid_synth_system_reset(Synth* synth) {
  ResetChannels(synth);
  return kOk;
}

STAND_IN_EXPORT int fluid_synth_all_sounds_off(Synth* s, int channel) {
  for (int c = 0; c < kChannels; ++c) {
    // A negative channel silences all sixteen.
    if (channel >= 0 && c != channel) continue;
    for (Voice& voice : s->voices[c]) voice.on = false;
  }
  return kOk;
}

// Every sounding key a sine at its frequency, bent by the channel's wheel at a
// range of two semitones, scaled by velocity, volume and gain.
STAND_IN_EXPORT int fluid_synth_write_float(Synth* s, int frames, void* left, int leftOffset,
                                            int leftStep, void* right, int rightOffset,
                                            int rightStep) {
  // Offsets and steps count floats, not bytes. With both pointers on one buffer, offsets 0 and 1
  // and steps of 2, left goes to 0, 2, 4 and right to 1, 3, 5.
  float* l = static_cast<float*>(left) + leftOffset;
  float* r = static_cast<float*>(right) + rightOffset;
  // The voices are added to the output below, so it must start at zero. With no voice on, this
  // leaves silence.
  for (int i = 0; i < frames; ++i) {
    l[i * leftStep] = 0;
    r[i * rightStep] = 0;
  }
  for (int c = 0; c < kChannels; ++c) {
    const double volume = s->volume[c] / 127.0;
    // The wheel's centre, 8192, gives 0 semitones. The lowest value, 0, gives -2, and 16383 gives
    // just under +2.
    const double bend = (s->bend[c] - 8192) / 8192.0 * 2;
    for (int key = 0; key < kKeys; ++key) {
      Voice& voice = s->voices[c][key];
      if (!voice.on) continue;
      // The step is in cycles per frame. Key 69 unbent is 440 Hz, which at a rate of 44100
      // advances about 0.00998 of a cycle each frame.
      const double step = 440 * std::pow(2.0, (key - 69 + bend) / 12) / s->rate;
      const double amplitude = s->gain * voice.amplitude * volume * volume;
      for (int i = 0; i < frames; ++i) {
        const float value = static_cast<float>(amplitude * std::sin(kTwoPi * voice.phase));
        l[i * leftStep] += value;
        r[i * rightStep] += value;
        // The phase lives in the voice and carries over to the next call, so a note rendered in
        // several chunks continues its wave without a jump at the seams.
        voice.phase += step;
        // Dropping whole cycles keeps the phase below 1, so a long note does not lose precision.
        voice.phase -= std::floor(voice.phase);
      }
    }
  }
  return kOk;
}
