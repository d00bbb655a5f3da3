#include "synth/shared_library.h"

#include <dlfcn.h>

namespace scorlane {

void* OpenSharedLibrary(const char* name) noexcept {
  // Local binding: its symbols stay out of the host's namespace.
  return dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void* FindSharedSymbol(void* library, const char* symbol) noexcept {
  return dlsym(library, symbol);
}

void CloseSharedLibrary(void* library) noexcept { dlclose(library); }

}  // namespace scorlane
