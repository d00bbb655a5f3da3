// Turns what the event walk reads into records and problems, for an output
// that keeps them: the Lua tables of the binding, or plain lists in a test or a
// benchmark. Everything here is plain data: a Lua error may jump over it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "smf/chunks.h"
#include "smf/event_record.h"
#include "reader/track_event_walker.h"
#include "reader/track_parse_state.h"

namespace scorlane {

// The sink of WalkEvents over the `size` bytes at `bytes`. The output has:
//   Header(header)
//   BeginTrack(number)      number counts from 1
//   Event(record)           the current track's next event
//   EndTrack()
//   UnknownChunk(tag, body, size, tracksBefore)
//   Problem(problem, track, offset)   track 0 when no track is concerned
template <typename Output>
class EventRecordSink {
 public:
  EventRecordSink(Output& output, const uint8_t* bytes, size_t size)
      : output_(output), bytes_(bytes), size_(size) {}

  void Header(const scorlane::Header& header) { output_.Header(header); }

  void BeginTrack(int32_t number, const uint8_t* data) {
    number_ = number;
    data_ = data;
    previousTime_ = 0;
    endedByEndOfTrack_ = false;
    output_.BeginTrack(number);
  }

  void Note(TrackParseState& state, size_t at, uint8_t status, uint8_t key, uint8_t velocity) {
    Channel(state, at, ChannelRecord(status, key, velocity, -1));
  }
  void ControlChange(TrackParseState& state, size_t at, uint8_t status, uint8_t controller,
                     uint8_t value, int extra) {
    Channel(state, at, ChannelRecord(status, controller, value, extra));
  }
  void PitchBend(TrackParseState& state, size_t at, uint8_t status, uint8_t low, uint8_t high) {
    Channel(state, at, ChannelRecord(status, low, high, -1));
  }
  void OtherChannel(TrackParseState& state, size_t at, uint8_t status, uint8_t data1,
                    uint8_t data2) {
    Channel(state, at, ChannelRecord(status, data1, data2, -1));
  }
  // An event that runs past the end of the bytes is reported, not kept: only
  // whole events are handed out.
  void Meta(TrackParseState& state, size_t status, uint8_t type, size_t body, uint32_t length,
            size_t next) {
    if (!Whole(status, next)) return;
    const EventRecord record = MetaRecord(type, data_ + body, length);
    if (record.kind == EventKind::kTempo && record.value == 0) {
      Problem(EventProblem::kZeroTempo, number_, Offset(status));
    }
    Add(state, record);
  }
  void SysEx(TrackParseState& state, size_t status, size_t body, uint32_t length, size_t next) {
    if (!Whole(status, next)) return;
    EventRecord record{};
    record.kind = data_[status] == kSystemExclusive ? EventKind::kSysEx : EventKind::kSysExEscape;
    record.data = data_ + body;
    record.size = length;
    Add(state, record);
  }
  void NoStatus(TrackParseState&, size_t at) {
    Problem(data_[at] < 0x80 ? EventProblem::kNoStatus : EventProblem::kSystemStatus,
            number_, Offset(at));
  }
  void CutOff(TrackParseState&, size_t at) { CutOffAt(at); }
  void Overlong(TrackParseState&, size_t at) {
    Problem(EventProblem::kOverlong, number_, Offset(at));
  }
  void End(TrackParseState&) {
    if (!endedByEndOfTrack_) {
      Problem(EventProblem::kNoEndOfTrack, number_, Offset(0) - kChunkHeaderSize);
    }
    output_.EndTrack();
  }

  void UnknownChunk(const uint8_t* tag, const uint8_t* body, size_t size, int32_t tracksBefore) {
    output_.UnknownChunk(tag, body, size, tracksBefore);
  }
  void Problem(EventProblem problem, int32_t track, size_t offset) {
    output_.Problem(problem, track, offset);
  }

 private:
  // Whether an event whose status stands at `status` and that ends before
  // `next` lies within the bytes; reports it cut off otherwise.
  bool Whole(size_t status, size_t next) {
    if (next <= static_cast<size_t>(bytes_ + size_ - data_)) return true;
    CutOffAt(status);
    return false;
  }
  void CutOffAt(size_t at) { Problem(EventProblem::kCutOff, number_, Offset(at)); }

  // A channel message is kept as read; a data byte of 128 or more, which no
  // writer puts there, is reported.
  void Channel(const TrackParseState& state, size_t at, const EventRecord& record) {
    const bool twoBytes = record.kind != EventKind::kProgramChange &&
                          record.kind != EventKind::kChannelPressure;
    if (record.bytes[0] >= 0x80 || (twoBytes && record.bytes[1] >= 0x80) ||
        (record.hasValue && record.bytes[2] >= 0x80)) {
      Problem(EventProblem::kDataByte, number_, Offset(at));
    }
    Add(state, record);
  }

  size_t Offset(size_t inTrack) const { return static_cast<size_t>(data_ - bytes_) + inTrack; }

  void Add(const TrackParseState& state, EventRecord record) {
    record.time = state.time;
    record.delta = state.time - previousTime_;  // wraps as the ticks do
    previousTime_ = state.time;
    // A raw meta of type 0x2F still ends the track, whatever its length.
    endedByEndOfTrack_ = record.kind == EventKind::kEndOfTrack ||
                         (record.kind == EventKind::kMeta && record.type == kMetaEndOfTrack);
    output_.Event(record);
  }

  Output& output_;
  const uint8_t* bytes_;
  size_t size_;
  const uint8_t* data_ = nullptr;  // the current track's first byte
  int32_t number_ = 0;
  uint32_t previousTime_ = 0;
  bool endedByEndOfTrack_ = false;
};

}  // namespace scorlane
