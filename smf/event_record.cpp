#include "smf/event_record.h"

#include "smf/byte_readers.h"
#include "smf/event_kinds.h"

namespace scorlane {

namespace {

EventRecord Blank(EventKind kind) {
  EventRecord record{};
  record.kind = kind;
  return record;
}

EventRecord Raw(EventKind kind, uint8_t type, const uint8_t* body, uint32_t length) {
  EventRecord record = Blank(kind);
  record.type = type;
  record.data = body;
  record.size = length;
  return record;
}

}  // namespace

EventRecord ChannelRecord(uint8_t status, uint8_t data1, uint8_t data2, int extra) {
  // The channel kinds come first, in the order of their status bytes.
  EventRecord record = Blank(static_cast<EventKind>(((status >> 4) & 0x07) % 7));
  record.channel = status & 0x0F;
  record.bytes[0] = data1;
  record.bytes[1] = data2;
  if (extra >= 0) {
    record.hasValue = true;
    record.bytes[2] = static_cast<uint8_t>(extra);
  }
  if (record.kind == EventKind::kPitchBend) record.value = (uint32_t{data2} << 7) | (data1 & 0x7Fu);
  return record;
}

EventRecord MetaRecord(uint8_t type, const uint8_t* body, uint32_t length) {
  const KindSpec& kind = SpecOf(MetaKindOf(type));
  if (kind.length == kAnyLength) return Raw(kind.kind, type, body, length);
  // A fixed meta decodes only at its length (a flagged field may leave it
  // empty) and with fields its kind can say; otherwise it is handed out raw,
  // so that nothing of its bytes is lost.
  const bool empty = length == 0 && kind.fieldCount > 0 && kind.fields[0].presence == Presence::kFlagged;
  if (length != static_cast<uint32_t>(kind.length) && !empty) {
    return Raw(EventKind::kMeta, type, body, length);
  }
  EventRecord record = Blank(kind.kind);
  record.type = type;
  record.hasValue = !empty;
  for (uint32_t i = 0; i < length && i < sizeof record.bytes; ++i) record.bytes[i] = body[i];
  if (!FieldsDecode(kind, record)) return Raw(EventKind::kMeta, type, body, length);
  if (length > 0) ReadBigEndian(body, body + length, static_cast<int>(length), &record.value);
  return record;
}

uint8_t MetaTypeOf(const EventRecord& record) {
  const KindSpec& kind = SpecOf(record.kind);
  // A plain text or a raw meta carries its own type.
  const bool carriesType = kind.fieldCount > 0 && kind.fields[0].slot == Slot::kType;
  return carriesType ? record.type : kind.code;
}

}  // namespace scorlane
