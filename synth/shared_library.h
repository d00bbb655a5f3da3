// Opening a shared library at run time and finding its functions: dlopen on
// POSIX, LoadLibraryW on Windows. One implementation per platform.
#pragma once

#include <cstdint>
#include <string>

namespace scorlane {

// The opened library, or nullptr when it cannot be opened, with the system's
// own words for why in `why` (a missing library, or a missing library it
// needs, or a file of another machine: only the system can tell them apart).
// `name` is UTF-8: a bare file name is looked for where the system looks for
// libraries. Once opened, a library stays in the process until it ends:
// libraries built on GLib's type system, FluidSynth's among them, hang when
// loaded a second time.
void* OpenSharedLibrary(const char* name, std::string* why) noexcept;

// The address of the function `symbol` in `library`, or nullptr.
void* FindSharedSymbol(void* library, const char* symbol) noexcept;

// Lets go of `library`; it stays loaded.
void CloseSharedLibrary(void* library) noexcept;

// Finds `symbol` and stores it in `slot`, of whatever function type it has;
// names it in `missing` when the library lacks it.
template <typename Function>
bool FindSharedFunction(void* library, const char* symbol, Function* slot, const char** missing) {
  void* address = FindSharedSymbol(library, symbol);
  // A data pointer turned into a function pointer: what dlsym is for.
  *slot = reinterpret_cast<Function>(reinterpret_cast<uintptr_t>(address));
  if (address == nullptr) *missing = symbol;
  return address != nullptr;
}

// Opens `path`, or the library `name` when `path` is null. When it cannot,
// `why` says so in the system's words (which tell a missing library from one
// that needs another that is missing, or one built for another machine),
// followed by `install` where the bare name was not found.
inline void* OpenRunTimeLibrary(const char* path, const char* name, const char* install,
                                std::string* why) {
  const char* opened = path != nullptr ? path : name;
  std::string system;
  void* library = OpenSharedLibrary(opened, &system);
  if (library == nullptr) {
    *why = std::string(opened) + " could not be loaded (" + system + ")";
    if (path == nullptr) *why += install;
  }
  return library;
}

}  // namespace scorlane
