#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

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

FileFacts LookAtFile(const char* fileName) noexcept {
  FileFacts facts;
  const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    facts.openError = errno;
    facts.openFailure = OpenFailure(errno);
    return facts;
  }
  facts.opened = true;
  struct stat info;
  facts.described = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (facts.described) {
    facts.folder = S_ISDIR(info.st_mode);
    facts.regular = S_ISREG(info.st_mode);
    facts.size = static_cast<int64_t>(info.st_size);
  }
  return facts;
}

}  // namespace scorlane
