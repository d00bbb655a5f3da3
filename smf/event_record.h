// Every event of a track as a plain record: what the event lists hand out and
// what the writer writes. Each kind's fields and slots are described in
// smf/event_kinds.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "smf/numbers.h"

namespace scorlane {

// Each kind has one row in kKinds (smf/event_kinds.h), in this order.
enum class EventKind : uint8_t {
  // Channel messages.
  kNoteOff,
  kNoteOn,
  kKeyPressure,
  kControlChange,
  kProgramChange,
  kChannelPressure,
  kPitchBend,
  // System exclusive: the 0xF0 form and the 0xF7 (escape) form.
  kSysEx,
  kSysExEscape,
  // Meta events whose bytes have the standard length.
  kSequenceNumber,
  kText,  // type 1, and the text types 10-15 that have no name of their own
  kCopyright,
  kTrackName,
  kInstrumentName,
  kLyric,
  kMarker,
  kCuePoint,
  kProgramName,
  kDeviceName,
  kChannelPrefix,
  kPort,
  kEndOfTrack,
  kTempo,
  kSmpteOffset,
  kTimeSignature,
  kKeySignature,
  kSequencerSpecific,
  // Any other meta event, or a known one whose length is not the standard one:
  // its type and bytes as they are.
  kMeta,
};
constexpr int kEventKindCount = static_cast<int>(EventKind::kMeta) + 1;

struct EventRecord {
  uint32_t time;   // absolute tick, wrapping at 2^32
  uint32_t delta;  // ticks since the track's previous event (its first: since 0)
  EventKind kind;
  uint8_t type;      // meta type (metas only)
  uint8_t channel;   // channel messages
  bool hasValue;     // a sequence number with its two bytes; a controller with its extra byte
  uint8_t bytes[5];  // the data bytes of a channel message, or a fixed meta's body
  uint32_t value;    // tempo in microseconds, sequence number, 14-bit pitch wheel value
  const uint8_t* data;  // the bytes of system exclusive, texts and raw metas
  uint32_t size;
};

// A channel message's record from its status byte and data bytes. `extra` is
// the byte a mono-mode message takes while omni is off, or -1.
EventRecord ChannelRecord(uint8_t status, uint8_t data1, uint8_t data2, int extra);

// A meta event's record from its type and its `length` bytes at `body`.
EventRecord MetaRecord(uint8_t type, const uint8_t* body, uint32_t length);

// The meta type a meta record is written with: its kind's, or, for a plain
// text or a raw meta, the one it carries.
uint8_t MetaTypeOf(const EventRecord& record);

// What can be wrong with a file whose events are read anyway.
enum class EventProblem : uint8_t {
  kCutOff,          // an event runs past the end of the bytes: the track ends before it
  kChunkPastEnd,    // a chunk length runs past the end of the file
  kNoEndOfTrack,    // a track's last event is not an end of track
  kNoStatus,        // a data byte with no status to go with it, read as a delta time
  kSystemStatus,    // a system status byte other than 0xF0, 0xF7 and 0xFF, read as a delta time
  kTrackCount,      // the header declares another number of track chunks than were found
  kStrayBytes,      // bytes before a track chunk's tag, passed over
  kNegativeLength,  // a track chunk length with its top bit set: no events are read
  kJunk,            // bytes after the last chunk that are no chunk
  kOverlong,        // a variable-length number of four bytes that all carry the
                    // continuation bit: read as their 28 bits, the byte after skipped
  kDataByte,        // a channel message's data byte of 128 or more, kept as read
  kZeroTempo,       // a tempo of 0 microseconds per quarter note
};
constexpr int kEventProblemCount = static_cast<int>(EventProblem::kZeroTempo) + 1;

}  // namespace scorlane
