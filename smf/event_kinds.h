// Every event kind, described once: its name, the status byte or meta type it
// is written with, and its fields with their slot in the record, their range
// and their default. Reading a file into records, handing records to Lua,
// taking events from Lua and writing records all follow this description.
//
// Adding a kind: one enumerator in EventKind (smf/event_record.h), one row in
// kKinds below at the same place, and its keys in EventKey if it has new ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "smf/event_record.h"
#include "smf/numbers.h"

namespace scorlane {

// The keys of an event: its time, its delta and its kind, then every field
// any kind has. Lua tables use their names; C++ hosts their enumerators.
enum class EventKey : uint8_t {
  kTime,
  kDelta,
  kKind,
  kChannel,
  kNoteNumber,
  kVelocity,
  kPressure,
  kController,
  kValue,
  kExtra,
  kProgram,
  kBend,
  kData,
  kType,
  kText,
  kNumber,
  kPort,
  kTempo,
  kHours,
  kMinutes,
  kSeconds,
  kFrames,
  kSubframes,
  kRate,
  kNumerator,
  kDenominator,
  kClocksPerClick,
  kNotated32nds,
  kSharps,
  kMinor,
};
constexpr int kEventKeyCount = static_cast<int>(EventKey::kMinor) + 1;

inline constexpr const char* kEventKeyNames[] = {
    "time",     "delta",     "kind",         "channel",  "notenum",     "velocity",
    "pressure", "controller", "value",       "extra",    "program",     "bend",
    "data",     "type",      "text",         "number",   "port",        "tempo",
    "hours",    "minutes",   "seconds",      "frames",   "subframes",   "rate",
    "numerator", "denominator", "clocksperclick", "notated32nds", "sharps", "minor",
};
static_assert(sizeof kEventKeyNames / sizeof *kEventKeyNames == kEventKeyCount,
              "a name for each event key, in EventKey's order");

// Where a field is kept in an EventRecord.
enum class Slot : uint8_t { kChannel, kByte0, kByte1, kByte2, kByte3, kByte4, kValue, kType, kData };

// How a field's value and the record's slot relate.
enum class Form : uint8_t {
  kWhole,       // the slot's number as it is
  kDataByte,    // a data byte, 0-127; 128-255 is what a damaged file gave, written as 127
  kWheel,       // a pitch wheel, 0-16383; up to 32767 with a damaged high byte, written as 127
  kBend,        // the wheel less its centre, 8192
  kSigned,      // a byte read as -128 to 127
  kFlag,        // a boolean: the byte is 1 (0 is false)
  kPowerOfTwo,  // 2 to the power of the byte
  kSmpteRate,   // 24, 25, 29.97 or 30 frames per second, from the byte's rate bits
  kSmpteHours,  // the byte's hour bits
  kBytes,       // the record's data, any length a file can say
};

enum class Presence : uint8_t {
  kRequired,
  kDefault,   // absent: `fallback` is written
  kFlagged,   // there only when the record's hasValue is set; absent, it is not written
  kEither,    // one of the kind's kEither fields on the same slot must be given; both must agree
};

struct FieldSpec {
  EventKey key;
  Slot slot;
  Form form;
  Presence presence;
  // The numbers a writer takes, as FieldNumber gives them; a fixed meta whose
  // whole or signed fields fall outside reads as a raw meta.
  double low, high;
  double fallback;
};

enum class Family : uint8_t { kChannel, kSysEx, kMeta };

// A fixed meta's length in bytes; kAnyLength for data of any length.
constexpr int8_t kAnyLength = -1;

struct KindSpec {
  EventKind kind;
  const char* name;
  Family family;
  // A channel message's status (its high nibble), a system-exclusive byte, or
  // a meta type. A text or raw meta whose fields hold a type writes that one.
  uint8_t code;
  // A channel message's data bytes, or a fixed meta's length (its record
  // keeps the body in bytes[]); kAnyLength for data.
  int8_t length;
  uint8_t fieldCount;
  FieldSpec fields[6];
};

namespace kinds {
using K = EventKey;
using S = Slot;
using F = Form;
using P = Presence;
constexpr FieldSpec kChannelField{K::kChannel, S::kChannel, F::kWhole, P::kRequired, 0, 15, 0};
constexpr FieldSpec Data(EventKey key, Slot slot, Presence presence = P::kRequired) {
  return FieldSpec{key, slot, F::kDataByte, presence, 0, 127, 0};
}
constexpr FieldSpec Byte(EventKey key, Slot slot, double high = 255, Presence presence = P::kRequired,
                         double fallback = 0) {
  return FieldSpec{key, slot, F::kWhole, presence, 0, high, fallback};
}
constexpr FieldSpec Bytes(EventKey key) {
  return FieldSpec{key, S::kData, F::kBytes, P::kRequired, 0, kMaxVarLen, 0};
}
constexpr FieldSpec kTextField = Bytes(K::kText);
constexpr FieldSpec kDataField = Bytes(K::kData);
constexpr KindSpec NamedText(EventKind kind, const char* name, uint8_t type) {
  return KindSpec{kind, name, Family::kMeta, type, kAnyLength, 1, {kTextField}};
}
}  // namespace kinds

// In EventKind's order.
inline constexpr KindSpec kKinds[kEventKindCount] = {
    {EventKind::kNoteOff, "noteoff", Family::kChannel, kNoteOff, 2, 3,
     {kinds::kChannelField, kinds::Data(EventKey::kNoteNumber, Slot::kByte0),
      kinds::Data(EventKey::kVelocity, Slot::kByte1, Presence::kDefault)}},
    {EventKind::kNoteOn, "noteon", Family::kChannel, kNoteOn, 2, 3,
     {kinds::kChannelField, kinds::Data(EventKey::kNoteNumber, Slot::kByte0),
      kinds::Data(EventKey::kVelocity, Slot::kByte1)}},
    {EventKind::kKeyPressure, "keypressure", Family::kChannel, kKeyPressure, 2, 3,
     {kinds::kChannelField, kinds::Data(EventKey::kNoteNumber, Slot::kByte0),
      kinds::Data(EventKey::kPressure, Slot::kByte1)}},
    // A mono-mode message (controller 126) takes an extra byte while omni is off.
    {EventKind::kControlChange, "controlchange", Family::kChannel, kControlChange, 2, 4,
     {kinds::kChannelField, kinds::Data(EventKey::kController, Slot::kByte0),
      kinds::Data(EventKey::kValue, Slot::kByte1),
      kinds::Data(EventKey::kExtra, Slot::kByte2, Presence::kFlagged)}},
    {EventKind::kProgramChange, "programchange", Family::kChannel, kProgramChange, 1, 2,
     {kinds::kChannelField, kinds::Data(EventKey::kProgram, Slot::kByte0)}},
    {EventKind::kChannelPressure, "channelpressure", Family::kChannel, kChannelPressure, 1, 2,
     {kinds::kChannelField, kinds::Data(EventKey::kPressure, Slot::kByte0)}},
    {EventKind::kPitchBend, "pitchbend", Family::kChannel, kPitchBend, 2, 3,
     {kinds::kChannelField,
      {EventKey::kValue, Slot::kValue, Form::kWheel, Presence::kEither, 0, 32767, 0},
      {EventKey::kBend, Slot::kValue, Form::kBend, Presence::kEither, -8192, 24575, 0}}},
    {EventKind::kSysEx, "sysex", Family::kSysEx, kSystemExclusive, kAnyLength, 1,
     {kinds::kDataField}},
    {EventKind::kSysExEscape, "sysexescape", Family::kSysEx, kSystemExclusiveEscape, kAnyLength, 1,
     {kinds::kDataField}},
    // Two bytes, or none: the number is then the track's place in the file.
    {EventKind::kSequenceNumber, "sequencenumber", Family::kMeta, kMetaSequenceNumber, 2, 1,
     {{EventKey::kNumber, Slot::kValue, Form::kWhole, Presence::kFlagged, 0, 65535, 0}}},
    // Type 1, and the text types 10-15 that have no name of their own.
    {EventKind::kText, "text", Family::kMeta, kMetaText, kAnyLength, 2,
     {{EventKey::kType, Slot::kType, Form::kWhole, Presence::kDefault, kMetaText, kMetaLastText, kMetaText},
      kinds::kTextField}},
    kinds::NamedText(EventKind::kCopyright, "copyright", kMetaCopyright),
    kinds::NamedText(EventKind::kTrackName, "trackname", kMetaTrackName),
    kinds::NamedText(EventKind::kInstrumentName, "instrumentname", kMetaInstrumentName),
    kinds::NamedText(EventKind::kLyric, "lyric", kMetaLyric),
    kinds::NamedText(EventKind::kMarker, "marker", kMetaMarker),
    kinds::NamedText(EventKind::kCuePoint, "cuepoint", kMetaCuePoint),
    kinds::NamedText(EventKind::kProgramName, "programname", kMetaProgramName),
    kinds::NamedText(EventKind::kDeviceName, "devicename", kMetaDeviceName),
    // Its one byte as read: a damaged file's channel above 15 is kept.
    {EventKind::kChannelPrefix, "channelprefix", Family::kMeta, kMetaChannelPrefix, 1, 1,
     {kinds::Byte(EventKey::kChannel, Slot::kByte0)}},
    {EventKind::kPort, "port", Family::kMeta, kMetaPort, 1, 1,
     {kinds::Byte(EventKey::kPort, Slot::kByte0)}},
    {EventKind::kEndOfTrack, "endoftrack", Family::kMeta, kMetaEndOfTrack, 0, 0, {}},
    // Microseconds per quarter note in three bytes; 0 is what a damaged file gave.
    {EventKind::kTempo, "tempo", Family::kMeta, kMetaSetTempo, 3, 1,
     {{EventKey::kTempo, Slot::kValue, Form::kWhole, Presence::kRequired, 0, 0xFFFFFF, 0}}},
    {EventKind::kSmpteOffset, "smpteoffset", Family::kMeta, kMetaSmpteOffset, 5, 6,
     {{EventKey::kRate, Slot::kByte0, Form::kSmpteRate, Presence::kDefault, 24, 30, 24},
      {EventKey::kHours, Slot::kByte0, Form::kSmpteHours, Presence::kRequired, 0, 31, 0},
      kinds::Byte(EventKey::kMinutes, Slot::kByte1), kinds::Byte(EventKey::kSeconds, Slot::kByte2),
      kinds::Byte(EventKey::kFrames, Slot::kByte3),
      kinds::Byte(EventKey::kSubframes, Slot::kByte4)}},
    {EventKind::kTimeSignature, "timesignature", Family::kMeta, kMetaTimeSignature, 4, 4,
     {kinds::Byte(EventKey::kNumerator, Slot::kByte0),
      {EventKey::kDenominator, Slot::kByte1, Form::kPowerOfTwo, Presence::kRequired, 1, 0x1p255, 0},
      kinds::Byte(EventKey::kClocksPerClick, Slot::kByte2, 255, Presence::kDefault, 24),
      kinds::Byte(EventKey::kNotated32nds, Slot::kByte3, 255, Presence::kDefault, 8)}},
    // Seven flats to seven sharps, major 0 and minor 1: other bytes read as a raw meta.
    {EventKind::kKeySignature, "keysignature", Family::kMeta, kMetaKeySignature, 2, 2,
     {{EventKey::kSharps, Slot::kByte0, Form::kSigned, Presence::kRequired, -7, 7, 0},
      {EventKey::kMinor, Slot::kByte1, Form::kFlag, Presence::kDefault, 0, 1, 0}}},
    {EventKind::kSequencerSpecific, "sequencerspecific", Family::kMeta, kMetaSequencerSpecific,
     kAnyLength, 1, {kinds::kDataField}},
    // Any other meta, or a known one whose bytes do not decode: type and bytes as they are.
    {EventKind::kMeta, "meta", Family::kMeta, 0, kAnyLength, 2,
     {kinds::Byte(EventKey::kType, Slot::kType), kinds::kDataField}},
};

constexpr bool RowsInKindOrder() {
  for (int i = 0; i < kEventKindCount; ++i) {
    if (static_cast<int>(kKinds[i].kind) != i) return false;
    // The channel kinds come first, in the order of their status bytes, so
    // that a status's high four bits less 8 are its kind.
    if (kKinds[i].family == Family::kChannel && kKinds[i].code != kNoteOff + 16 * i) return false;
  }
  return true;
}
static_assert(RowsInKindOrder(), "a row of kKinds is out of EventKind's order");

constexpr const KindSpec& SpecOf(EventKind kind) { return kKinds[static_cast<int>(kind)]; }

// The kind a meta of `type` reads as when its bytes decode: the kind whose
// code it is; the plain texts for types 10-15; a raw meta otherwise.
EventKind MetaKindOf(uint8_t type);

// A field's number as the record keeps it, for the Lua table and for checks:
// a data byte as read, the bend as value - 8192, a key's sharps signed, a
// frame rate of 29.97 as that. Not for kBytes.
double FieldNumber(const FieldSpec& field, const EventRecord& record);

// Where each slot of one byte stands in a record, by Slot; the value and the
// data read as the record's first byte and are never asked for as bytes.
inline constexpr size_t kSlotOffsets[] = {
    offsetof(EventRecord, channel), offsetof(EventRecord, bytes) + 0,
    offsetof(EventRecord, bytes) + 1, offsetof(EventRecord, bytes) + 2,
    offsetof(EventRecord, bytes) + 3, offsetof(EventRecord, bytes) + 4,
    0, offsetof(EventRecord, type), 0,
};

// The byte a field's slot holds in a record.
inline uint8_t SlotByte(Slot slot, const EventRecord& record) {
  return reinterpret_cast<const uint8_t*>(&record)[kSlotOffsets[static_cast<int>(slot)]];
}

// Whether a field of a record is there: a flagged field only with hasValue.
inline bool FieldPresent(const FieldSpec& field, const EventRecord& record) {
  return field.presence != Presence::kFlagged || record.hasValue;
}

// Whether a fixed meta's record, its body in bytes[], holds what its fields
// can say: a rate's top bit clear, a key of -7 to 7 sharps, minor 0 or 1.
bool FieldsDecode(const KindSpec& kind, const EventRecord& record);

// Sets a field of `record` of `kind` from a number the writer has checked
// (FieldAccepts). A data byte or a wheel's high byte of 128-255 becomes 127;
// a fixed meta's number goes into its body bytes as well.
void SetField(const KindSpec& kind, const FieldSpec& field, double number, EventRecord* record);

// Whether a writer takes `number` for a field: within its range, whole, and
// for the forms that say so, one of their values (a frame rate, a power of two).
bool FieldAccepts(const FieldSpec& field, double number);

}  // namespace scorlane
