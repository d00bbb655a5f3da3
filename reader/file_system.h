// The two file operations a load needs. One implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scorlane {

// Size in bytes of the named file, or -1 when it cannot be opened for reading or
// is not a regular file (a directory, a FIFO or a device has no size to load).
int64_t QueryFileSize(const char* fileName);

// Reads up to `size` bytes from the start of the named file into `buffer`.
// Returns the number of bytes actually read (fewer when the file shrank since
// its size was taken), or -1 when the file cannot be opened for reading.
int64_t ReadWholeFile(const char* fileName, uint8_t* buffer, size_t size);

// What a second look at a file that would not load finds: enough to say why.
struct FileFacts {
  bool opened = false;            // it could be opened for reading
  const char* openFailure = nullptr;  // when not: the usual reason in words, if known
  long openError = 0;             // when not, and the reason is not known: the system's code
  bool described = false;         // its type and size could be had
  bool folder = false;
  bool regular = false;           // a plain file, not a device, pipe or folder
  int64_t size = 0;
};

// Looks at the named file again. Allocates nothing on POSIX; never throws.
FileFacts LookAtFile(const char* fileName) noexcept;

}  // namespace scorlane
