/*
 * Finds the chunks of a Standard MIDI File in a byte buffer. The header must pass its check before
 * it is decoded; its firstChunk, and then each track's next, give the position for the following
 * search, clamped to the buffer's size.
 */
#include "reader/chunks.h"

#include <cstring>

#include "reader/byte_readers.h"

namespace scorlane {

namespace {

constexpr size_t kTrackSearchSpan = 8;

// The end passed on is p + count, so the bounds check cannot fail here: the caller must know that
// the bytes exist.
uint32_t BigEndianAt(const uint8_t* p, int count) {
  uint32_t value = 0;
  ReadBigEndian(p, p + count, count, &value);
  return value;
}

}  // namespace

uint32_t BigEndian32At(const uint8_t* p) { return BigEndianAt(p, 4); }

bool IsMidiFile(const uint8_t* bytes, size_t size) {
  // A block too short to hold the whole header is not a MIDI file we can read.
  return size >= kHeaderSize && std::memcmp(bytes, kHeaderTag, kTagSize) == 0;
}

Header ReadHeaderChunk(const uint8_t* bytes, size_t size) {
  Header header{};
  header.format = static_cast<int32_t>(BigEndianAt(bytes + 8, 2));
  header.trackCount = static_cast<int32_t>(BigEndianAt(bytes + 10, 2));
  header.division = static_cast<int32_t>(BigEndianAt(bytes + 12, 2));
  const uint64_t afterHeader = uint64_t{BigEndianAt(bytes + 4, 4)} + kChunkHeaderSize;
  header.firstChunk = afterHeader < size ? static_cast<size_t>(afterHeader) : size;
  return header;
}

bool FindTrackChunk(const uint8_t* bytes, size_t size, size_t start, TrackChunk* chunk) {
  for (size_t at = start; at < start + kTrackSearchSpan; ++at) {
    if (at + kChunkHeaderSize > size) return false;
    if (std::memcmp(bytes + at, kTrackTag, kTagSize) != 0) continue;
    // A length of 2^31 or more turns negative and counts as 0 below, so next lands right after
    // this chunk's own header.
    const int32_t length = static_cast<int32_t>(BigEndianAt(bytes + at + kTagSize, 4));
    const uint64_t next =
        uint64_t{at} + kChunkHeaderSize + (length > 0 ? static_cast<uint64_t>(length) : 0);
    *chunk = TrackChunk{at, length, next < size ? static_cast<size_t>(next) : size};
    return true;
  }
  return false;
}

}  // namespace scorlane
