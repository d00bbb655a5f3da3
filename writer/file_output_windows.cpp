/*
 * Replaces a file by way of a temporary neighbour, through the wide Windows calls. The path
 * becomes UTF-16 first and the temporary name is built from it; the bytes are then written and
 * flushed, and the handle is closed before the move. The steps share the thread's last error,
 * which Fail reads for its message, so cleanup after a failed write or move has to save and
 * restore it.
 */
#include <windows.h>

#include <cwchar>
#include <string>

#include "writer/file_output.h"

namespace scorlane {

namespace {

// A name that is valid UTF-8 goes through the wide calls, as the reader's do;
// any other is taken as the ANSI bytes it is.
std::wstring WideName(const std::string& name) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.c_str(), -1, nullptr, 0);
  std::wstring wide;
  if (length > 0) {
    wide.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.c_str(), -1, &wide[0], length);
  } else {
    const int ansi = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
    if (ansi <= 0) return wide;
    wide.resize(static_cast<size_t>(ansi));
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, &wide[0], ansi);
  }
  // Given a length of -1, both conversions count the terminating null. It is cut off here, or it
  // would stand in the temporary name before the suffix.
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

bool Fail(const std::string& what, std::string* error) {
  *error = what + ": Windows error " + std::to_string(GetLastError());
  return false;
}

}  // namespace

bool SaveFileAtomically(const char* path, const std::string& bytes, std::string* error) {
  const std::wstring target = WideName(path);
  if (target.empty()) return Fail(std::string("cannot name ") + path, error);
  // The new file sits beside the target, under a name no other writer picks.
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount() + attempt) + L".tmp";
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    // CREATE_NEW does not open an existing file. Only a taken name is worth another number; other
    // errors, such as a missing folder, end the loop at once.
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return Fail(std::string("cannot create a file beside ") + path, error);
  const char* data = bytes.data();
  size_t left = bytes.size();
  bool written = true;
  while (written && left > 0) {
    DWORD done = 0;
    // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB.
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    written = WriteFile(file, data, chunk, &done, nullptr) != 0;
    data += done;
    left -= done;
  }
  written = written && FlushFileBuffers(file) != 0;
  const DWORD writeError = GetLastError();
  // The file was opened without sharing, so it must be closed before it can be deleted or moved.
  CloseHandle(file);
  if (!written) {
    DeleteFileW(temporary.c_str());
    SetLastError(writeError);
    return Fail(std::string("cannot write ") + path, error);
  }
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD moveError = GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(moveError);
    return Fail(std::string("cannot replace ") + path, error);
  }
  return true;
}

}  // namespace scorlane
