/*
 * Turns one meta event into a record on its track or in the song-wide tempo and meter lists.
 * HandleMetaEvent picks the target by type, and types it does not list leave nothing behind. The
 * helpers take the status byte's address and the end of the bytes, and add an entry only once its
 * content has been read.
 */
#include "reader/meta_events.h"

#include <string>

#include "smf/byte_readers.h"
#include "reader/song_readings.h"
#include "smf/event_record.h"

namespace scorlane {

namespace {

void AppendText(const uint8_t* status, const uint8_t* end, uint32_t time,
                std::vector<TextEvent>& list) {
  // The text is read straight into the new event, so a failed read leaves the list as it was.
  TextEvent event{time, std::string()};
  if (ReadMetaText(status + kMetaLengthAt, end, &event.text)) list.push_back(std::move(event));
}

void ReadTempo(const uint8_t* status, const uint8_t* end, uint32_t time,
               std::vector<TempoChange>& tempoChanges) {
  if (end - status < kMetaContentAt) return;  // no count byte
  // The byte count comes from the event itself; a value of 500000 microseconds per quarter note
  // means 120 bpm.
  const int byteCount = status[kMetaTempoByteCountAt];
  uint32_t microseconds = 0;
  if (!ReadBigEndian(status + kMetaContentAt, end, byteCount, &microseconds)) return;
  tempoChanges.push_back(TempoChange{time, TempoToBpm(microseconds)});
}

void ReadTimeSignature(const uint8_t* status, const uint8_t* end, uint32_t time,
                       std::vector<MeterChange>& meterChanges) {
  if (end - status < kMetaContentAt + 2) return;  // cut off before both bytes
  const int32_t numerator = status[kMetaContentAt];
  // The denominator is stored as a power of two: 6/8 arrives as 6 and 3, and 3 stands for 8.
  const uint8_t power = status[kMetaContentAt + 1];
  meterChanges.push_back(MeterChange{time, numerator, MeterDenominator(power)});
}

}  // namespace

void HandleMetaEvent(const uint8_t* status, const uint8_t* end, uint8_t type, uint32_t time,
                     MetaTargets targets) {
  Track& track = targets.track;
  switch (type) {
    case kMetaText:
      AppendText(status, end, time, track.texts);
      break;
    case kMetaCopyright:
      ReadMetaText(status + kMetaLengthAt, end, &track.copyright);
      break;
    case kMetaTrackName:
      ReadMetaText(status + kMetaLengthAt, end, &track.name);
      break;
    case kMetaLyric:
      AppendText(status, end, time, track.lyrics);
      break;
    case kMetaMarker:
      AppendText(status, end, time, track.markers);
      break;
    // A second end-of-track event overwrites the tick, so the last one stands.
    case kMetaEndOfTrack:
      // Parsing goes on after it: later events in the chunk are still read.
      track.endTime = time;
      break;
    case kMetaSetTempo:
      ReadTempo(status, end, time, targets.tempoChanges);
      break;
    case kMetaTimeSignature:
      ReadTimeSignature(status, end, time, targets.meterChanges);
      break;
    default:
      break;
  }
}

}  // namespace scorlane
