#include "reader/channel_events.h"

#include "reader/song_readings.h"
#include "smf/numbers.h"

namespace scorlane {

namespace {

void CloseNote(Track& track, TrackParseState& state, uint8_t key) {
  int32_t& open = state.openNote[key];
  if (open == TrackParseState::kNoNote) return;
  track.notes[static_cast<size_t>(open)].noteOff = state.time;
  open = TrackParseState::kNoNote;
}

}  // namespace

void StartNote(Track& track, TrackParseState& state, uint8_t channel, uint8_t key,
               uint8_t velocity) {
  if (key >= TrackParseState::kKeyCount) return;
  CloseNote(track, state, key);
  // noteOff is set when the note ends; every open note ends by the end of the track.
  track.notes.push_back(NoteEvent{channel, state.time, 0, key, velocity});
  state.openNote[key] = state.noteCounter++;
}

void EndNote(Track& track, TrackParseState& state, uint8_t key) {
  if (key >= TrackParseState::kKeyCount) return;
  CloseNote(track, state, key);
}

void EndAllNotes(Track& track, TrackParseState& state) {
  for (int key = 0; key < TrackParseState::kKeyCount; ++key) {
    CloseNote(track, state, static_cast<uint8_t>(key));
  }
}

void HandlePitchBend(Track& track, const TrackParseState& state, uint8_t channel, uint8_t low,
                     uint8_t high) {
  track.pitchBends.push_back(PitchBendEvent{channel, state.time, BendValue(low, high), state.bendRange});
}

void HandleControlChange(TrackParseState& state, uint8_t controller, uint8_t value) {
  switch (controller) {
    case kControllerDataEntry:
    case kControllerDataEntryLow:
      // Data entry sets the bend range, in whole semitones, when either
      // parameter-number byte is 0: both start at 0, so a data entry before any
      // parameter number sets it too.
      if (state.rpnLsb == 0 || state.rpnMsb == 0) state.bendRange = value;
      break;
    case kControllerParameterNumberLsb:
      state.rpnLsb = value;
      break;
    case kControllerParameterNumberMsb:
      state.rpnMsb = value;
      break;
    case kControllerOmniOff:
      state.omniOff = true;
      break;
    case kControllerOmniOn:
      state.omniOff = false;
      break;
    default:
      break;
  }
}

}  // namespace scorlane
