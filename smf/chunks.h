// The chunk level of a Standard MIDI File: the header chunk, and where each
// track chunk stands. Shared by the song's load and the event lists, so both
// find the same tracks in the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scorlane {

constexpr char kHeaderTag[] = "MThd";
constexpr char kTrackTag[] = "MTrk";
constexpr size_t kTagSize = 4;
constexpr size_t kChunkHeaderSize = 8;  // tag and 4-byte length
constexpr size_t kHeaderSize = 14;      // chunk header and the 6 bytes of format, tracks, division

// What the header chunk says. Read only from a block that starts one.
struct Header {
  int32_t format;
  int32_t trackCount;  // as declared
  int32_t division;
  size_t firstChunk;   // where the first track is looked for
};

// Whether `size` bytes at `bytes` start with a whole header chunk.
bool IsMidiFile(const uint8_t* bytes, size_t size);

// Reads the header of a block for which IsMidiFile holds. The first track is
// looked for right after the header chunk as its own length field declares it,
// whatever that length is (capped at the end of the bytes).
Header ReadHeaderChunk(const uint8_t* bytes, size_t size);

// A track chunk: where its header stands, and its length as declared.
struct TrackChunk {
  size_t at;
  int32_t length;
  // Where the next chunk is looked for: after this one's bytes, capped at the
  // end of the block. A negative length would send the next search backwards,
  // to chunks already read: the search goes on right after this chunk's header.
  size_t next;
};

// Finds the track chunk whose tag stands at `start` or up to seven bytes after
// it, so that a few stray bytes between chunks do not lose the track. Returns
// false when there is none whose 8-byte header lies within the block.
bool FindTrackChunk(const uint8_t* bytes, size_t size, size_t start, TrackChunk* chunk);

// Whether a chunk of another type, its tag `tag`, its declared length
// `length` and its first bytes `data` (`size` of them), would be read as a
// track chunk: a track tag is looked for up to seven bytes after a chunk's
// start, and the tag, the length and the data could spell one there.
bool ReadsAsTrack(const uint8_t* tag, uint32_t length, const uint8_t* data, size_t size);

// Whether 4 bytes can be a chunk's tag: printable ASCII.
bool IsChunkTag(const uint8_t* p);

// A 4-byte big-endian number at p, which must have 4 bytes.
uint32_t BigEndian32At(const uint8_t* p);

}  // namespace scorlane
