/*
 * Turns a MIDI file's bytes into one list of events in playing order. BuildSchedule loads the song
 * for its track count and tempo map, then walks the same bytes with a ScheduleOutput, which
 * collects channel and system exclusive messages by tick. The list is sorted while still in ticks,
 * and then each tick becomes a frame at the output's rate.
 */
#include "synth/schedule.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "reader/event_sink.h"
#include "reader/event_walk.h"
#include "reader/song.h"
#include "reader/tempo_map.h"

namespace scorlane {

namespace {

// An event before its frame is known: at its tick.
struct TickedEvent {
  // The frame inside `event` stays 0 until BuildSchedule fills it in after the sort.
  uint32_t tick;
  ScheduledEvent event;
};

// Keeps the events a synthesizer plays, from the tracks the song table has.
class ScheduleOutput {
 public:
  ScheduleOutput(std::vector<TickedEvent>& events, std::string& sysEx, int32_t trackCount)
      : events_(events), sysEx_(sysEx), trackCount_(trackCount) {}

  void Header(const scorlane::Header&) {}
  void BeginTrack(int32_t number) { track_ = number; }
  void EndTrack() {}
  void UnknownChunk(const uint8_t*, const uint8_t*, size_t, int32_t) {}
  void Problem(EventProblem, int32_t, size_t) {}

  void Event(const EventRecord& record) {
    // Keeps track numbers within trackCount, since the player indexes its mute and volume tables
    // by them.
    if (track_ > trackCount_) return;
    ScheduledEvent event{};
    event.track = static_cast<uint16_t>(track_);
    const int kind = static_cast<int>(record.kind);
    if (kind <= static_cast<int>(EventKind::kPitchBend)) {
      // Relies on the channel kinds being numbered in the order of their status bytes: kind 1 on
      // channel 3 gives 0x80 + 0x10 + 3 = 0x93, a note-on.
      event.status = static_cast<uint8_t>(0x80 + 0x10 * kind + (record.channel & 0x0F));
      event.data1 = record.bytes[0] & 0x7F;
      event.data2 = record.bytes[1] & 0x7F;
    } else if (record.kind == EventKind::kSysEx) {
      // FluidSynth takes the message without its closing 0xF7.
      uint32_t size = record.size;
      if (size > 0 && record.data[size - 1] == 0xF7) --size;
      // Offsets into the shared string are 32 bits wide, so a message that would take it past that
      // is dropped whole.
      if (sysEx_.size() + size > UINT32_MAX) return;
      event.status = 0xF0;
      event.sysExAt = static_cast<uint32_t>(sysEx_.size());
      event.sysExSize = size;
      sysEx_.append(reinterpret_cast<const char*>(record.data), size);
    } else {
      return;
    }
    events_.push_back(TickedEvent{record.time, event});
  }

 private:
  std::vector<TickedEvent>& events_;
  std::string& sysEx_;
  int32_t trackCount_;
  int32_t track_ = 0;
};

uint64_t FrameOf(double seconds, double rate) {
  // Rounds to the nearest frame: 1.00001 seconds at 44100 is 44100.441, which becomes frame 44100.
  const double frame = std::floor(seconds * rate + 0.5);
  // Written as a negation so that a NaN also gives frame 0.
  if (!(frame > 0)) return 0;
  constexpr double kLast = 9007199254740992.0;  // 2^53: far past any song
  return frame < kLast ? static_cast<uint64_t>(frame) : static_cast<uint64_t>(kLast);
}

}  // namespace

ScheduleError BuildSchedule(const uint8_t* bytes, size_t size, double rate, Schedule* schedule,
                            SongError* songError) {
  const Song song(bytes, size);
  *songError = song.errorCode;
  if (song.errorCode != SongError::kNone) return ScheduleError::kNoSong;
  const std::optional<TempoMap> tempo = TempoMap::OfSong(song);
  if (!tempo) return ScheduleError::kNoTickLength;
  schedule->trackCount = static_cast<int32_t>(song.tracks.size());
  std::vector<TickedEvent> ticked;
  ScheduleOutput output(ticked, schedule->sysEx, schedule->trackCount);
  EventRecordSink<ScheduleOutput> sink(output, bytes, size);
  WalkEvents(bytes, size, sink);
  // The tracks were walked one after another: a stable sort by tick keeps
  // the tracks' order, and each track's own order, at one tick.
  std::stable_sort(ticked.begin(), ticked.end(),
                   [](const TickedEvent& a, const TickedEvent& b) { return a.tick < b.tick; });
  schedule->events.clear();
  schedule->events.reserve(ticked.size());
  // Carried from one lookup to the next; after the sort, the ticks looked up never go back.
  size_t hint = 0;
  for (TickedEvent& entry : ticked) {
    entry.event.frame = FrameOf(tempo->At(entry.tick, &hint), rate);
    schedule->events.push_back(entry.event);
  }
  // Events that were not kept, such as tempo changes, do not extend the end.
  schedule->endFrame = schedule->events.empty() ? 0 : schedule->events.back().frame;
  return ScheduleError::kNone;
}

}  // namespace scorlane
