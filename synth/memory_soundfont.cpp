#include "synth/memory_soundfont.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

namespace scorlane {

namespace {

// FluidSynth's callbacks carry no pointer of ours but the file name, so the
// name carries the bytes' address and size.
constexpr char kPrefix[] = "scorlane-memory:";

// What happened to the bytes since the last look, on this thread: whether the
// loader was asked for them, and whether it could not open them for want of
// memory.
thread_local bool asked = false;
thread_local bool ranShort = false;

struct MemoryFile {
  const uint8_t* bytes;
  size_t size;
  size_t at;
};

void* Open(const char* name) {
  if (std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0) return nullptr;
  asked = true;
  uintmax_t address = 0, size = 0;
  if (std::sscanf(name + sizeof(kPrefix) - 1, "%" SCNxMAX ":%" SCNuMAX, &address, &size) != 2) {
    return nullptr;
  }
  auto* file = new (std::nothrow) MemoryFile{
      reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address)),
      static_cast<size_t>(size), 0};
  if (file == nullptr) ranShort = true;
  return file;
}

int Read(void* buffer, long long count, void* handle) {
  MemoryFile& file = *static_cast<MemoryFile*>(handle);
  if (count < 0 || static_cast<unsigned long long>(count) > file.size - file.at) {
    return kFluidFailed;
  }
  if (count > 0) std::memcpy(buffer, file.bytes + file.at, static_cast<size_t>(count));
  file.at += static_cast<size_t>(count);
  return kFluidOk;
}

int Seek(void* handle, long long offset, int origin) {
  MemoryFile& file = *static_cast<MemoryFile*>(handle);
  long long base = 0;
  if (origin == SEEK_CUR) {
    base = static_cast<long long>(file.at);
  } else if (origin == SEEK_END) {
    base = static_cast<long long>(file.size);
  } else if (origin != SEEK_SET) {
    return kFluidFailed;
  }
  // Compared before adding: no sum can overflow.
  if (offset < -base || offset > static_cast<long long>(file.size) - base) return kFluidFailed;
  file.at = static_cast<size_t>(base + offset);
  return kFluidOk;
}

long long Tell(void* handle) { return static_cast<long long>(static_cast<MemoryFile*>(handle)->at); }

int Close(void* handle) {
  delete static_cast<MemoryFile*>(handle);
  return kFluidOk;
}

}  // namespace

bool AddMemoryLoader(const FluidApi& api, FluidSettings* settings, FluidSynth* synth) {
  FluidSoundFontLoader* loader = api.newDefaultLoader(settings);
  if (loader == nullptr) return false;
  api.setLoaderCallbacks(loader, Open, Read, Seek, Tell, Close);
  // The synthesizer owns the loader from here, and tries it before its own.
  api.addLoader(synth, loader);
  return true;
}

bool MemoryLoaderRanShort() {
  const bool was = ranShort || !asked;
  ranShort = asked = false;
  return was;
}

void MemorySoundFontName(const uint8_t* bytes, size_t size, char (&name)[kMemoryNameSize]) {
  std::snprintf(name, kMemoryNameSize, "%s%" PRIxMAX ":%" PRIuMAX, kPrefix,
                static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(bytes)),
                static_cast<uintmax_t>(size));
}

}  // namespace scorlane
