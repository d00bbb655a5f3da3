#include "writer/song_writer.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "smf/chunks.h"
#include "writer/smf_writer.h"

namespace scorlane {

namespace {

constexpr uint16_t kDefaultResolution = 480;
constexpr int32_t kMaxTracks = 0xFFFF;
constexpr uint32_t kLastTick = 0xFFFFFFFF;

// Thrown once `error` is filled; caught by WriteSong, never beyond it.
struct WriteFailed {};

using Type = InputValue::Type;
using Shape = SongInput::Shape;

const char* KeyName(EventKey key) { return kEventKeyNames[static_cast<int>(key)]; }

class SongWriting {
 public:
  SongWriting(SongInput& input, const WriteOptions& options, std::string* out, WriteError* error)
      : input_(input), writer_(out, options.runningStatus), error_(error) {}

  void Run() {
    const int32_t tracks = input_.TrackCount();
    if (tracks > kMaxTracks) Fail(nullptr, "more than 65535 tracks");
    WriteHeader(tracks);
    const Shape chunks = input_.ChunksShape();
    if (chunks == Shape::kOther) Fail(nullptr, "chunks is not a table");
    int32_t chunk = 1;
    for (int32_t track = 0; track <= tracks; ++track) {
      if (chunks == Shape::kPresent) chunk = WriteChunks(chunk, track, tracks);
      if (track < tracks) WriteTrack(track + 1);
    }
  }

 private:
  [[noreturn]] void Fail(const char* field, const char* format, ...) {
    error_->track = track_;
    error_->event = event_;
    error_->field = field;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(error_->message, sizeof error_->message, format, arguments);
    va_end(arguments);
    throw WriteFailed{};
  }

  // A whole number from `low` to `high`, or `fallback` when absent.
  double Whole(const InputValue& value, const char* name, double low, double high,
               double fallback, const char* prefix = "") {
    if (value.type == Type::kAbsent) return fallback;
    if (value.type != Type::kNumber) {
      Fail(name, "%s%s is %s, not a number", prefix, name, value.typeName);
    }
    if (!(value.number >= low && value.number <= high) || std::floor(value.number) != value.number) {
      Fail(name, "%s%s %.14g is not %.14g-%.14g", prefix, name, value.number, low, high);
    }
    return value.number;
  }

  void WriteHeader(int32_t tracks) {
    const Shape shape = input_.HeaderShape();
    if (shape == Shape::kOther) Fail(nullptr, "header is not a table");
    double format = tracks == 1 ? 0 : 1;
    double division = kDefaultResolution;
    if (shape == Shape::kPresent) {
      const auto field = [&](HeaderKey key, double low, double high, double fallback) {
        return Whole(input_.Header(key), kHeaderKeyNames[static_cast<int>(key)], low, high,
                     fallback, "header: ");
      };
      const auto present = [&](HeaderKey key) { return input_.Header(key).type != Type::kAbsent; };
      format = field(HeaderKey::kFormat, 0, 0xFFFF, format);
      if (present(HeaderKey::kResolution)) {
        division = field(HeaderKey::kResolution, 0, 0x7FFF, 0);
      } else if (present(HeaderKey::kFps) || present(HeaderKey::kTicksPerFrame)) {
        // A time code: the negated frame rate in the high byte.
        const double fps = field(HeaderKey::kFps, 1, 128, 25);
        const double ticks = field(HeaderKey::kTicksPerFrame, 0, 255, 40);
        division = (256 - fps) * 256 + ticks;
      } else {
        division = field(HeaderKey::kDivision, 0, 0xFFFF, division);
      }
    }
    writer_.Header(static_cast<uint16_t>(format), static_cast<uint16_t>(tracks),
                   static_cast<uint16_t>(division));
  }

  // Writes the chunks from `next` on whose `after` is `track`; returns the first
  // left. Chunks come in list order, each after its count of tracks (all of
  // them when it gives none).
  int32_t WriteChunks(int32_t next, int32_t track, int32_t tracks) {
    for (;; ++next) {
      const Shape shape = input_.SelectChunk(next);
      if (shape == Shape::kAbsent) return next;
      if (shape == Shape::kOther) Fail(nullptr, "chunk %d is not a table", next);
      const InputValue afterValue = input_.Chunk(ChunkKey::kAfter);
      double after = tracks;
      if (afterValue.type != Type::kAbsent) {
        after = afterValue.type == Type::kNumber ? afterValue.number : -1;
        if (!(after >= 0 && after <= tracks) || std::floor(after) != after) {
          Fail("after", "chunk %d: after is not a whole number 0-%d", next, static_cast<int>(tracks));
        }
      }
      if (after > track) return next;
      const InputValue tag = input_.Chunk(ChunkKey::kTag);
      // A reader knows a chunk by a tag of four printable characters; one
      // tagged as a track would be read as one.
      if (tag.type != Type::kString || tag.size != kTagSize || !IsChunkTag(tag.bytes) ||
          std::memcmp(tag.bytes, kTrackTag, kTagSize) == 0) {
        Fail("tag", "chunk %d: tag is not 4 printable characters other than MTrk", next);
      }
      const InputValue data = input_.Chunk(ChunkKey::kData);
      if (data.type != Type::kString) Fail("data", "chunk %d: data is not a string", next);
      if (data.size > 0xFFFFFFFFu) Fail("data", "a chunk's data is longer than 4 GiB");
      // Its tag, length and first bytes must not spell a track tag where a
      // reader looks for one, or the chunk would come back as a track.
      if (ReadsAsTrack(tag.bytes, static_cast<uint32_t>(data.size), data.bytes, data.size)) {
        Fail(nullptr, "chunk %d would be read as a track chunk", next);
      }
      writer_.Chunk(tag.bytes, data.bytes, data.size);
    }
  }

  void WriteTrack(int32_t number) {
    track_ = number;
    event_ = 0;
    writer_.BeginTrack();
    bool hasEnd = false;
    for (;;) {
      const Shape shape = input_.SelectEvent(number, event_ + 1);
      if (shape == Shape::kAbsent) break;
      ++event_;
      if (shape == Shape::kOther) Fail(nullptr, "not a table");
      const EventRecord record = Read();
      hasEnd = hasEnd || record.kind == EventKind::kEndOfTrack ||
               (record.kind == EventKind::kMeta && record.type == kMetaEndOfTrack);
      writer_.Event(record);
    }
    // A track needs an end: a track without one gets it at the tick of its last
    // event. One that has an end anywhere keeps it where it is.
    if (!hasEnd) {
      EventRecord end{};
      end.kind = EventKind::kEndOfTrack;
      end.time = writer_.PreviousTime();
      writer_.Event(end);
    }
    writer_.EndTrack();
    event_ = 0;
  }

  EventRecord Read() {
    EventRecord record{};
    record.kind = Kind();
    record.time = Time();
    const KindSpec& kind = SpecOf(record.kind);
    bool eitherGiven[2] = {};
    double either[2] = {};
    int eitherCount = 0;
    for (int i = 0; i < kind.fieldCount; ++i) {
      const FieldSpec& field = kind.fields[i];
      const InputValue value = input_.Event(field.key);
      if (field.presence == Presence::kEither) {
        const int at = eitherCount++;
        if (value.type == Type::kAbsent) continue;
        eitherGiven[at] = true;
        either[at] = Number(field, value);
        SetField(kind, field, either[at], &record);
        continue;
      }
      if (field.key == EventKey::kExtra) {
        Extra(value, &record);
        continue;
      }
      if (value.type == Type::kAbsent && field.presence == Presence::kFlagged) continue;
      if (field.presence == Presence::kFlagged) record.hasValue = true;
      if (field.form == Form::kBytes) {
        Bytes(field, value, &record);
      } else if (value.type == Type::kAbsent && field.presence == Presence::kDefault) {
        SetField(kind, field, field.fallback, &record);
      } else {
        SetField(kind, field, Number(field, value), &record);
      }
    }
    if (eitherCount == 2) {
      // Both describe the one slot: a pitch wheel as its value or as its bend.
      if (!eitherGiven[0] && !eitherGiven[1]) {
        Fail(nullptr, "value (0-16383) or bend (-8192-8191) is missing");
      }
      if (eitherGiven[0] && eitherGiven[1] && either[0] - 8192 != either[1]) {
        Fail(nullptr, "value %.14g and bend %.14g disagree (bend is value - 8192)", either[0],
             either[1]);
      }
    }
    return record;
  }

  // A field's number, checked as its form asks.
  double Number(const FieldSpec& field, const InputValue& value) {
    const char* name = KeyName(field.key);
    switch (field.form) {
      case Form::kFlag:
        if (value.type != Type::kBoolean) Fail(name, "%s is not a boolean", name);
        return value.boolean ? 1 : 0;
      case Form::kSmpteRate:
        if (value.type != Type::kNumber) Fail(name, "%s is not a number", name);
        if (!FieldAccepts(field, value.number)) Fail(name, "%s is not 24, 25, 29.97 or 30", name);
        return value.number;
      case Form::kPowerOfTwo:
        if (value.type != Type::kNumber || !FieldAccepts(field, value.number)) {
          Fail(name, "%s is not a power of two from 1 to 2^255", name);
        }
        return value.number;
      default:
        if (value.type != Type::kNumber) Fail(name, "%s is %s, not a number", name, value.typeName);
        if (!FieldAccepts(field, value.number)) {
          Fail(name, "%s %.14g is not %.14g-%.14g", name, value.number, field.low, field.high);
        }
        return value.number;
    }
  }

  void Bytes(const FieldSpec& field, const InputValue& value, EventRecord* record) {
    const char* name = KeyName(field.key);
    if (value.type != Type::kString) Fail(name, "%s is %s, not a string", name, value.typeName);
    if (value.size > kMaxVarLen) {
      Fail(name, "%s of %zu bytes is longer than a file can say (%u)", name, value.size, kMaxVarLen);
    }
    record->data = value.bytes;
    record->size = static_cast<uint32_t>(value.size);
  }

  // A mono-mode message takes its extra byte (0 when none is given) while
  // omni is off; no other controller has one.
  void Extra(const InputValue& value, EventRecord* record) {
    const FieldSpec& field = SpecOf(EventKind::kControlChange).fields[3];
    if (record->bytes[0] == kControllerMonoMode && writer_.OmniOff()) {
      record->hasValue = true;
      if (value.type != Type::kAbsent) SetField(SpecOf(record->kind), field, Number(field, value), record);
    } else if (value.type != Type::kAbsent) {
      Fail("extra", "extra is written only by controller 126 while omni is off (after controller 124)");
    }
  }

  EventKind Kind() {
    const InputValue kind = input_.Kind();
    if (kind.type == Type::kNumber) return static_cast<EventKind>(static_cast<int>(kind.number));
    if (kind.type == Type::kString) {
      Fail("kind", "unknown kind '%.*s'", static_cast<int>(kind.size < 64 ? kind.size : 64),
           reinterpret_cast<const char*>(kind.bytes));
    }
    Fail("kind", "kind is %s, not a string", kind.typeName);
  }

  // The event's tick: its time; without one, the previous event's tick and its
  // delta. A time before the previous event's is taken only where the delta
  // says the ticks wrapped at 2^32, as a reader's do.
  uint32_t Time() {
    const uint32_t previous = writer_.PreviousTime();
    const InputValue time = input_.Event(EventKey::kTime);
    if (time.type == Type::kAbsent) {
      return previous + static_cast<uint32_t>(Whole(input_.Event(EventKey::kDelta), "delta", 0, kMaxVarLen, 0));
    }
    const uint32_t tick = static_cast<uint32_t>(Whole(time, "time", 0, kLastTick, 0));
    if (tick < previous) {
      const double delta = Whole(input_.Event(EventKey::kDelta), "delta", 0, kMaxVarLen, -1);
      if (delta < 0 || previous + static_cast<uint32_t>(delta) != tick) {
        Fail("time", "time %u is before the previous event's %u", tick, previous);
      }
    }
    if (tick - previous > kMaxVarLen) {
      Fail("time", "time %u is more than %u ticks after the previous event's %u", tick, kMaxVarLen,
           previous);
    }
    return tick;
  }

  SongInput& input_;
  SmfWriter writer_;
  WriteError* error_;
  int32_t track_ = 0;
  int32_t event_ = 0;
};

}  // namespace

void DescribeWriteError(const WriteError& error, char (&out)[kWriteMessageSize + 48]) {
  if (error.track > 0 && error.event > 0) {
    std::snprintf(out, sizeof out, "track %d, event %d: %s", static_cast<int>(error.track),
                  static_cast<int>(error.event), error.message);
  } else if (error.track > 0) {
    std::snprintf(out, sizeof out, "track %d: %s", static_cast<int>(error.track), error.message);
  } else {
    std::snprintf(out, sizeof out, "%s", error.message);
  }
}

bool WriteSong(SongInput& input, const WriteOptions& options, std::string* out,
               WriteError* error) noexcept {
  try {
    SongWriting(input, options, out, error).Run();
    return true;
  } catch (const WriteFailed&) {
    return false;
  } catch (const std::bad_alloc&) {
    *error = WriteError{};
    error->outOfMemory = true;
    std::snprintf(error->message, sizeof error->message, "not enough memory");
    return false;
  }
}

// SongEvents, for C++ hosts.

EventFields& EventFields::Set(EventKey key, double number) {
  InputValue& value = values_[static_cast<int>(key)];
  value = InputValue{};
  value.type = Type::kNumber;
  value.number = number;
  value.typeName = "number";
  return *this;
}

EventFields& EventFields::Set(EventKey key, std::string_view bytes) {
  InputValue& value = values_[static_cast<int>(key)];
  value = InputValue{};
  value.type = Type::kString;
  value.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  value.size = bytes.size();
  value.typeName = "string";
  return *this;
}

EventFields& EventFields::SetFlag(EventKey key, bool flag) {
  InputValue& value = values_[static_cast<int>(key)];
  value = InputValue{};
  value.type = Type::kBoolean;
  value.boolean = flag;
  value.typeName = "boolean";
  return *this;
}

void SongEvents::SetHeader(HeaderKey key, double number) {
  InputValue& value = header[static_cast<int>(key)];
  value.type = Type::kNumber;
  value.number = number;
  value.typeName = "number";
}

namespace {

class SongEventsInput final : public SongInput {
 public:
  explicit SongEventsInput(const SongEvents& song) : song_(song) {}

  Shape HeaderShape() override { return Shape::kPresent; }
  InputValue Header(HeaderKey key) override { return song_.header[static_cast<int>(key)]; }
  int32_t TrackCount() override {
    return song_.tracks.size() > static_cast<size_t>(kMaxTracks) ? kMaxTracks + 1
                                                                 : static_cast<int32_t>(song_.tracks.size());
  }
  Shape ChunksShape() override { return Shape::kPresent; }
  Shape SelectChunk(int32_t index) override {
    if (static_cast<size_t>(index) > song_.chunks.size()) return Shape::kAbsent;
    chunk_ = &song_.chunks[static_cast<size_t>(index) - 1];
    return Shape::kPresent;
  }
  InputValue Chunk(ChunkKey key) override {
    InputValue value;
    if (key == ChunkKey::kAfter) {
      if (chunk_->after < 0) return value;
      value.type = Type::kNumber;
      value.number = chunk_->after;
      return value;
    }
    const std::string& bytes = key == ChunkKey::kTag ? chunk_->tag : chunk_->data;
    value.type = Type::kString;
    value.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
    value.size = bytes.size();
    return value;
  }
  Shape SelectEvent(int32_t track, int32_t index) override {
    const std::vector<EventFields>& events = song_.tracks[static_cast<size_t>(track) - 1];
    if (static_cast<size_t>(index) > events.size()) return Shape::kAbsent;
    event_ = &events[static_cast<size_t>(index) - 1];
    return Shape::kPresent;
  }
  InputValue Kind() override {
    InputValue value;
    value.type = Type::kNumber;
    value.number = static_cast<int>(event_->kind());
    if (value.number >= kEventKindCount) {
      value.type = Type::kOther;
      value.typeName = "a number that is no kind";
    }
    return value;
  }
  InputValue Event(EventKey key) override { return event_->Get(key); }

 private:
  const SongEvents& song_;
  const ChunkFields* chunk_ = nullptr;
  const EventFields* event_ = nullptr;
};

}  // namespace

WriteResult WriteSong(const SongEvents& song, const WriteOptions& options) {
  WriteResult result;
  SongEventsInput input(song);
  result.ok = WriteSong(input, options, &result.bytes, &result.error);
  if (!result.ok) result.bytes.clear();
  return result;
}

}  // namespace scorlane
