#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "reader/file_system.h"

namespace scorlane {

namespace {

// File names arrive as bytes. A name that is valid UTF-8 (what most engines
// pass) is opened through the wide calls, so that any Unicode name works; any
// other name is opened as the ANSI bytes it is (what lua.exe passes from its
// command line). Returns false for a name that is not valid UTF-8.
bool WideName(const char* fileName, std::wstring* wide) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, fileName, -1, nullptr, 0);
  if (length <= 0) return false;
  wide->resize(static_cast<size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, fileName, -1, &(*wide)[0], length) ==
         length;
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<FILE, FileCloser>;

}  // namespace

int64_t QueryFileSize(const char* fileName) {
  std::wstring wide;
  // Open an existing file for reading, sharing reads; a directory cannot be
  // opened this way, and a pipe or device is turned away by its type below.
  HANDLE raw = WideName(fileName, &wide)
                   ? CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                   : CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return -1;
  FileHandle file(raw);
  if (GetFileType(raw) != FILE_TYPE_DISK) return -1;
  // The whole 64-bit size: its low part alone would load the wrong bytes of a
  // file above 4 GiB.
  LARGE_INTEGER size;
  if (!GetFileSizeEx(raw, &size)) return -1;
  return static_cast<int64_t>(size.QuadPart);
}

int64_t ReadWholeFile(const char* fileName, uint8_t* buffer, size_t size) {
  std::wstring wide;
  FilePointer file(WideName(fileName, &wide) ? _wfopen(wide.c_str(), L"rb")
                                             : std::fopen(fileName, "rb"));
  if (!file) return -1;
  size_t done = 0;
  while (done < size) {
    const size_t got = std::fread(buffer + done, 1, size - done, file.get());
    if (got == 0) break;
    done += got;
  }
  return static_cast<int64_t>(done);
}

namespace {

// The usual reasons a look at a file fails, in words; null for the others.
const char* OpenFailure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_SHARING_VIOLATION: return "is in use by another program";
    default: return nullptr;
  }
}

void NotOpened(FileFacts* facts) {
  const DWORD error = GetLastError();
  facts->openError = static_cast<long>(error);
  facts->openFailure = OpenFailure(error);
}

void LookAtWideFile(const char* fileName, FileFacts* facts) {
  std::wstring wide;
  const bool isWide = WideName(fileName, &wide);
  const DWORD attributes =
      isWide ? GetFileAttributesW(wide.c_str()) : GetFileAttributesA(fileName);
  if (attributes == INVALID_FILE_ATTRIBUTES) return NotOpened(facts);
  // A folder cannot be opened as a file: its attributes say what it is.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    facts->opened = facts->described = facts->folder = true;
    return;
  }
  HANDLE raw = isWide ? CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                      : CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return NotOpened(facts);
  FileHandle file(raw);
  facts->opened = true;
  LARGE_INTEGER length;
  facts->described = GetFileSizeEx(raw, &length) != 0;
  facts->regular = GetFileType(raw) == FILE_TYPE_DISK;
  if (facts->described) facts->size = static_cast<int64_t>(length.QuadPart);
}

}  // namespace

FileFacts LookAtFile(const char* fileName) noexcept {
  FileFacts facts;
  try {
    LookAtWideFile(fileName, &facts);
  } catch (const std::exception&) {
    facts = FileFacts{};  // the wide name could not be made: nothing is known
    facts.opened = true;
  }
  return facts;
}

}  // namespace scorlane
