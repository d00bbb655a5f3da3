/*
 * Opens, searches and closes shared libraries through the dl* calls. A failed open returns null
 * and leaves the reason in the caller's string.
 */
#include "synth/shared_library.h"

#include <dlfcn.h>

namespace scorlane {

void* OpenSharedLibrary(const char* name, std::string* why) noexcept {
  // Local binding: its symbols stay out of the host's namespace.
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    const char* message = dlerror();
    try {
      *why = message != nullptr ? message : "the system gives no reason";
    } catch (...) {
      // Copying the message can run out of memory; the function is noexcept, so an empty reason
      // takes its place.
      why->clear();
    }
  }
  return library;
}

void* FindSharedSymbol(void* library, const char* symbol) noexcept {
  return dlsym(library, symbol);
}

void CloseSharedLibrary(void* library) noexcept { dlclose(library); }

}  // namespace scorlane
