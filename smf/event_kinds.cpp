/*
 * Puts the rows of kKinds to work: which kind a meta type reads as, what number a record's field
 * stands for, and how a number goes back into a record. On reading, MetaRecord takes the kind from
 * MetaKindOf and fills the body bytes, then FieldsDecode decides whether they can stand as that
 * kind. On writing, FieldAccepts has to pass a number before SetField stores it, because
 * SetField's casts rely on the range. FieldNumber and SetField mirror each other form by form, so
 * a change to one needs its counterpart.
 */
#include "smf/event_kinds.h"

#include <cmath>

namespace scorlane {

namespace {

constexpr double kRates[4] = {24, 25, 29.97, 30};
constexpr int32_t kWheelCentre = 8192;
constexpr uint32_t kDataByteMask = 0x7F;

// The value and the data are no single bytes, so they are left alone. The default case relies on
// kByte0 to kByte4 being consecutive in Slot.
void SetSlotByte(Slot slot, uint8_t byte, EventRecord* record) {
  switch (slot) {
    case Slot::kChannel: record->channel = byte; break;
    case Slot::kType: record->type = byte; break;
    case Slot::kValue:
    case Slot::kData: break;
    default: record->bytes[static_cast<int>(slot) - static_cast<int>(Slot::kByte0)] = byte;
  }
}

// The meta kinds by type, made once from the kinds' rows.
struct MetaKinds {
  EventKind byType[256];
  MetaKinds() {
    for (EventKind& kind : byType) kind = EventKind::kMeta;
    // Types 2-15 start as plain text; the rows below then overwrite 2-9 with their named kinds,
    // which leaves 10-15 as text.
    for (uint8_t type = kMetaText + 1; type <= kMetaLastText; ++type) byType[type] = EventKind::kText;
    for (const KindSpec& kind : kKinds) {
      // The raw meta's row has code 0 and comes last: without the skip it would take type 0 from
      // the sequence number.
      if (kind.family == Family::kMeta && kind.kind != EventKind::kMeta) byType[kind.code] = kind.kind;
    }
  }
};

}  // namespace

EventKind MetaKindOf(uint8_t type) {
  static const MetaKinds kinds;
  return kinds.byType[type];
}

double FieldNumber(const FieldSpec& field, const EventRecord& record) {
  const uint8_t byte = SlotByte(field.slot, record);
  switch (field.form) {
    case Form::kWhole:
      return field.slot == Slot::kValue ? static_cast<double>(record.value) : byte;
    case Form::kDataByte: return byte;
    case Form::kWheel: return static_cast<double>(record.value);
    // Made signed before the subtraction, so that a wheel of 0 gives -8192 instead of wrapping
    // round.
    case Form::kBend: return static_cast<double>(static_cast<int32_t>(record.value) - kWheelCentre);
    case Form::kSigned: return static_cast<int8_t>(byte);
    case Form::kFlag: return byte == 1 ? 1 : 0;
    case Form::kPowerOfTwo: return std::ldexp(1.0, byte);
    // A byte of 0x45 has rate index 2, so 29.97; its hour bits give 5.
    case Form::kSmpteRate: return kRates[(byte >> kSmpteRateShift) & 0x03];
    case Form::kSmpteHours: return byte & kSmpteHourBits;
    case Form::kBytes: return 0;
  }
  return 0;
}

bool FieldsDecode(const KindSpec& kind, const EventRecord& record) {
  for (int i = 0; i < kind.fieldCount; ++i) {
    const FieldSpec& field = kind.fields[i];
    const uint8_t byte = SlotByte(field.slot, record);
    switch (field.form) {
      case Form::kWhole:
      case Form::kSigned: {
        // MetaRecord also fills `value` only after this check, so there is nothing to test here
        // yet.
        if (field.slot == Slot::kValue) break;  // a number of several bytes: any
        const double number = FieldNumber(field, record);
        if (number < field.low || number > field.high) return false;
        break;
      }
      case Form::kFlag:
        if (byte > 1) return false;
        break;
      case Form::kSmpteRate:
        if ((byte & ~(kSmpteRateBits | kSmpteHourBits)) != 0) return false;
        break;
      default: break;
    }
  }
  return true;
}

bool FieldAccepts(const FieldSpec& field, double number) {
  switch (field.form) {
    case Form::kSmpteRate:
      for (double rate : kRates) {
        if (number == rate) return true;
      }
      return false;
    case Form::kPowerOfTwo: {
      int power = 0;
      // frexp gives a fraction of exactly 0.5 for powers of two alone: 8 is 0.5 * 2^4, but 6 is
      // 0.75 * 2^3.
      return number >= field.low && number <= field.high && std::frexp(number, &power) == 0.5;
    }
    case Form::kDataByte:
      // Up to 255: a damaged file's byte, written as 127.
      return number >= field.low && number <= 255 && std::floor(number) == number;
    default:
      return number >= field.low && number <= field.high && std::floor(number) == number;
  }
}

// Leaves hasValue alone: a flagged field counts as present only once the caller sets that.
void SetField(const KindSpec& kind, const FieldSpec& field, double number, EventRecord* record) {
  switch (field.form) {
    case Form::kWheel:
    case Form::kBend: {
      // A wheel of 16389 has high byte 128 and low byte 5, and becomes 127 * 128 + 5 = 16261.
      uint32_t wheel = static_cast<uint32_t>(field.form == Form::kBend ? number + kWheelCentre : number);
      // A high byte of 128-255 (a damaged file's) is written as 127.
      if (wheel > 0x3FFF) wheel = (kDataByteMask << 7) | (wheel & kDataByteMask);
      record->value = wheel;
      record->bytes[0] = static_cast<uint8_t>(wheel & kDataByteMask);
      record->bytes[1] = static_cast<uint8_t>(wheel >> 7);
      return;
    }
    case Form::kDataByte:
      SetSlotByte(field.slot, static_cast<uint8_t>(number > 127 ? 127 : number), record);
      return;
    case Form::kSigned:
      // Goes through int8_t because converting a negative double straight to an unsigned type is
      // undefined; -3 is stored as 0xFD.
      SetSlotByte(field.slot, static_cast<uint8_t>(static_cast<int8_t>(number)), record);
      return;
    case Form::kFlag:
      SetSlotByte(field.slot, number != 0 ? 1 : 0, record);
      return;
    case Form::kPowerOfTwo: {
      int power = 0;
      // The exponent is one more than the power, as the fraction is 0.5: 8 gives 4, stored as 3.
      std::frexp(number, &power);
      SetSlotByte(field.slot, static_cast<uint8_t>(power - 1), record);
      return;
    }
    case Form::kSmpteRate: {
      uint8_t bits = 0;
      while (bits < 3 && kRates[bits] != number) ++bits;
      // Rate and hours share this byte, so each setter keeps the other's bits and the two can be
      // set in either order.
      const uint8_t byte = SlotByte(field.slot, *record);
      SetSlotByte(field.slot, static_cast<uint8_t>((byte & kSmpteHourBits) | bits << kSmpteRateShift),
                  record);
      return;
    }
    case Form::kSmpteHours: {
      const uint8_t byte = SlotByte(field.slot, *record);
      SetSlotByte(field.slot, static_cast<uint8_t>((byte & kSmpteRateBits) | static_cast<uint8_t>(number)),
                  record);
      return;
    }
    case Form::kWhole:
      if (field.slot != Slot::kValue) {
        SetSlotByte(field.slot, static_cast<uint8_t>(number), record);
        return;
      }
      // A tempo of 500000 is 0x07A120, so its three body bytes become 07, A1, 20.
      record->value = static_cast<uint32_t>(number);
      // A fixed meta keeps its body in bytes[]: the number, most significant first.
      for (int i = 0; i < kind.length; ++i) {
        record->bytes[i] = static_cast<uint8_t>(record->value >> (8 * (kind.length - 1 - i)));
      }
      return;
    case Form::kBytes: return;
  }
}

}  // namespace scorlane
