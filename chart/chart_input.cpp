/*
 * Walks the bytes of a MIDI file and gathers what a chart needs into a ChartInput. ReadChartInput
 * empties the input, then WalkEvents drives a sink that hands notes straight to the collector,
 * while other events reach it as records. Events and notes go to the last track added, so a track
 * must be begun before either arrives and ended before the next begins. Cleared tracks stay
 * allocated, so one ChartInput can serve file after file.
 */
#include "chart/chart_input.h"

#include <cmath>

#include "reader/event_sink.h"
#include "reader/event_walk.h"
#include "smf/numbers.h"

namespace scorlane {
namespace chart {

namespace {

std::string TextOf(const EventRecord& record) {
  if (record.data == nullptr) return std::string();
  // The size is passed because the bytes may hold zeros, which would otherwise end the string
  // early.
  return std::string(reinterpret_cast<const char*>(record.data), record.size);
}

// The output of an EventRecordSink that keeps what a chart reads.
class InputCollector {
 public:
  explicit InputCollector(ChartInput* input) : input_(*input) {}

  void Header(const scorlane::Header& header) {
    if (header.division & kDivisionTimeCode) {
      input_.timedInFrames = true;
      // The high byte is the frame rate negated in two's complement: a division of 0xE728 has
      // 0xE7, or -25, so fps is 25, and 0x28 gives 40 ticks per frame.
      input_.fps = -static_cast<int8_t>(header.division >> 8);
      input_.ticksPerFrame = header.division & 0xFF;
    } else {
      input_.resolution = header.division;
    }
  }
  void BeginTrack(int32_t number) {
    first_ = number == 1;
    InputTrack& track = input_.AddTrack();
    // The pairer writes into this track's own vectors, and adding a track may move them all, so it
    // is pointed anew at each beginning.
    pairer_.Begin(&track.notes, &track.pairing);
  }
  void Event(const EventRecord& record) {
    InputTrack& track = input_.tracks[input_.trackCount - 1];
    const Tick tick = record.time;
    ++track.eventCount;
    track.lastTick = tick;
    switch (record.kind) {
      case EventKind::kText:
        track.texts.push_back(TextEvent{tick, TextKind::kText, TextOf(record)});
        break;
      case EventKind::kLyric:
        track.texts.push_back(TextEvent{tick, TextKind::kLyric, TextOf(record)});
        break;
      case EventKind::kMarker:
        track.texts.push_back(TextEvent{tick, TextKind::kMarker, TextOf(record)});
        break;
      case EventKind::kTrackName:
        if (tick == 0 && !pastZero_) track.names.push_back(TextOf(record));
        break;
      case EventKind::kSysEx:
        track.sysex.push_back(SysExEvent{tick, TextOf(record)});
        break;
      case EventKind::kTempo:
        // A tempo of 0 is dropped, as are those of later tracks.
        if (first_ && record.value > 0) input_.tempos.push_back(TempoChange{tick, record.value});
        break;
      case EventKind::kTimeSignature:
        if (first_ && record.bytes[0] > 0) {
          // The second byte is an exponent, so 6 and 3 mean 6/8. A double holds even large powers,
          // where an integer shift would overflow.
          input_.meters.push_back(MeterChange{tick, record.bytes[0], std::ldexp(1.0, record.bytes[1])});
        }
        break;
      default:
        break;
    }
    // Names count up to the first event past tick 0.
    if (tick > 0) pastZero_ = true;
  }
  // A note-on or note-off, read straight from its bytes: they are most of a
  // chart's events.
  void Note(Tick tick, uint8_t status, uint8_t key, uint8_t velocity) {
    InputTrack& track = input_.tracks[input_.trackCount - 1];
    ++track.eventCount;
    track.lastTick = tick;
    // Status 0x93 gives channel 3 and a note-on. A note-on of velocity 0 is passed with the flag
    // still true and its velocity beside it.
    pairer_.Note(tick, key, status & 0x0F, velocity, (status & 0xF0) == kNoteOn);
    if (tick > 0) pastZero_ = true;
  }
  void EndTrack() {
    pairer_.End();
    pastZero_ = false;
  }
  void UnknownChunk(const uint8_t*, const uint8_t*, size_t, int32_t) {}
  void Problem(EventProblem, int32_t, size_t) {}

 private:
  ChartInput& input_;
  NotePairer pairer_;
  bool first_ = false;
  bool pastZero_ = false;
};

// The record sink, but for notes, which go to the collector as they are.
class ChartSink : public EventRecordSink<InputCollector> {
 public:
  ChartSink(InputCollector& collector, const uint8_t* bytes, size_t size)
      : EventRecordSink<InputCollector>(collector, bytes, size), collector_(collector) {}

  void Note(TrackParseState& state, size_t, uint8_t status, uint8_t key, uint8_t velocity) {
    collector_.Note(state.time, status, key, velocity);
  }

 private:
  InputCollector& collector_;
};

}  // namespace

void InputTrack::Clear() {
  names.clear();
  notes.Clear();
  pairing.clear();
  texts.clear();
  sysex.clear();
  eventCount = 0;
  lastTick = 0;
}

void ChartInput::Clear() {
  // The tracks themselves keep their old contents here; only trackCount hides them until AddTrack
  // clears each for reuse.
  resolution = fps = ticksPerFrame = 0;
  timedInFrames = false;
  trackCount = 0;
  tempos.clear();
  meters.clear();
}

InputTrack& ChartInput::AddTrack() {
  if (trackCount == tracks.size()) tracks.emplace_back();
  // The reference holds only until the next call, which may reallocate the vector.
  InputTrack& track = tracks[trackCount++];
  track.Clear();
  return track;
}

bool ReadChartInput(const uint8_t* bytes, size_t size, ChartInput* input) {
  input->Clear();
  InputCollector collector(input);
  ChartSink sink(collector, bytes, size);
  return WalkEvents(bytes, size, sink);
}

}  // namespace chart
}  // namespace scorlane
