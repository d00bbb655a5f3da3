// The strings of the event tables: their keys, the kinds' and the problems'
// names, pushed in this order into an EventStrings list.
#pragma once

#include "smf/event_kinds.h"
#include "smf/song_keys.h"

namespace scorlane {

// The event keys come first, in EventKey's order (their names are
// kEventKeyNames); the kind strings follow them, in EventKind's order (their
// names are in kKinds).
constexpr int KeyString(EventKey key) { return static_cast<int>(key); }

// Then the problems', in EventProblem's order.
inline constexpr const char* kProblemNames[] = {
    "cutoff",   "chunkpastend", "noendoftrack",   "nostatus", "systemstatus",
    "trackcount", "straybytes", "negativelength", "junk", "overlong",
    "databyte", "zerotempo",
};
static_assert(sizeof kProblemNames / sizeof *kProblemNames == kEventProblemCount,
              "a name for each problem");

// Then the header's keys and the unknown chunks' (smf/song_keys.h), then the
// keys of the lists the events come with.
enum EventOtherKey : int {
  kKeyHeader,
  kKeyProblems,
  kKeyTrack,
  kKeyOffset,
  kKeyChunks,
  kOtherKeyCount,
};
inline constexpr const char* kOtherKeyNames[] = {"header", "problems", "track", "offset", "chunks"};
static_assert(sizeof kOtherKeyNames / sizeof *kOtherKeyNames == kOtherKeyCount,
              "a name for each key");

inline constexpr int kKindBase = kEventKeyCount;
inline constexpr int kProblemBase = kKindBase + kEventKindCount;
inline constexpr int kHeaderBase = kProblemBase + kEventProblemCount;
inline constexpr int kChunkBase = kHeaderBase + kHeaderKeyCount;
inline constexpr int kOtherBase = kChunkBase + kChunkKeyCount;
inline constexpr int kStringCount = kOtherBase + kOtherKeyCount;

constexpr int KeyString(EventOtherKey key) { return kOtherBase + key; }
constexpr int KeyString(HeaderKey key) { return kHeaderBase + static_cast<int>(key); }
constexpr int KeyString(ChunkKey key) { return kChunkBase + static_cast<int>(key); }

}  // namespace scorlane
