/*
 * Opens, searches and closes DLLs through the Win32 loader. Names come in as UTF-8 and are widened
 * for the system; a failed open returns null and leaves the system's message, converted back to
 * UTF-8, in the caller's string. An exception while opening ends as null with an empty reason.
 */
#include "synth/shared_library.h"

#include <windows.h>

#include <string>

namespace scorlane {

namespace {

// The system's message for `code`, in UTF-8, without its line end.
std::string SystemMessage(DWORD code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address here,
  // hence the cast of a pointer to a pointer. The memory is the caller's to release, with
  // LocalFree.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  // The number stands by itself when the system has no text for it: code 126 then gives "error
  // 126".
  std::string message = "error " + std::to_string(code);
  if (length > 0 && text != nullptr) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    if (size > 0) {
      std::string utf8(static_cast<size_t>(size), '\0');
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &utf8[0], size, nullptr,
                          nullptr);
      while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) {
        utf8.pop_back();
      }
      message += ": " + utf8;
    }
  }
  if (text != nullptr) LocalFree(text);
  return message;
}

}  // namespace

void* OpenSharedLibrary(const char* name, std::string* why) noexcept {
  try {
    // The length -1 counts the terminating zero too, so an empty name gives 1 and only a failure
    // gives 0.
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (count <= 0) {
      *why = "the name is not UTF-8";
      return nullptr;
    }
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, &wide[0], count);
    // No dialog box when the library or one it needs is missing.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(wide.c_str());
    // Read at once: SetErrorMode or a later call could overwrite the thread's last error.
    const DWORD code = GetLastError();
    SetErrorMode(previous);
    if (module == nullptr) *why = SystemMessage(code);
    // Pinning keeps the module loaded until the process ends, whatever FreeLibrary calls follow.
    // The module's handle serves as the address inside it that the flag asks for.
    HMODULE pinned = nullptr;
    if (module != nullptr) {
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(module), &pinned);
    }
    return reinterpret_cast<void*>(module);
  } catch (...) {
    why->clear();
    return nullptr;
  }
}

void* FindSharedSymbol(void* library, const char* symbol) noexcept {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

void CloseSharedLibrary(void* library) noexcept { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace scorlane
