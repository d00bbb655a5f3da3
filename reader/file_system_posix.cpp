#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "reader/file_system.h"

namespace scorlane {

namespace {

// Opens a regular file for reading, or returns -1. O_NONBLOCK keeps the open of
// a FIFO from waiting for a writer; the file type check then turns it away.
int OpenRegularFile(const char* fileName, struct stat* info) {
  const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int64_t QueryFileSize(const char* fileName) {
  struct stat info;
  const int fd = OpenRegularFile(fileName, &info);
  if (fd < 0) return -1;
  ::close(fd);
  return static_cast<int64_t>(info.st_size);
}

int64_t ReadWholeFile(const char* fileName, uint8_t* buffer, size_t size) {
  struct stat info;
  const int fd = OpenRegularFile(fileName, &info);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  return static_cast<int64_t>(done);
}

namespace {

// The usual reasons an open fails, spelt out without strerror, which is not
// safe on several threads at once.
const char* OpenFailure(int error) {
  switch (error) {
    case ENOENT: return "No such file or directory";
    case ENOTDIR: return "a folder of its path is not a folder";
    case EACCES:
    case EPERM: return "Permission denied";
    case ENAMETOOLONG: return "the name is too long";
    case ELOOP: return "too many symbolic links";
    default: return nullptr;
  }
}

}  // namespace

void DescribeFileProblem(const char* fileName, char* out, size_t size) noexcept {
  const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    const char* known = OpenFailure(error);
    if (known != nullptr) {
      std::snprintf(out, size, "%s", known);
    } else {
      std::snprintf(out, size, "cannot be opened (error %d)", error);
    }
    return;
  }
  struct stat info;
  const bool described = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (!described) {
    std::snprintf(out, size, "cannot be read");
  } else if (S_ISDIR(info.st_mode)) {
    std::snprintf(out, size, "is a folder, not a file");
  } else if (!S_ISREG(info.st_mode)) {
    std::snprintf(out, size, "is not a regular file");
  } else if (info.st_size == 0) {
    std::snprintf(out, size, "is empty");
  } else if (info.st_size > INT32_MAX) {
    std::snprintf(out, size, "is larger than 2 GiB - 1 byte");
  } else {
    std::snprintf(out, size, "%s", "");
  }
}

}  // namespace scorlane
