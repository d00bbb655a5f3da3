// The strings of the event tables: their keys, the kinds' and the problems'
// names, pushed in this order into an EventStrings list.
#pragma once

#include "reader/event_record.h"

namespace scorlane {

// Lua keys of the event tables, in the order they are pushed.
enum EventKey : int {
  kKeyTime,
  kKeyDelta,
  kKeyKind,
  kKeyChannel,
  kKeyNoteNumber,
  kKeyVelocity,
  kKeyPressureValue,
  kKeyController,
  kKeyValue,
  kKeyExtra,
  kKeyProgram,
  kKeyBend,
  kKeyData,
  kKeyType,
  kKeyText,
  kKeyNumber,
  kKeyPort,
  kKeyTempo,
  kKeyHours,
  kKeyMinutes,
  kKeySeconds,
  kKeyFrames,
  kKeySubframes,
  kKeyRate,
  kKeyNumerator,
  kKeyDenominator,
  kKeyClocksPerClick,
  kKeyNotated32nds,
  kKeySharps,
  kKeyMinor,
  kKeyCount,
};
inline constexpr const char* kKeyNames[kKeyCount] = {
    "time",   "delta",    "kind",    "channel",  "notenum",   "velocity",  "pressure",
    "controller", "value", "extra",  "program",  "bend",      "data",      "type",
    "text",   "number",   "port",    "tempo",    "hours",     "minutes",   "seconds",
    "frames", "subframes", "rate",   "numerator", "denominator", "clocksperclick",
    "notated32nds", "sharps", "minor",
};

// The kind strings follow the keys, in EventKind's order.
inline constexpr const char* kKindNames[kEventKindCount] = {
    "noteoff",        "noteon",         "keypressure",  "controlchange", "programchange",
    "channelpressure", "pitchbend",     "sysex",        "sysexescape",   "sequencenumber",
    "text",           "copyright",      "trackname",    "instrumentname", "lyric",
    "marker",         "cuepoint",       "programname",  "devicename",    "channelprefix",
    "port",           "endoftrack",     "tempo",        "smpteoffset",   "timesignature",
    "keysignature",   "sequencerspecific", "meta",
};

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

inline constexpr int kKindBase = kKeyCount;
inline constexpr int kProblemBase = kKindBase + kEventKindCount;
inline constexpr int kOtherBase = kProblemBase + kEventProblemCount;
inline constexpr int kStringCount = kOtherBase + kOtherKeyCount;

}  // namespace scorlane
