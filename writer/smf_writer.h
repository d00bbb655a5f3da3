// Writes a Standard MIDI File from event records, as each kind's row in
// smf/event_kinds.h says: the inverse of the reader's event walk. The records
// are checked already (WriteSong makes them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "smf/event_record.h"

namespace scorlane {

class SmfWriter {
 public:
  // With `runningStatus`, a channel message whose status is the one before it
  // is written without it, where a reader allows that (never after a meta or
  // system-exclusive event, which end running status).
  // The bytes go to the end of `out`, which the caller owns: the writer itself
  // holds nothing to release, so a Lua error may pass over it.
  SmfWriter(std::string* out, bool runningStatus) : out_(out), runningStatus_(runningStatus) {}

  // Each of these throws std::bad_alloc when the bytes cannot grow.
  void Header(uint16_t format, uint16_t trackCount, uint16_t division);
  void BeginTrack();
  // Appends an event at record.time, its delta time counted from the track's
  // previous event modulo 2^32 (ticks wrap, as the reader's do). The record
  // must hold what its kind needs: a channel message's data bytes (and, for a
  // mono-mode message while omni is off, its extra byte), a meta's fields, the
  // data of system exclusive and texts (at most kMaxVarLen bytes). The delta
  // must not exceed kMaxVarLen.
  void Event(const EventRecord& record);
  // Ends the track: its chunk length is filled in.
  void EndTrack();
  // A chunk of another type, written whole.
  void Chunk(const uint8_t* tag, const uint8_t* data, size_t size);

  // Whether a mono-mode message written now takes its extra byte: omni is off
  // from controller 124 until controller 125, within a track.
  bool OmniOff() const { return omniOff_; }
  // The tick of the track's previous event (0 before the first).
  uint32_t PreviousTime() const { return previousTime_; }

 private:
  void Meta(uint8_t type, const uint8_t* data, size_t size);
  void Raw(const uint8_t* data, size_t size);

  std::string* out_;
  bool runningStatus_;
  size_t trackStart_ = 0;  // where the current track's length field stands
  uint32_t previousTime_ = 0;
  uint8_t lastStatus_ = 0;  // 0 when the next channel message must carry its status
  bool omniOff_ = false;
};

}  // namespace scorlane
