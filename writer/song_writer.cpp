/*
 * Turns a song, pulled piece by piece from a SongInput, into the bytes of a MIDI file, checking
 * every value before it is encoded. WriteSong hands over to SongWriting::Run, which writes the
 * header, then alternates other chunks with tracks; each event is read into an EventRecord and
 * given to the SmfWriter before the next is read, as later checks ask that writer for the previous
 * tick and the omni state. The first failed check fills the shared WriteError and a false return
 * carries it up. The overload for SongEvents goes the same way through an adapter.
 */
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
constexpr uint32_t kLastTick = 0xFFFFFFFF;

using Type = InputValue::Type;
using Shape = SongInput::Shape;

const char* KeyName(EventKey key) { return kEventKeyNames[static_cast<int>(key)]; }

// Every step returns false once `error` is filled, and its caller returns
// false at once: no exception is thrown, since a host's interpreter may run
// the writer where C++ exceptions cannot pass (a sanitizer's, for one).
class SongWriting {
 public:
  SongWriting(SongInput& input, const WriteOptions& options, std::string* out, WriteError* error)
      : input_(input), writer_(out, options.runningStatus), error_(error) {}

  // The loop runs once more than there are tracks, since chunks may stand before the first and
  // after the last. With 2 tracks and chunks whose `after` is 0 and 2, the order is chunk, track
  // 1, track 2, chunk. `chunk` lives across the turns, so each chunk is written once.
  bool Run() {
    const int32_t tracks = input_.TrackCount();
    if (tracks > kMaxTracks) return Fail(nullptr, "more than 65535 tracks");
    if (!WriteHeader(tracks)) return false;
    const Shape chunks = input_.ChunksShape();
    if (chunks == Shape::kOther) return Fail(nullptr, "chunks is not a table");
    int32_t chunk = 1;
    for (int32_t track = 0; track <= tracks; ++track) {
      if (chunks == Shape::kPresent && !WriteChunks(track, tracks, &chunk)) return false;
      if (track < tracks && !WriteTrack(track + 1)) return false;
    }
    return true;
  }

 private:
  // Always returns false, so a check can fail and return in one statement. `field` is kept as a
  // pointer, not copied: pass a literal or a name from the key tables. A message too long for its
  // buffer is cut off.
  bool Fail(const char* field, const char* format, ...) {
    error_->track = track_;
    error_->event = event_;
    error_->field = field;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(error_->message, sizeof error_->message, format, arguments);
    va_end(arguments);
    return false;
  }

  // A whole number from `low` to `high` into `*out`, or `fallback` when absent.
  bool Whole(const InputValue& value, const char* name, double low, double high, double fallback,
             double* out, const char* prefix = "") {
    *out = fallback;
    // The fallback is not held to the range, so a caller can pass one outside it to learn that the
    // value was absent, as Time does with -1.
    if (value.type == Type::kAbsent) return true;
    if (value.type != Type::kNumber) {
      return Fail(name, "%s%s is %s, not a number", prefix, name, value.typeName);
    }
    // Written as a negated "in range" because NaN fails both comparisons: `number < low || number
    // > high` would let it through.
    if (!(value.number >= low && value.number <= high) || std::floor(value.number) != value.number) {
      return Fail(name, "%s%s %.14g is not %.14g-%.14g", prefix, name, value.number, low, high);
    }
    *out = value.number;
    return true;
  }

  // What `*out` holds on entry is the default, and it stays when the key is absent.
  bool HeaderWhole(HeaderKey key, double low, double high, double* out) {
    return Whole(input_.Header(key), kHeaderKeyNames[static_cast<int>(key)], low, high, *out, out,
                 "header: ");
  }

  bool WriteHeader(int32_t tracks) {
    const Shape shape = input_.HeaderShape();
    if (shape == Shape::kOther) return Fail(nullptr, "header is not a table");
    double format = tracks == 1 ? 0 : 1;
    double division = kDefaultResolution;
    if (shape == Shape::kPresent) {
      const auto present = [&](HeaderKey key) { return input_.Header(key).type != Type::kAbsent; };
      if (!HeaderWhole(HeaderKey::kFormat, 0, 0xFFFF, &format)) return false;
      // The first way of giving the division that is present wins: resolution, then frame rate and
      // ticks, then the raw division. The keys that lose are not checked. Resolution stops at
      // 0x7FFF because the top bit of the field marks a time code.
      if (present(HeaderKey::kResolution)) {
        if (!HeaderWhole(HeaderKey::kResolution, 0, 0x7FFF, &division)) return false;
      } else if (present(HeaderKey::kFps) || present(HeaderKey::kTicksPerFrame)) {
        // A time code: the negated frame rate in the high byte.
        double fps = 25, ticks = 40;
        // With 1-128, 256 - fps is 128-255, so the top bit is always set. The defaults, 25 and 40,
        // give 231 * 256 + 40 = 59176, or 0xE728. If only one of the two keys is given, the other
        // keeps its default.
        if (!HeaderWhole(HeaderKey::kFps, 1, 128, &fps)) return false;
        if (!HeaderWhole(HeaderKey::kTicksPerFrame, 0, 255, &ticks)) return false;
        division = (256 - fps) * 256 + ticks;
      } else if (!HeaderWhole(HeaderKey::kDivision, 0, 0xFFFF, &division)) {
        return false;
      }
    }
    // The casts lose nothing: each number is a whole one of at most 65535 by now, and Run has
    // limited the track count.
    writer_.Header(static_cast<uint16_t>(format), static_cast<uint16_t>(tracks),
                   static_cast<uint16_t>(division));
    return true;
  }

  // Writes the chunks from `*next` on whose `after` is `track`, leaving
  // `*next` at the first left. Chunks come in list order, each after its
  // count of tracks (all of them when it gives none).
  bool WriteChunks(int32_t track, int32_t tracks, int32_t* next) {
    for (;; ++*next) {
      const int32_t index = *next;
      const Shape shape = input_.SelectChunk(index);
      if (shape == Shape::kAbsent) return true;
      if (shape == Shape::kOther) return Fail(nullptr, "chunk %d is not a table", index);
      const InputValue afterValue = input_.Chunk(ChunkKey::kAfter);
      double after = tracks;
      if (afterValue.type != Type::kAbsent) {
        // Something other than a number becomes -1, so that the range check below refuses it with
        // the same message.
        after = afterValue.type == Type::kNumber ? afterValue.number : -1;
        if (!(after >= 0 && after <= tracks) || std::floor(after) != after) {
          return Fail("after", "chunk %d: after is not a whole number 0-%d", index,
                      static_cast<int>(tracks));
        }
      }
      // Stops without moving `*next`, so this chunk is selected again after the next track. The
      // test is not for equality: in a list with `after` 2 and then 0, the second chunk follows
      // the first, after track 2, as list order comes first.
      if (after > track) return true;
      const InputValue tag = input_.Chunk(ChunkKey::kTag);
      // A reader knows a chunk by a tag of four printable characters; one
      // tagged as a track would be read as one.
      if (tag.type != Type::kString || tag.size != kTagSize || !IsChunkTag(tag.bytes) ||
          std::memcmp(tag.bytes, kTrackTag, kTagSize) == 0) {
        return Fail("tag", "chunk %d: tag is not 4 printable characters other than MTrk", index);
      }
      const InputValue data = input_.Chunk(ChunkKey::kData);
      if (data.type != Type::kString) return Fail("data", "chunk %d: data is not a string", index);
      // A chunk's length field has 32 bits. This has to come before the size is cast to uint32_t
      // below, which would drop the high bits.
      if (data.size > 0xFFFFFFFFu) return Fail("data", "a chunk's data is longer than 4 GiB");
      // Its tag, length and first bytes must not spell a track tag where a
      // reader looks for one, or the chunk would come back as a track.
      if (ReadsAsTrack(tag.bytes, static_cast<uint32_t>(data.size), data.bytes, data.size)) {
        return Fail(nullptr, "chunk %d would be read as a track chunk", index);
      }
      writer_.Chunk(tag.bytes, data.bytes, data.size);
    }
  }

  bool WriteTrack(int32_t number) {
    track_ = number;
    event_ = 0;
    writer_.BeginTrack();
    bool hasEnd = false;
    for (;;) {
      const Shape shape = input_.SelectEvent(number, event_ + 1);
      if (shape == Shape::kAbsent) break;
      // Counted only once the event is known to exist and before anything in it is checked, so an
      // error names the event it was found in.
      ++event_;
      if (shape == Shape::kOther) return Fail(nullptr, "not a table");
      EventRecord record{};
      if (!Read(&record)) return false;
      // An end of track can come as its own kind or as a plain meta event of that type; missing
      // either form would add a second end.
      hasEnd = hasEnd || record.kind == EventKind::kEndOfTrack ||
               (record.kind == EventKind::kMeta && record.type == kMetaEndOfTrack);
      // Must come before the next Read: Time measures from the writer's previous tick, and Extra
      // depends on the omni state left by the events written so far.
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
    return true;
  }

  // Fills a zeroed record by walking the field list of the event's kind. The kind comes first
  // because it selects that list, and the order of the list matters: Extra looks at `bytes[0]`,
  // which an earlier field must have set.
  bool Read(EventRecord* record) {
    if (!Kind(&record->kind) || !Time(&record->time)) return false;
    const KindSpec& kind = SpecOf(record->kind);
    bool eitherGiven[2] = {};
    double either[2] = {};
    int eitherCount = 0;
    for (int i = 0; i < kind.fieldCount; ++i) {
      const FieldSpec& field = kind.fields[i];
      const InputValue value = input_.Event(field.key);
      if (field.presence == Presence::kEither) {
        // The position counts absent fields too, so index 0 is always the first of the pair and
        // index 1 the second.
        const int at = eitherCount++;
        if (value.type == Type::kAbsent) continue;
        eitherGiven[at] = true;
        if (!Number(field, value, &either[at])) return false;
        SetField(kind, field, either[at], record);
        continue;
      }
      if (field.key == EventKey::kExtra) {
        if (!Extra(value, record)) return false;
        continue;
      }
      // An optional field left out leaves `hasValue` false, which is how the record tells "not
      // given" from a given zero.
      if (value.type == Type::kAbsent && field.presence == Presence::kFlagged) continue;
      if (field.presence == Presence::kFlagged) record->hasValue = true;
      if (field.form == Form::kBytes) {
        if (!Bytes(field, value, record)) return false;
        continue;
      }
      double number = field.fallback;
      // Only a kDefault field may be absent, and its fallback goes in unchecked. An absent
      // required field is passed to Number on purpose, which refuses it as not being of the right
      // type.
      if (value.type != Type::kAbsent || field.presence != Presence::kDefault) {
        if (!Number(field, value, &number)) return false;
      }
      SetField(kind, field, number, record);
    }
    if (eitherCount == 2) {
      // Both describe the one slot: a pitch wheel as its value or as its bend.
      if (!eitherGiven[0] && !eitherGiven[1]) {
        return Fail(nullptr, "value (0-16383) or bend (-8192-8191) is missing");
      }
      // Giving both is allowed if they agree: value 8292 goes with bend 100, as 8292 - 8192 = 100.
      // Both have been stored in the same slot by then, so without this test the later one would
      // silently win.
      if (eitherGiven[0] && eitherGiven[1] && either[0] - 8192 != either[1]) {
        return Fail(nullptr, "value %.14g and bend %.14g disagree (bend is value - 8192)",
                    either[0], either[1]);
      }
    }
    return true;
  }

  // A field's number, checked as its form asks.
  bool Number(const FieldSpec& field, const InputValue& value, double* out) {
    const char* name = KeyName(field.key);
    switch (field.form) {
      case Form::kFlag:
        if (value.type != Type::kBoolean) return Fail(name, "%s is not a boolean", name);
        *out = value.boolean ? 1 : 0;
        return true;
      case Form::kSmpteRate:
        if (value.type != Type::kNumber) return Fail(name, "%s is not a number", name);
        // The rates and the powers of two have messages of their own, because a low-high range
        // would suggest that the numbers between are accepted.
        if (!FieldAccepts(field, value.number)) return Fail(name, "%s is not 24, 25, 29.97 or 30", name);
        break;
      case Form::kPowerOfTwo:
        if (value.type != Type::kNumber || !FieldAccepts(field, value.number)) {
          return Fail(name, "%s is not a power of two from 1 to 2^255", name);
        }
        break;
      default:
        if (value.type != Type::kNumber) {
          return Fail(name, "%s is %s, not a number", name, value.typeName);
        }
        if (!FieldAccepts(field, value.number)) {
          return Fail(name, "%s %.14g is not %.14g-%.14g", name, value.number, field.low, field.high);
        }
    }
    *out = value.number;
    return true;
  }

  // Stores a pointer to the caller's bytes, not a copy, so they must outlive the writing of this
  // event. The size limit is what a variable-length quantity can hold, and it also makes the cast
  // to 32 bits exact.
  bool Bytes(const FieldSpec& field, const InputValue& value, EventRecord* record) {
    const char* name = KeyName(field.key);
    if (value.type != Type::kString) return Fail(name, "%s is %s, not a string", name, value.typeName);
    if (value.size > kMaxVarLen) {
      return Fail(name, "%s of %zu bytes is longer than a file can say (%u)", name, value.size,
                  kMaxVarLen);
    }
    record->data = value.bytes;
    record->size = static_cast<uint32_t>(value.size);
    return true;
  }

  // A mono-mode message takes its extra byte (0 when none is given) while
  // omni is off; no other controller has one.
  bool Extra(const InputValue& value, EventRecord* record) {
    const KindSpec& kind = SpecOf(EventKind::kControlChange);
    // The index is tied to the control change field list: reordering that list means changing it
    // here.
    const FieldSpec& field = kind.fields[3];
    if (record->bytes[0] == kControllerMonoMode && writer_.OmniOff()) {
      record->hasValue = true;
      double number = 0;
      if (value.type != Type::kAbsent && !Number(field, value, &number)) return false;
      SetField(kind, field, number, record);
      return true;
    }
    if (value.type == Type::kAbsent) return true;
    return Fail("extra", "extra is written only by controller 126 while omni is off (after controller 124)");
  }

  bool Kind(EventKind* out) {
    const InputValue kind = input_.Kind();
    // A number is cast with no range check, so a SongInput must return one only for an existing
    // EventKind.
    if (kind.type == Type::kNumber) {
      *out = static_cast<EventKind>(static_cast<int>(kind.number));
      return true;
    }
    if (kind.type == Type::kString) {
      // The bytes carry a length and need not end in a zero, hence the precision, which also
      // limits how much of a long name is quoted.
      return Fail("kind", "unknown kind '%.*s'", static_cast<int>(kind.size < 64 ? kind.size : 64),
                  reinterpret_cast<const char*>(kind.bytes));
    }
    return Fail("kind", "kind is %s, not a string", kind.typeName);
  }

  // The event's tick: its time; without one, the previous event's tick and its
  // delta. A time before the previous event's is taken only where the delta
  // says the ticks wrapped at 2^32, as a reader's do.
  bool Time(uint32_t* out) {
    const uint32_t previous = writer_.PreviousTime();
    const InputValue time = input_.Event(EventKey::kTime);
    double number = 0;
    if (time.type == Type::kAbsent) {
      if (!Whole(input_.Event(EventKey::kDelta), "delta", 0, kMaxVarLen, 0, &number)) return false;
      *out = previous + static_cast<uint32_t>(number);
      return true;
    }
    if (!Whole(time, "time", 0, kLastTick, 0, &number)) return false;
    const uint32_t tick = static_cast<uint32_t>(number);
    if (tick < previous) {
      double delta = 0;
      if (!Whole(input_.Event(EventKey::kDelta), "delta", 0, kMaxVarLen, -1, &delta)) return false;
      // For example, after tick 4294967290 a delta of 10 wraps to 4, so time 4 is taken with that
      // delta and refused with another or with none (-1). For a time that is not before the
      // previous one, the delta is not read at all.
      if (delta < 0 || previous + static_cast<uint32_t>(delta) != tick) {
        return Fail("time", "time %u is before the previous event's %u", tick, previous);
      }
    }
    // The subtraction is unsigned, so it also gives the true distance across a wrap: 4 -
    // 4294967290 is 10.
    if (tick - previous > kMaxVarLen) {
      return Fail("time", "time %u is more than %u ticks after the previous event's %u", tick,
                  kMaxVarLen, previous);
    }
    *out = tick;
    return true;
  }

  SongInput& input_;
  SmfWriter writer_;
  WriteError* error_;
  // Where the writing stands, counted from 1. WriteTrack keeps both up to date so that Fail can
  // record the place without every check passing it along.
  int32_t track_ = 0;
  int32_t event_ = 0;
};

}  // namespace

// The 48 extra characters hold the longest prefix: 16 of fixed text and two numbers of up to 10
// digits, so a full message is never cut.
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
  // Growing the output can run out of memory, and that is turned into an ordinary error here.
  // Another exception would end the program, as the function is noexcept; hence the rule that a
  // SongInput must not throw.
  try {
    return SongWriting(input, options, out, error).Run();
  } catch (const std::bad_alloc&) {
    *error = WriteError{};
    error->outOfMemory = true;
    // The message goes into a fixed buffer inside the error, so reporting the lack of memory needs
    // none.
    std::snprintf(error->message, sizeof error->message, "not enough memory");
    return false;
  }
}

// SongEvents, for C++ hosts.

EventFields& EventFields::Set(EventKey key, double number) {
  values_[static_cast<int>(key)] = InputValue::Number(number);
  return *this;
}

EventFields& EventFields::Set(EventKey key, std::string_view bytes) {
  values_[static_cast<int>(key)] = InputValue::String(bytes.data(), bytes.size());
  return *this;
}

// Has its own name because a bool passed to Set would become a number, which a flag field refuses.
EventFields& EventFields::SetFlag(EventKey key, bool flag) {
  values_[static_cast<int>(key)] = InputValue::Boolean(flag);
  return *this;
}

void SongEvents::SetHeader(HeaderKey key, double number) {
  header[static_cast<int>(key)] = InputValue::Number(number);
}

namespace {

// Presents a SongEvents through the pull interface. A Select call must return kPresent before the
// matching getters are used, since they follow `chunk_` or `event_`. Both point into the song's
// vectors, so the song must stay unchanged during the write.
class SongEventsInput final : public SongInput {
 public:
  explicit SongEventsInput(const SongEvents& song) : song_(song) {}

  // Present even when nothing was set: absent values keep the defaults, just as a missing header
  // would.
  Shape HeaderShape() override { return Shape::kPresent; }
  InputValue Header(HeaderKey key) override { return song_.header[static_cast<int>(key)]; }
  int32_t TrackCount() override {
    // One over the limit is enough for Run to refuse the song, and it keeps a huge size from being
    // narrowed to 32 bits.
    return song_.tracks.size() > static_cast<size_t>(kMaxTracks) ? kMaxTracks + 1
                                                                 : static_cast<int32_t>(song_.tracks.size());
  }
  Shape ChunksShape() override { return Shape::kPresent; }
  Shape SelectChunk(int32_t index) override {
    // Indexes count from 1, so the one equal to the size is still the last chunk.
    if (static_cast<size_t>(index) > song_.chunks.size()) return Shape::kAbsent;
    chunk_ = &song_.chunks[static_cast<size_t>(index) - 1];
    return Shape::kPresent;
  }
  InputValue Chunk(ChunkKey key) override {
    if (key == ChunkKey::kAfter) {
      return chunk_->after < 0 ? InputValue{} : InputValue::Number(chunk_->after);
    }
    const std::string& bytes = key == ChunkKey::kTag ? chunk_->tag : chunk_->data;
    return InputValue::String(bytes.data(), bytes.size());
  }
  Shape SelectEvent(int32_t track, int32_t index) override {
    const std::vector<EventFields>& events = song_.tracks[static_cast<size_t>(track) - 1];
    if (static_cast<size_t>(index) > events.size()) return Shape::kAbsent;
    event_ = &events[static_cast<size_t>(index) - 1];
    return Shape::kPresent;
  }
  InputValue Kind() override {
    InputValue value = InputValue::Number(static_cast<int>(event_->kind()));
    // A number outside the kinds is relabelled, so that SongWriting::Kind reports it instead of
    // casting it and looking up a spec that does not exist.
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
  // A failure can come after part of the file has been produced; clearing keeps a caller from
  // taking that part for a song.
  if (!result.ok) result.bytes.clear();
  return result;
}

}  // namespace scorlane
