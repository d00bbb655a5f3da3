#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "writer/file_output.h"

namespace scorlane {

namespace {

bool Fail(const std::string& what, int code, std::string* error) {
  *error = what + ": " + std::strerror(code);
  return false;
}

// Writes all of `size` bytes, through short writes and interruptions.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool SaveFileAtomically(const char* path, const std::string& bytes, std::string* error) {
  // The new file sits beside the target, so that the rename stays within one
  // file system and replaces the target in one step.
  std::string temporary = std::string(path) + ".XXXXXX";
  const int fd = ::mkstemp(&temporary[0]);
  if (fd < 0) return Fail(std::string("cannot create a file beside ") + path, errno, error);
  // A file-size limit would otherwise end the process with SIGXFSZ; the write
  // then fails with EFBIG instead, as on a full disk.
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  const bool written = WriteAll(fd, bytes.data(), bytes.size());
  const int writeError = errno;
  std::signal(SIGXFSZ, previous == SIG_ERR ? SIG_DFL : previous);
  const bool synced = written && ::fsync(fd) == 0;
  const int syncError = errno;
  const bool closed = ::close(fd) == 0;
  const int closeError = errno;
  if (!written || !synced || !closed) {
    ::unlink(temporary.c_str());
    return Fail(std::string("cannot write ") + path,
                !written ? writeError : !synced ? syncError : closeError, error);
  }
  // mkstemp makes the file readable by its owner alone: a song saved over
  // another keeps that one's permissions, a new one is readable by all.
  struct stat target;
  ::chmod(temporary.c_str(), ::stat(path, &target) == 0 ? (target.st_mode & 07777) : 0644);
  if (::rename(temporary.c_str(), path) != 0) {
    const int renameError = errno;
    ::unlink(temporary.c_str());
    return Fail(std::string("cannot replace ") + path, renameError, error);
  }
  return true;
}

}  // namespace scorlane
