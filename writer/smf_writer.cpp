#include "writer/smf_writer.h"

#include "reader/chunks.h"
#include "reader/track_event_walker.h"
#include "writer/byte_writers.h"

namespace scorlane {

namespace {

constexpr uint32_t kHeaderLength = 6;
constexpr uint8_t kControllerOmniOff = 124;
constexpr uint8_t kControllerOmniOn = 125;

// Status bytes follow EventKind's order of channel messages: 0x80, 0x90, ... 0xE0.
uint8_t StatusOf(const EventRecord& record) {
  return static_cast<uint8_t>(0x80 + 16 * static_cast<int>(record.kind) + (record.channel & 0x0F));
}

bool IsChannelKind(EventKind kind) { return kind <= EventKind::kPitchBend; }

}  // namespace

void SmfWriter::Header(uint16_t format, uint16_t trackCount, uint16_t division) {
  Raw(reinterpret_cast<const uint8_t*>(kHeaderTag), kTagSize);
  AppendBigEndian(&out_, kHeaderLength, 4);
  AppendBigEndian(&out_, format, 2);
  AppendBigEndian(&out_, trackCount, 2);
  AppendBigEndian(&out_, division, 2);
}

void SmfWriter::BeginTrack() {
  Raw(reinterpret_cast<const uint8_t*>(kTrackTag), kTagSize);
  trackStart_ = out_.size();
  AppendBigEndian(&out_, 0, 4);  // filled in by EndTrack
  previousTime_ = 0;
  lastStatus_ = 0;
  omniOff_ = false;
}

void SmfWriter::EndTrack() {
  PutBigEndian32(&out_, trackStart_, static_cast<uint32_t>(out_.size() - trackStart_ - 4));
}

void SmfWriter::Chunk(const uint8_t* tag, const uint8_t* data, size_t size) {
  Raw(tag, kTagSize);
  AppendBigEndian(&out_, static_cast<uint32_t>(size), 4);
  Raw(data, size);
}

void SmfWriter::Event(const EventRecord& record) {
  AppendVarLen(&out_, record.time - previousTime_);
  previousTime_ = record.time;
  const uint8_t* b = record.bytes;
  if (IsChannelKind(record.kind)) {
    const uint8_t status = StatusOf(record);
    if (!runningStatus_ || status != lastStatus_) out_.push_back(static_cast<char>(status));
    lastStatus_ = status;
    switch (record.kind) {
      case EventKind::kPitchBend:
        out_.push_back(static_cast<char>(record.value & 0x7F));
        out_.push_back(static_cast<char>((record.value >> 7) & 0x7F));
        break;
      case EventKind::kProgramChange:
      case EventKind::kChannelPressure:
        out_.push_back(static_cast<char>(b[0]));
        break;
      case EventKind::kControlChange:
        out_.push_back(static_cast<char>(b[0]));
        out_.push_back(static_cast<char>(b[1]));
        // While omni is off the reader takes one byte more after a mono-mode message.
        if (b[0] == kControllerMonoMode && omniOff_) out_.push_back(static_cast<char>(b[2]));
        if (b[0] == kControllerOmniOff) omniOff_ = true;
        if (b[0] == kControllerOmniOn) omniOff_ = false;
        break;
      default:
        out_.push_back(static_cast<char>(b[0]));
        out_.push_back(static_cast<char>(b[1]));
        break;
    }
    return;
  }
  // Meta and system-exclusive events end running status.
  lastStatus_ = 0;
  uint8_t body[5];
  switch (record.kind) {
    case EventKind::kSysEx:
    case EventKind::kSysExEscape:
      out_.push_back(static_cast<char>(record.kind == EventKind::kSysEx ? kSystemExclusive
                                                                        : kSystemExclusiveEscape));
      AppendVarLen(&out_, record.size);
      Raw(record.data, record.size);
      return;
    case EventKind::kSequenceNumber:
      body[0] = static_cast<uint8_t>(record.value >> 8);
      body[1] = static_cast<uint8_t>(record.value);
      return Meta(kMetaSequenceNumber, body, record.hasValue ? 2 : 0);
    case EventKind::kChannelPrefix:
      body[0] = record.channel;
      return Meta(kMetaChannelPrefix, body, 1);
    case EventKind::kPort: return Meta(kMetaPort, b, 1);
    case EventKind::kEndOfTrack: return Meta(kMetaEndOfTrack, b, 0);
    case EventKind::kTempo:
      body[0] = static_cast<uint8_t>(record.value >> 16);
      body[1] = static_cast<uint8_t>(record.value >> 8);
      body[2] = static_cast<uint8_t>(record.value);
      return Meta(kMetaSetTempo, body, 3);
    case EventKind::kSmpteOffset: return Meta(kMetaSmpteOffset, b, 5);
    case EventKind::kTimeSignature: return Meta(kMetaTimeSignature, b, 4);
    case EventKind::kKeySignature: return Meta(kMetaKeySignature, b, 2);
    default:  // texts, sequencer-specific and raw metas: their bytes
      return Meta(MetaTypeOf(record), record.data, record.size);
  }
}

void SmfWriter::Meta(uint8_t type, const uint8_t* data, size_t size) {
  out_.push_back(static_cast<char>(kMeta));
  out_.push_back(static_cast<char>(type));
  AppendVarLen(&out_, static_cast<uint32_t>(size));
  Raw(data, size);
}

void SmfWriter::Raw(const uint8_t* data, size_t size) {
  if (size > 0) out_.append(reinterpret_cast<const char*>(data), size);
}

}  // namespace scorlane
