// Opening a shared library at run time and finding its functions: dlopen on
// POSIX, LoadLibraryW on Windows. One implementation per platform.
#pragma once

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

}  // namespace scorlane
