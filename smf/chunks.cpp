/*
 * Locates chunks by tag and declared length. Once IsMidiFile holds, ReadHeaderChunk gives the
 * place to start from, and the `next` of a track FindTrackChunk found is the start for the search
 * after it. Both positions are capped at the block's size, so an oversized length ends the search.
 */
#include "smf/chunks.h"

#include <cstring>

#include "smf/byte_readers.h"
#include "smf/numbers.h"

namespace scorlane {

namespace {

// ReadsAsTrack's buffer and its three data bytes follow from this span: change them together.
constexpr size_t kTrackSearchSpan = 8;

// The end passed is p + count, so the bound check cannot fail: the caller must know the bytes are
// there.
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
  header.format = static_cast<int32_t>(BigEndianAt(bytes + kHeaderFormatAt, 2));
  header.trackCount = static_cast<int32_t>(BigEndianAt(bytes + kHeaderTrackCountAt, 2));
  header.division = static_cast<int32_t>(BigEndianAt(bytes + kHeaderDivisionAt, 2));
  // Summed in 64 bits: in 32, a length of 0xFFFFFFFF plus 8 would wrap to 7.
  const uint64_t afterHeader = uint64_t{BigEndianAt(bytes + kTagSize, 4)} + kChunkHeaderSize;
  header.firstChunk = afterHeader < size ? static_cast<size_t>(afterHeader) : size;
  return header;
}

bool FindTrackChunk(const uint8_t* bytes, size_t size, size_t start, TrackChunk* chunk) {
  for (size_t at = start; at < start + kTrackSearchSpan; ++at) {
    // Later positions have even less room, so the search ends here.
    if (at + kChunkHeaderSize > size) return false;
    if (std::memcmp(bytes + at, kTrackTag, kTagSize) != 0) continue;
    const int32_t length = static_cast<int32_t>(BigEndianAt(bytes + at + kTagSize, 4));
    const uint64_t next =
        uint64_t{at} + kChunkHeaderSize + (length > 0 ? static_cast<uint64_t>(length) : 0);
    *chunk = TrackChunk{at, length, next < size ? static_cast<size_t>(next) : size};
    return true;
  }
  return false;
}

bool ReadsAsTrack(const uint8_t* tag, uint32_t length, const uint8_t* data, size_t size) {
  // A tag seven bytes in ends at byte 11, three into the data. A length of 0x00004D54 before data
  // "rk" spells one at offset 6.
  uint8_t start[kChunkHeaderSize + 3] = {};
  size_t count = 0;
  for (size_t i = 0; i < kTagSize; ++i) start[count++] = tag[i];
  for (int shift = 24; shift >= 0; shift -= 8) start[count++] = static_cast<uint8_t>(length >> shift);
  for (size_t i = 0; i < size && i < 3; ++i) start[count++] = data[i];
  for (size_t at = 0; at + kTagSize <= count; ++at) {
    if (std::memcmp(start + at, kTrackTag, kTagSize) == 0) return true;
  }
  return false;
}

bool IsChunkTag(const uint8_t* p) {
  for (size_t i = 0; i < kTagSize; ++i) {
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  }
  return true;
}

}  // namespace scorlane
