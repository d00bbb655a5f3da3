/*
 * Turns event records into chunk bytes appended to one string. A track is written as BeginTrack,
 * its events in order, then EndTrack, which goes back to fill in the length. Between events the
 * writer carries the previous tick, the last status and the omni state, which BeginTrack resets so
 * that no track depends on the one before. EndTrack adds no event, so an end-of-track event has to
 * come as a record.
 */
#include "writer/smf_writer.h"

#include "smf/byte_writers.h"
#include "smf/chunks.h"
#include "smf/event_kinds.h"

namespace scorlane {

void SmfWriter::Header(uint16_t format, uint16_t trackCount, uint16_t division) {
  Raw(reinterpret_cast<const uint8_t*>(kHeaderTag), kTagSize);
  AppendBigEndian(out_, kHeaderLength, 4);
  AppendBigEndian(out_, format, 2);
  AppendBigEndian(out_, trackCount, 2);
  AppendBigEndian(out_, division, 2);
}

void SmfWriter::BeginTrack() {
  Raw(reinterpret_cast<const uint8_t*>(kTrackTag), kTagSize);
  trackStart_ = out_->size();
  AppendBigEndian(out_, 0, 4);  // filled in by EndTrack
  previousTime_ = 0;
  lastStatus_ = 0;
  omniOff_ = false;
}

void SmfWriter::EndTrack() {
  // The length leaves out its own four bytes: with 12 bytes since trackStart_, 8 are events.
  // trackStart_ is an offset, not a pointer, so it stays right when the string grows and moves.
  PutBigEndian32(out_, trackStart_, static_cast<uint32_t>(out_->size() - trackStart_ - 4));
}

void SmfWriter::Chunk(const uint8_t* tag, const uint8_t* data, size_t size) {
  Raw(tag, kTagSize);
  AppendBigEndian(out_, static_cast<uint32_t>(size), 4);
  Raw(data, size);
}

void SmfWriter::Event(const EventRecord& record) {
  // The unsigned subtraction wraps along with the ticks: from 0xFFFFFFF0 to 0x10 the delta is
  // 0x20.
  AppendVarLen(out_, record.time - previousTime_);
  previousTime_ = record.time;
  const KindSpec& kind = SpecOf(record.kind);
  switch (kind.family) {
    case Family::kChannel: {
      const uint8_t status = static_cast<uint8_t>(kind.code | (record.channel & 0x0F));
      if (!runningStatus_ || status != lastStatus_) out_->push_back(static_cast<char>(status));
      lastStatus_ = status;
      Raw(record.bytes, static_cast<size_t>(kind.length));
      if (record.kind != EventKind::kControlChange) return;
      // While omni is off the reader takes one byte more after a mono-mode message.
      const uint8_t controller = record.bytes[0];
      // The extra byte follows directly, with no delta time or status of its own; without it the
      // reader would take the first byte of the next event instead.
      if (controller == kControllerMonoMode && omniOff_) out_->push_back(static_cast<char>(record.bytes[2]));
      if (controller == kControllerOmniOff) omniOff_ = true;
      if (controller == kControllerOmniOn) omniOff_ = false;
      return;
    }
    case Family::kSysEx:
      lastStatus_ = 0;  // system-exclusive and meta events end running status
      out_->push_back(static_cast<char>(kind.code));
      AppendVarLen(out_, record.size);
      Raw(record.data, record.size);
      return;
    case Family::kMeta:
      lastStatus_ = 0;
      if (kind.length == kAnyLength) return Meta(MetaTypeOf(record), record.data, record.size);
      // A flagged field left out leaves the body empty: a sequence number without its number.
      const bool empty = kind.fieldCount > 0 && !FieldPresent(kind.fields[0], record);
      return Meta(kind.code, record.bytes, empty ? 0 : static_cast<size_t>(kind.length));
  }
}

void SmfWriter::Meta(uint8_t type, const uint8_t* data, size_t size) {
  out_->push_back(static_cast<char>(kMeta));
  out_->push_back(static_cast<char>(type));
  AppendVarLen(out_, static_cast<uint32_t>(size));
  Raw(data, size);
}

void SmfWriter::Raw(const uint8_t* data, size_t size) {
  // With size 0 the pointer is not used, so an empty body may come with null data.
  if (size > 0) out_->append(reinterpret_cast<const char*>(data), size);
}

}  // namespace scorlane
