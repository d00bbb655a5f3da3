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

void DescribeWideFileProblem(const char* fileName, char* out, size_t size) {
  std::wstring wide;
  const bool isWide = WideName(fileName, &wide);
  const DWORD attributes =
      isWide ? GetFileAttributesW(wide.c_str()) : GetFileAttributesA(fileName);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      std::snprintf(out, size, "No such file or directory");
    } else if (error == ERROR_ACCESS_DENIED) {
      std::snprintf(out, size, "Permission denied");
    } else {
      std::snprintf(out, size, "cannot be opened (Windows error %lu)", error);
    }
    return;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    std::snprintf(out, size, "is a folder, not a file");
    return;
  }
  HANDLE raw = isWide ? CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                      : CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      std::snprintf(out, size, "Permission denied");
    } else if (error == ERROR_SHARING_VIOLATION) {
      std::snprintf(out, size, "is in use by another program");
    } else {
      std::snprintf(out, size, "cannot be opened (Windows error %lu)", error);
    }
    return;
  }
  FileHandle file(raw);
  LARGE_INTEGER length;
  if (GetFileType(raw) != FILE_TYPE_DISK) {
    std::snprintf(out, size, "is not a regular file");
  } else if (!GetFileSizeEx(raw, &length)) {
    std::snprintf(out, size, "cannot be read");
  } else if (length.QuadPart == 0) {
    std::snprintf(out, size, "is empty");
  } else if (length.QuadPart > INT32_MAX) {
    std::snprintf(out, size, "is larger than 2 GiB - 1 byte");
  } else {
    std::snprintf(out, size, "%s", "");
  }
}

}  // namespace

void DescribeFileProblem(const char* fileName, char* out, size_t size) noexcept {
  try {
    DescribeWideFileProblem(fileName, out, size);
  } catch (const std::exception&) {
    std::snprintf(out, size, "cannot be read");  // the wide name could not be made
  }
}

}  // namespace scorlane
