// The track event loop: delta times, running status, event lengths, and the
// handing of every event to a sink. One loop decides how a track's bytes are
// read; the song's records and the event lists are two sinks of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "smf/byte_readers.h"
#include "smf/event_kinds.h"
#include "smf/numbers.h"
#include "reader/channel_events.h"
#include "reader/track_parse_state.h"

namespace scorlane {


// Where the next event's delta time starts, or kCutOff when the event runs past
// the end of the file's bytes and the track ends here.
constexpr size_t kCutOff = SIZE_MAX;

// What ReadVarLen counts for four bytes that all carry the continuation bit.
constexpr int kOverlongVarLen = 5;

// A sink receives, in file order, with the state as it stands at the event
// (its `time` is the event's tick):
//   Note(state, at, status, key, velocity)                note-on or note-off
//   ControlChange(state, at, status, controller, value, extra)
//       `extra` is the byte that a mono-mode message takes while omni is off, or -1
//   PitchBend(state, at, status, low, high)
//   OtherChannel(state, at, status, data1, data2)         key pressure (two data
//       bytes), program change and channel pressure (one: data2 is 0)
//       `at` is where the message's status stands, or would under running status
//   Meta(state, statusAt, type, body, length, next)       positions are offsets
//   SysEx(state, statusAt, body, length, next)            from the track's first byte;
//       `next` may lie past the end of the file's bytes when the event is cut off
//   NoStatus(state, at)      a byte that has no status to go with it, read as a delta time
//   CutOff(state, at)        the event starting at `at` runs past the end of the bytes
//   Overlong(state, at)      the variable-length number at `at` has four bytes that all
//       carry the continuation bit: read as their 28 bits, the byte after them skipped
//   End(state)               the track's events are over
// Sinks' methods are inlined into the loop: a song's load pays nothing for
// events it does not keep.
template <typename Sink>
class TrackEventWalker {
 public:
  // `data` is the track's first byte, `end` the end of the file's bytes, and
  // `length` the chunk length as declared.
  TrackEventWalker(const uint8_t* data, const uint8_t* end, int32_t length, Sink& sink)
      : data_(data), size_(static_cast<size_t>(end - data)), length_(length), sink_(sink) {}

  // Walks the events from the track's first byte while the position is below its
  // declared length. The length is not checked between a delta time and its event:
  // the last event may be read from the bytes after the chunk. Only the end of
  // the file's bytes stops a read.
  void Run() {
    if (length_ > 0) {
      const size_t length = static_cast<size_t>(length_);
      size_t position = 0;
      do {
        position = ReadEvent(position);
      } while (position < length && position < size_);
    }
    sink_.End(state_);
  }

 private:
  // Reads one delta time and the event after it, starting at `position`.
  size_t ReadEvent(size_t position) {
    uint32_t delta = 0;
    const int deltaBytes = ReadVarLen(data_ + position, data_ + size_, &delta);
    if (deltaBytes == 0) return CutOff(position);
    if (deltaBytes == kOverlongVarLen) sink_.Overlong(state_, position);
    state_.time += delta;
    const size_t eventStart = position;
    position += static_cast<size_t>(deltaBytes);
    if (position >= size_) return CutOff(eventStart);

    const uint8_t byte = data_[position];
    // A status byte stands at `position`; under running status the event's data
    // starts there, one byte after where its status would stand.
    size_t status = position;
    if (byte >= 0x80) {
      state_.runningStatus = byte;
    } else {
      status = position - 1;
    }
    const uint8_t kind = state_.runningStatus;

    // Running status never repeats a system or meta status, and there is none
    // before the first status byte: such a data byte consumes nothing, and is read
    // as the next delta time. So is an explicit system status other than 0xF0,
    // 0xF7 and 0xFF.
    if (kind < 0x80) return NoStatus(position);
    if (kind >= 0xF0) {
      if (byte < 0x80) return NoStatus(position);
      if (kind == kMeta) return Meta(status, eventStart);
      if (kind == kSystemExclusive || kind == kSystemExclusiveEscape) {
        return SysEx(status, eventStart);
      }
      return NoStatus(position);
    }
    return ChannelMessage(status, kind, eventStart);
  }

  // Handles the channel message whose status stands (or would stand) at `status`.
  size_t ChannelMessage(size_t status, uint8_t kind, size_t eventStart) {
    const uint8_t type = kind & 0xF0;
    // Notes come first: they are nearly all of a song's events.
    if (type == kNoteOn || type == kNoteOff) {
      if (status + 2 >= size_) return CutOff(eventStart);
      sink_.Note(state_, status, kind, data_[status + 1], data_[status + 2]);
      return status + 3;
    }
    // Data bytes of the other channel messages: the channel kinds come first,
    // in the order of their status bytes' high four bits.
    const size_t dataBytes = static_cast<size_t>(kKinds[(kind >> 4) & 0x07].length);
    if (status + dataBytes >= size_) return CutOff(eventStart);
    const uint8_t d1 = data_[status + 1];
    const uint8_t d2 = dataBytes == 2 ? data_[status + 2] : 0;
    switch (type) {
      case kControlChange: {
        // The omni flag in force before this message decides its length.
        const bool longer = d1 == kControllerMonoMode && state_.omniOff;
        if (longer && status + 3 >= size_) return CutOff(eventStart);
        const int extra = longer ? data_[status + 3] : -1;
        sink_.ControlChange(state_, status, kind, d1, d2, extra);
        HandleControlChange(state_, d1, d2);
        return status + 3 + (longer ? 1 : 0);
      }
      case kPitchBend:
        sink_.PitchBend(state_, status, kind, d1, d2);
        break;
      default:
        sink_.OtherChannel(state_, status, kind, d1, d2);
        break;
    }
    return status + 1 + dataBytes;
  }

  // Hands a system-exclusive event to the sink; skips it by its length field
  // after the status byte.
  size_t SysEx(size_t status, size_t eventStart) {
    size_t body = 0;
    uint32_t length = 0;
    const size_t next = SkipBody(status + 1, &body, &length);
    if (next == kCutOff) return CutOff(eventStart);
    sink_.SysEx(state_, status, body, length, next);
    return next;
  }

  // Hands a meta event to the sink, then skips it by its own length field,
  // whatever the sink read.
  size_t Meta(size_t status, size_t eventStart) {
    if (status + 1 >= size_) return CutOff(eventStart);
    const uint8_t type = data_[status + 1];
    size_t body = 0;
    uint32_t length = 0;
    const size_t next = SkipBody(status + 2, &body, &length);
    if (next == kCutOff) return CutOff(eventStart);
    sink_.Meta(state_, status, type, body, length, next);
    return next;
  }

  // Returns the position after a length field at `lengthField` and the bytes it
  // counts, with where those bytes start and how many it counts.
  size_t SkipBody(size_t lengthField, size_t* body, uint32_t* length) {
    if (lengthField >= size_) return kCutOff;
    const int lengthBytes = ReadVarLen(data_ + lengthField, data_ + size_, length);
    if (lengthBytes == 0) return kCutOff;
    if (lengthBytes == kOverlongVarLen) sink_.Overlong(state_, lengthField);
    *body = lengthField + static_cast<size_t>(lengthBytes);
    return *body + *length;
  }

  size_t NoStatus(size_t position) {
    sink_.NoStatus(state_, position);
    return position;
  }

  size_t CutOff(size_t eventStart) {
    sink_.CutOff(state_, eventStart);
    return kCutOff;
  }

  const uint8_t* data_;
  size_t size_;  // bytes from data_ to the end of the file
  int32_t length_;
  Sink& sink_;
  TrackParseState state_;
};

}  // namespace scorlane
