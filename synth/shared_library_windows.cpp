#include "synth/shared_library.h"

#include <windows.h>

#include <string>

namespace scorlane {

void* OpenSharedLibrary(const char* name) noexcept {
  const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
  if (count <= 0) return nullptr;
  try {
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, &wide[0], count);
    // No dialog box when the library or one it needs is missing.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(wide.c_str());
    SetErrorMode(previous);
    HMODULE pinned = nullptr;
    if (module != nullptr) {
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(module), &pinned);
    }
    return reinterpret_cast<void*>(module);
  } catch (...) {
    return nullptr;
  }
}

void* FindSharedSymbol(void* library, const char* symbol) noexcept {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

void CloseSharedLibrary(void* library) noexcept { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace scorlane
