/*
 * Turns the bytes of channel messages and meta events into EventRecord values, and maps a record
 * back to its meta type. Channel data and metas of a fixed length are copied into the record,
 * while texts, sequencer data and metas that do not decode keep a pointer to the caller's bytes,
 * which must outlive the record. Records start zeroed, so a field that does not apply reads as 0.
 */
#include "reader/event_record.h"

#include "reader/byte_readers.h"

namespace scorlane {

namespace {

constexpr uint8_t kSmpteRateBits = 0x60;  // the hours byte's frame-rate bits; the top bit is 0
constexpr uint8_t kSmpteHourBits = 0x1F;

EventRecord Blank(EventKind kind) {
  EventRecord record{};
  record.kind = kind;
  return record;
}

// Keeps the body by pointer and length, without copying it or looking at it.
EventRecord Raw(EventKind kind, uint8_t type, const uint8_t* body, uint32_t length) {
  EventRecord record = Blank(kind);
  record.type = type;
  record.data = body;
  record.size = length;
  return record;
}

// The kinds of the text types, by type: 2-9 have names of their own; type 1
// and 10-15 are plain texts.
constexpr EventKind kTextKinds[] = {
    EventKind::kText,      EventKind::kText,           EventKind::kCopyright,
    EventKind::kTrackName, EventKind::kInstrumentName, EventKind::kLyric,
    EventKind::kMarker,    EventKind::kCuePoint,       EventKind::kProgramName,
    EventKind::kDeviceName,
};
constexpr uint8_t kNamedTextTypes = sizeof(kTextKinds) / sizeof(kTextKinds[0]);

EventKind TextKind(uint8_t type) {
  return type < kNamedTextTypes ? kTextKinds[type] : EventKind::kText;
}

// A meta with a fixed length decodes only at that length; otherwise it is
// handed out raw, so that nothing of its bytes is lost.
EventRecord Fixed(EventKind kind, uint8_t type, const uint8_t* body, uint32_t length,
                  uint32_t expected) {
  // The type goes along with the raw bytes, so MetaTypeOf can still tell which meta this was.
  if (length != expected) return Raw(EventKind::kMeta, type, body, length);
  EventRecord record = Blank(kind);
  record.type = type;
  for (uint32_t i = 0; i < length && i < sizeof(record.bytes); ++i) record.bytes[i] = body[i];
  return record;
}

}  // namespace

EventRecord ChannelRecord(uint8_t status, uint8_t data1, uint8_t data2, int extra) {
  static constexpr EventKind kByType[7] = {
      EventKind::kNoteOff,       EventKind::kNoteOn,          EventKind::kKeyPressure,
      EventKind::kControlChange, EventKind::kProgramChange,   EventKind::kChannelPressure,
      EventKind::kPitchBend,
  };
  // Bits 4-6 pick the kind: 0x90 gives 1, a note-on, and 0xE0 gives 6, a pitch bend. The remainder
  // keeps a status of 0xF0 or more, which gives 7, inside the table.
  EventRecord record = Blank(kByType[((status >> 4) & 0x07) % 7]);
  record.channel = status & 0x0F;
  record.bytes[0] = data1;
  record.bytes[1] = data2;
  if (extra >= 0) {
    record.hasValue = true;
    record.bytes[2] = static_cast<uint8_t>(extra);
  }
  // The low byte comes first: 0 and 64 give 64 * 128 = 8192, the centre. Only the low byte is
  // masked, so a high byte of 128 or more gives a value above 16383.
  if (record.kind == EventKind::kPitchBend) record.value = (uint32_t{data2} << 7) | (data1 & 0x7Fu);
  return record;
}

EventRecord MetaRecord(uint8_t type, const uint8_t* body, uint32_t length) {
  if (type >= kMetaText && type <= kMetaLastText) {
    EventRecord record = Raw(TextKind(type), type, body, length);
    return record;
  }
  switch (type) {
    case kMetaSequenceNumber: {
      // Two bytes, or none: the number is then the track's place in the file.
      if (length == 0) return Blank(EventKind::kSequenceNumber);
      EventRecord record = Fixed(EventKind::kSequenceNumber, type, body, length, 2);
      // A wrong length came back as a raw meta, which must not claim a value.
      if (record.kind != EventKind::kSequenceNumber) return record;
      record.hasValue = true;
      ReadBigEndian(body, body + length, 2, &record.value);
      return record;
    }
    case kMetaChannelPrefix: {
      EventRecord record = Fixed(EventKind::kChannelPrefix, type, body, length, 1);
      // After a wrong length the bytes are still zero, so the raw record's channel stays 0.
      record.channel = record.bytes[0];
      return record;
    }
    case kMetaPort:
      return Fixed(EventKind::kPort, type, body, length, 1);
    case kMetaEndOfTrack:
      return Fixed(EventKind::kEndOfTrack, type, body, length, 0);
    case kMetaSetTempo: {
      EventRecord record = Fixed(EventKind::kTempo, type, body, length, 3);
      // The kind is tested first because a raw result may have fewer than three bytes; its value
      // stays 0.
      if (record.kind == EventKind::kTempo) ReadBigEndian(body, body + length, 3, &record.value);
      return record;
    }
    case kMetaSmpteOffset:
      // The length is tested before body[0] is read, as the body may be empty. The two masks cover
      // the low seven bits, so only an hours byte of 0x80 or more is handed out raw.
      if (length == 5 && (body[0] & ~(kSmpteRateBits | kSmpteHourBits)) != 0) {
        return Raw(EventKind::kMeta, type, body, length);
      }
      return Fixed(EventKind::kSmpteOffset, type, body, length, 5);
    case kMetaTimeSignature:
      return Fixed(EventKind::kTimeSignature, type, body, length, 4);
    case kMetaKeySignature:
      // Seven flats to seven sharps, major 0 and minor 1: any other bytes are
      // handed out raw.
      if (length == 2 && (body[1] > 1 || static_cast<int8_t>(body[0]) < -7 ||
                          static_cast<int8_t>(body[0]) > 7)) {
        // The sharps byte is signed: 0xF9 is -7, seven flats, and passes, while 0xF8 is -8 and
        // ends up here.
        return Raw(EventKind::kMeta, type, body, length);
      }
      return Fixed(EventKind::kKeySignature, type, body, length, 2);
    case kMetaSequencerSpecific:
      return Raw(EventKind::kSequencerSpecific, type, body, length);
    default:
      return Raw(EventKind::kMeta, type, body, length);
  }
}

uint8_t MetaTypeOf(const EventRecord& record) {
  for (uint8_t type = kMetaCopyright; type < kNamedTextTypes; ++type) {
    if (kTextKinds[type] == record.kind) return type;
  }
  switch (record.kind) {
    case EventKind::kSequenceNumber: return kMetaSequenceNumber;
    case EventKind::kChannelPrefix: return kMetaChannelPrefix;
    case EventKind::kPort: return kMetaPort;
    case EventKind::kEndOfTrack: return kMetaEndOfTrack;
    case EventKind::kTempo: return kMetaSetTempo;
    case EventKind::kSmpteOffset: return kMetaSmpteOffset;
    case EventKind::kTimeSignature: return kMetaTimeSignature;
    case EventKind::kKeySignature: return kMetaKeySignature;
    case EventKind::kSequencerSpecific: return kMetaSequencerSpecific;
    default: return record.type;  // a plain text or a raw meta carries its own
  }
}

}  // namespace scorlane
