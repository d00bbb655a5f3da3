// The strings of the event tables: their keys, the kinds' and the problems'
// names, pushed in this order into an EventStrings list.
#pragma once

#include "smf/event_kinds.h"

namespace scorlane {

// The event keys come first, in EventKey's order (their names are
// kEventKeyNames); the kind strings follow them, in EventKind's order (their
// names are in kKinds).
constexpr int KeyString(EventKey key) { return static_cast<int>(key); }

// Then the problems', in EventProblem's order.
inline constexpr const char* kProblemNames[kEventProblemCount] = {
    "cutoff",   "chunkpastend", "noendoftrack",   "nostatus", "systemstatus",
    "trackcount", "straybytes", "negativelength", "junk", "overlong",
    "databyte", "zerotempo",
};

// Keys of the header, the problems and the unknown chunks.
enum EventOtherKey : int {
  kKeyHeader,
  kKeyFormat,
  kKeyTrackCount,
  kKeyDivision,
  kKeyResolution,
  kKeyFps,
  kKeyTicksPerFrame,
  kKeyProblems,
  kKeyTrack,
  kKeyOffset,
  kKeyChunks,
  kKeyTag,
  kKeyAfter,
  kOtherKeyCount,
};
inline constexpr const char* kOtherKeyNames[kOtherKeyCount] = {
    "header", "format", "trackcount", "division", "resolution", "fps", "ticksperframe",
    "problems", "track", "offset", "chunks", "tag", "after",
};

inline constexpr int kKindBase = kEventKeyCount;
inline constexpr int kProblemBase = kKindBase + kEventKindCount;
inline constexpr int kOtherBase = kProblemBase + kEventProblemCount;
inline constexpr int kStringCount = kOtherBase + kOtherKeyCount;

}  // namespace scorlane
