#include "reader/load_failure.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "smf/chunks.h"
#include "reader/file_system.h"

namespace scorlane {

namespace {

// What is wrong with bytes that hold no song.
void DescribeBytes(SongError code, const uint8_t* bytes, size_t size, char* out, size_t outSize) {
  const bool startsAsHeader =
      bytes != nullptr && std::memcmp(bytes, kHeaderTag, size < kTagSize ? size : kTagSize) == 0;
  if (code == SongError::kFileSize) {
    std::snprintf(out, outSize, size == 0 ? "is empty" : "is larger than 2 GiB - 1 byte");
  } else if (code == SongError::kNotSmf && size < kHeaderSize && startsAsHeader) {
    std::snprintf(out, outSize,
                  "is too short for a Standard MIDI File (%u bytes; its header alone takes %u)",
                  static_cast<unsigned>(size), static_cast<unsigned>(kHeaderSize));
  } else if (code == SongError::kNotSmf) {
    std::snprintf(out, outSize, "is not a Standard MIDI File (it does not start with MThd)");
  } else if (code == SongError::kMissingTrack) {
    const Header header = ReadHeaderChunk(bytes, size);
    std::snprintf(out, outSize,
                  "is a damaged Standard MIDI File (its header declares %d track chunks, and "
                  "fewer are there)",
                  static_cast<int>(header.trackCount));
  } else {
    std::snprintf(out, outSize, "cannot be read");
  }
}

// Why a file that would not load cannot be, from a second look at it; an
// empty text when nothing is wrong with it as a file.
void DescribeFile(const FileFacts& facts, char* out, size_t outSize) {
  if (!facts.opened && facts.openFailure != nullptr) {
    std::snprintf(out, outSize, "%s", facts.openFailure);
  } else if (!facts.opened) {
    std::snprintf(out, outSize, "cannot be opened (error %ld)", facts.openError);
  } else if (!facts.described) {
    std::snprintf(out, outSize, "cannot be read");
  } else if (facts.folder) {
    std::snprintf(out, outSize, "is a folder, not a file");
  } else if (!facts.regular) {
    std::snprintf(out, outSize, "is not a regular file");
  } else if (facts.size == 0) {
    std::snprintf(out, outSize, "is empty");
  } else if (facts.size > INT32_MAX) {
    std::snprintf(out, outSize, "is larger than 2 GiB - 1 byte");
  } else {
    out[0] = '\0';
  }
}

}  // namespace

void DescribeLoadFailure(const char* fileName, SongError code, const uint8_t* bytes, size_t size,
                         char (&out)[kReasonSize]) noexcept {
  if (code == SongError::kAllocation) {
    std::snprintf(out, kReasonSize, "not enough memory");
    return;
  }
  char what[128] = {};  // every description is shorter: the name has the rest
  if (fileName != nullptr && (code == SongError::kFileSize || code == SongError::kOpen)) {
    DescribeFile(LookAtFile(fileName), what, sizeof what);
    // The file was fine by the time it was looked at again: it changed meanwhile.
    if (what[0] == '\0') std::snprintf(what, sizeof what, "cannot be read");
  } else {
    DescribeBytes(code, bytes, size, what, sizeof what);
  }
  if (fileName == nullptr) {
    std::snprintf(out, kReasonSize, "the data %s", what);
  } else {
    std::snprintf(out, kReasonSize, "%s: %s", fileName, what);
  }
}

}  // namespace scorlane
