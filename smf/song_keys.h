// The keys of a song's tables besides its events' fields: the header's and an
// unknown chunk's. The event lists hand them out and the writer reads them.
#pragma once

#include <cstdint>

namespace scorlane {

// The header's fields. The track count is read, never written: the writer
// counts the tracks it is given.
enum class HeaderKey : uint8_t { kFormat, kTrackCount, kDivision, kResolution, kFps, kTicksPerFrame };
constexpr int kHeaderKeyCount = static_cast<int>(HeaderKey::kTicksPerFrame) + 1;
inline constexpr const char* kHeaderKeyNames[] = {"format", "trackcount", "division",
                                                  "resolution", "fps", "ticksperframe"};
static_assert(sizeof kHeaderKeyNames / sizeof *kHeaderKeyNames == kHeaderKeyCount,
              "a name for each header key");

// An unknown chunk's fields; `after` is the number of tracks before it.
enum class ChunkKey : uint8_t { kTag, kData, kAfter };
constexpr int kChunkKeyCount = static_cast<int>(ChunkKey::kAfter) + 1;
inline constexpr const char* kChunkKeyNames[] = {"tag", "data", "after"};
static_assert(sizeof kChunkKeyNames / sizeof *kChunkKeyNames == kChunkKeyCount,
              "a name for each chunk key");

}  // namespace scorlane
