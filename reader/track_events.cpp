// The song's records from a track's events: notes, pitch bends, and what the
// meta events hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "reader/channel_events.h"
#include "reader/meta_events.h"
#include "reader/song.h"
#include "reader/track_event_walker.h"
#include "reader/track_parse_state.h"

namespace scorlane {

namespace {

// A note takes at least six bytes of a dense track (a note-on and a note-off of
// three bytes each under running status), so a track's bytes divided by six
// bound its notes closely enough to reserve the list once instead of growing it.
// Capped, so that a huge track of other events cannot reserve more than it needs.
constexpr size_t kMinBytesPerNote = 6;
constexpr size_t kMaxNotesReserved = size_t{1} << 20;

// Keeps what the result table reports; passes over the rest.
class SongRecordSink {
 public:
  SongRecordSink(Track& track, const uint8_t* end, MetaTargets meta)
      : track_(track), end_(end), meta_(meta) {}

  void Note(TrackParseState& state, size_t, uint8_t status, uint8_t key, uint8_t velocity) {
    if ((status & 0xF0) == kNoteOn && velocity != 0) {
      StartNote(track_, state, status & 0x0F, key, velocity);
    } else {
      EndNote(track_, state, key);  // a note-on of velocity 0 ends the note
    }
  }
  void ControlChange(TrackParseState&, size_t, uint8_t, uint8_t, uint8_t, int) {}
  void PitchBend(TrackParseState& state, size_t, uint8_t status, uint8_t low, uint8_t high) {
    HandlePitchBend(track_, state, status & 0x0F, low, high);
  }
  // Key pressure, program change, channel pressure: not reported.
  void OtherChannel(TrackParseState&, size_t, uint8_t, uint8_t, uint8_t) {}
  void Meta(TrackParseState& state, size_t status, uint8_t type, size_t, uint32_t, size_t) {
    HandleMetaEvent(track_.data + status, end_, type, state.time, meta_);
  }
  void SysEx(TrackParseState&, size_t, size_t, uint32_t, size_t) {}
  void NoStatus(TrackParseState&, size_t) {}
  void CutOff(TrackParseState&, size_t) {}
  void Overlong(TrackParseState&, size_t) {}
  void End(TrackParseState& state) { EndAllNotes(track_, state); }

 private:
  Track& track_;
  const uint8_t* end_;
  MetaTargets meta_;
};

}  // namespace

void Song::ParseTrackEvents(Track& track) {
  const uint8_t* end = BufferEnd();
  if (track.length > 0) {
    const size_t length = static_cast<size_t>(track.length);
    const size_t size = static_cast<size_t>(end - track.data);
    track.notes.reserve(std::min(std::min(length, size) / kMinBytesPerNote, kMaxNotesReserved));
  }
  SongRecordSink sink(track, end, MetaTargets{track, tempoChanges, meterChanges});
  TrackEventWalker<SongRecordSink>(track.data, end, track.length, sink).Run();
}

}  // namespace scorlane
