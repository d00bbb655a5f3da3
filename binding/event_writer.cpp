#include "binding/event_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "binding/event_keys.h"
#include "binding/event_table.h"
#include "reader/chunks.h"
#include "reader/event_walk.h"
#include "reader/track_event_walker.h"
#include "writer/file_output.h"
#include "writer/smf_writer.h"

namespace scorlane {

namespace {

constexpr size_t kMessageSize = 256;
constexpr uint16_t kDefaultResolution = 480;
constexpr uint32_t kMaxTempo = 0xFFFFFF;  // three bytes of microseconds
constexpr int32_t kMaxTracks = 0xFFFF;

// Whether a size needs more than 32 bits: never where sizes have 32.
template <typename Size>
bool Beyond32Bits(Size size) {
  if constexpr (sizeof(Size) > 4) {
    return size > Size{0xFFFFFFFFu};
  } else {
    return false;
  }
}

// What the worker does in one protected call.
enum class Step { kWrite, kPushBytes };

// Shared by a call and its worker. Lives in the call's frame, outside Lua's
// protection: the writer's bytes are released on every path.
struct WriteJob {
  Step step;
  const char* function;  // the name argument errors give
  SmfWriter* writer;
  bool outOfMemory;
};

// Runs a writer method; false when its bytes could not grow.
template <typename Method>
bool Append(WriteJob& job, Method method) noexcept {
  try {
    method(*job.writer);
    return true;
  } catch (const std::bad_alloc&) {
    job.outOfMemory = true;
    return false;
  }
}

// Reads one events table into the writer. Its frames hold only trivially
// destructible locals: a Lua error raised here (a bad field, or memory running
// out) jumps over them to the protected call.
class EventsReader {
 public:
  EventsReader(lua_State* L, WriteJob& job, const EventStrings& strings, int kinds)
      : L_(L), job_(job), strings_(strings), kinds_(kinds) {}

  void Run(int events) {
    const int32_t tracks = CountTracks(events);
    WriteHeader(events, tracks);
    lua_getfield(L_, events, "chunks");
    const int chunks = lua_gettop(L_);
    if (!lua_isnil(L_, chunks) && !lua_istable(L_, chunks)) Fail("chunks is not a table");
    int chunk = 1;
    for (int32_t track = 0; track <= tracks; ++track) {
      chunk = WriteChunks(chunks, chunk, track, tracks);
      if (track == tracks) break;
      lua_rawgeti(L_, events, track + 1);
      WriteTrack(track + 1, lua_gettop(L_));
      lua_pop(L_, 1);
    }
    lua_pop(L_, 1);
  }

 private:
  // The number of track lists, 1 to n. Any other entry at a whole-number key
  // (a number among the tracks, a list after a gap) is refused: it would
  // otherwise end the list silently and the tracks after it would be lost.
  int32_t CountTracks(int events) {
    int32_t tracks = 0;
    while (true) {
      lua_rawgeti(L_, events, tracks + 1);
      const bool isTrack = lua_istable(L_, -1);
      lua_pop(L_, 1);
      if (!isTrack) break;
      if (++tracks > kMaxTracks) Fail("more than 65535 tracks");
    }
    lua_pushnil(L_);
    while (lua_next(L_, events) != 0) {
      lua_pop(L_, 1);
      if (lua_type(L_, -1) != LUA_TNUMBER) continue;
      const lua_Number key = lua_tonumber(L_, -1);
      if (key != std::floor(key) || key <= tracks) continue;
      if (key == tracks + 1) {
        lua_rawget(L_, events);  // pops the key: the traversal ends here
        luaL_error(L_, "track %d is %s, not a table", tracks + 1, luaL_typename(L_, -1));
      }
      luaL_error(L_, "track %d is missing, yet there is an entry %f", tracks + 1, key);
    }
    return tracks;
  }

  [[noreturn]] void Fail(const char* what) {
    if (track_ > 0 && event_ > 0) {
      luaL_error(L_, "track %d, event %d: %s", static_cast<int>(track_), event_, what);
    } else if (track_ > 0) {
      luaL_error(L_, "track %d: %s", static_cast<int>(track_), what);
    }
    luaL_error(L_, "%s", what);
    std::abort();  // luaL_error does not return
  }

  void Grow(bool appended) {
    if (!appended) Fail("not enough memory");
  }

  // The number in field `key` of the table at `table`, a whole number from
  // `low` to `high`; `fallback` when the field is absent and `optional`.
  double Whole(int table, int key, const char* name, double low, double high, bool optional,
               double fallback) {
    strings_.Get(L_, key);
    lua_rawget(L_, table);
    if (optional && lua_isnil(L_, -1)) {
      lua_pop(L_, 1);
      return fallback;
    }
    return TakeWhole(name, low, high);
  }

  // The value at the top, which must be a whole number from `low` to `high`;
  // popped.
  double TakeWhole(const char* name, double low, double high) {
    const int type = lua_type(L_, -1);
    char what[kMessageSize];
    if (type != LUA_TNUMBER) {
      std::snprintf(what, sizeof what, "%s is %s, not a number", name, lua_typename(L_, type));
      Fail(what);
    }
    const double value = lua_tonumber(L_, -1);
    lua_pop(L_, 1);
    if (!(value >= low && value <= high) || std::floor(value) != value) {
      std::snprintf(what, sizeof what, "%s %.14g is not %.14g-%.14g", name, value, low, high);
      Fail(what);
    }
    return value;
  }
  uint8_t Byte(int table, int key, const char* name, int high) {
    return static_cast<uint8_t>(Whole(table, key, name, 0, high, false, 0));
  }
  uint8_t Channel(int table) {
    return static_cast<uint8_t>(Whole(table, kKeyChannel, "channel", 0, 15, false, 0));
  }

  // A data byte, 0-127. A value of 128-255 is one a damaged file gave (the
  // reader keeps such a byte as read): it is written as 127, the nearest a
  // data byte holds, so that every song that loads can be saved. Anything
  // else is refused as out of 0-127.
  uint8_t DataByte(int table, int key, const char* name, bool optional = false) {
    strings_.Get(L_, key);
    lua_rawget(L_, table);
    if (optional && lua_isnil(L_, -1)) {
      lua_pop(L_, 1);
      return 0;
    }
    if (lua_type(L_, -1) == LUA_TNUMBER) {
      const double value = lua_tonumber(L_, -1);
      if (value >= 128 && value <= 255 && std::floor(value) == value) {
        lua_pop(L_, 1);
        return 127;
      }
    }
    return static_cast<uint8_t>(TakeWhole(name, 0, 127));
  }
  bool Present(int table, int key) {
    strings_.Get(L_, key);
    lua_rawget(L_, table);
    const bool present = !lua_isnil(L_, -1);
    lua_pop(L_, 1);
    return present;
  }

  // The string in field `key`; its bytes stay alive in the events table.
  const uint8_t* Bytes(int table, int key, const char* name, uint32_t* size) {
    strings_.Get(L_, key);
    lua_rawget(L_, table);
    if (lua_type(L_, -1) != LUA_TSTRING) {
      char what[kMessageSize];
      std::snprintf(what, sizeof what, "%s is %s, not a string", name,
                    lua_typename(L_, lua_type(L_, -1)));
      Fail(what);
    }
    size_t length = 0;
    const char* bytes = lua_tolstring(L_, -1, &length);
    lua_pop(L_, 1);
    if (length > kMaxVarLen) {
      char what[kMessageSize];
      std::snprintf(what, sizeof what, "%s of %zu bytes is longer than a file can say (%u)", name,
                    length, kMaxVarLen);
      Fail(what);
    }
    *size = static_cast<uint32_t>(length);
    return reinterpret_cast<const uint8_t*>(bytes);
  }

  void WriteHeader(int events, int32_t tracks) {
    lua_getfield(L_, events, "header");
    const int header = lua_gettop(L_);
    double format = tracks == 1 ? 0 : 1;
    double division = kDefaultResolution;
    if (lua_istable(L_, header)) {
      format = HeaderWhole(header, "format", 0, 0xFFFF, format);
      if (HeaderPresent(header, "resolution")) {
        division = HeaderWhole(header, "resolution", 0, 0x7FFF, 0);
      } else if (HeaderPresent(header, "fps") || HeaderPresent(header, "ticksperframe")) {
        const double fps = HeaderWhole(header, "fps", 1, 128, 25);
        const double ticks = HeaderWhole(header, "ticksperframe", 0, 255, 40);
        division = (256 - fps) * 256 + ticks;
      } else {
        division = HeaderWhole(header, "division", 0, 0xFFFF, division);
      }
    } else if (!lua_isnil(L_, header)) {
      Fail("header is not a table");
    }
    lua_pop(L_, 1);
    Grow(Append(job_, [&](SmfWriter& w) {
      w.Header(static_cast<uint16_t>(format), static_cast<uint16_t>(tracks),
               static_cast<uint16_t>(division));
    }));
  }
  bool HeaderPresent(int header, const char* name) {
    lua_getfield(L_, header, name);
    const bool present = !lua_isnil(L_, -1);
    lua_pop(L_, 1);
    return present;
  }
  double HeaderWhole(int header, const char* name, double low, double high, double fallback) {
    lua_getfield(L_, header, name);
    const int type = lua_type(L_, -1);
    double value = fallback;
    char what[kMessageSize];
    if (type == LUA_TNUMBER) {
      value = lua_tonumber(L_, -1);
      if (!(value >= low && value <= high) || std::floor(value) != value) {
        std::snprintf(what, sizeof what, "header: %s %.14g is not %.14g-%.14g", name, value, low,
                      high);
        Fail(what);
      }
    } else if (type != LUA_TNIL) {
      std::snprintf(what, sizeof what, "header: %s is %s, not a number", name,
                    lua_typename(L_, type));
      Fail(what);
    }
    lua_pop(L_, 1);
    return value;
  }

  // Writes the chunks from `next` on whose `after` is `track`; returns the first
  // left. Chunks come in list order, each after its count of tracks.
  int WriteChunks(int chunks, int next, int32_t track, int32_t tracks) {
    if (!lua_istable(L_, chunks)) return next;
    for (;; ++next) {
      lua_rawgeti(L_, chunks, next);
      const int chunk = lua_gettop(L_);
      if (lua_isnil(L_, chunk)) {
        lua_pop(L_, 1);
        return next;
      }
      char what[kMessageSize];
      if (!lua_istable(L_, chunk)) {
        std::snprintf(what, sizeof what, "chunk %d is not a table", next);
        Fail(what);
      }
      lua_getfield(L_, chunk, "after");
      double after = tracks;
      if (!lua_isnil(L_, -1)) {
        after = lua_type(L_, -1) == LUA_TNUMBER ? lua_tonumber(L_, -1) : -1;
        if (!(after >= 0 && after <= tracks) || std::floor(after) != after) {
          std::snprintf(what, sizeof what, "chunk %d: after is not a whole number 0-%d", next,
                        static_cast<int>(tracks));
          Fail(what);
        }
      }
      lua_pop(L_, 1);
      if (after > track) {
        lua_pop(L_, 1);
        return next;
      }
      lua_getfield(L_, chunk, "tag");
      size_t tagSize = 0;
      const char* tag = lua_type(L_, -1) == LUA_TSTRING ? lua_tolstring(L_, -1, &tagSize) : nullptr;
      // A reader knows a chunk by a tag of four printable characters; one
      // tagged as a track would be read as one.
      if (tag == nullptr || tagSize != kTagSize ||
          !IsChunkTag(reinterpret_cast<const uint8_t*>(tag)) ||
          std::memcmp(tag, kTrackTag, kTagSize) == 0) {
        std::snprintf(what, sizeof what,
                      "chunk %d: tag is not 4 printable characters other than MTrk", next);
        Fail(what);
      }
      lua_pop(L_, 1);
      lua_getfield(L_, chunk, "data");
      size_t size = 0;
      const char* data = lua_type(L_, -1) == LUA_TSTRING ? lua_tolstring(L_, -1, &size) : nullptr;
      if (data == nullptr) {
        std::snprintf(what, sizeof what, "chunk %d: data is not a string", next);
        Fail(what);
      }
      lua_pop(L_, 1);
      if (Beyond32Bits(size)) Fail("a chunk's data is longer than 4 GiB");
      // Its tag, length and first bytes must not spell a track tag where a
      // reader looks for one, or the chunk would come back as a track.
      if (ReadsAsTrack(reinterpret_cast<const uint8_t*>(tag), static_cast<uint32_t>(size),
                       reinterpret_cast<const uint8_t*>(data), size)) {
        std::snprintf(what, sizeof what, "chunk %d would be read as a track chunk", next);
        Fail(what);
      }
      Grow(Append(job_, [&](SmfWriter& w) {
        w.Chunk(reinterpret_cast<const uint8_t*>(tag), reinterpret_cast<const uint8_t*>(data),
                size);
      }));
      lua_pop(L_, 1);
    }
  }

  void WriteTrack(int32_t number, int track) {
    track_ = number;
    event_ = 0;
    Grow(Append(job_, [](SmfWriter& w) { w.BeginTrack(); }));
    bool hasEnd = false;
    for (;;) {
      lua_rawgeti(L_, track, event_ + 1);
      const int event = lua_gettop(L_);
      if (lua_isnil(L_, event)) {
        lua_pop(L_, 1);
        break;
      }
      ++event_;
      if (!lua_istable(L_, event)) Fail("not a table");
      EventRecord record = Read(event);
      hasEnd = hasEnd || record.kind == EventKind::kEndOfTrack ||
               (record.kind == EventKind::kMeta && record.type == kMetaEndOfTrack);
      Grow(Append(job_, [&](SmfWriter& w) { w.Event(record); }));
      lua_pop(L_, 1);
    }
    // A track needs an end: a track without one gets it at the tick of its last
    // event. One that has an end anywhere keeps it where it is.
    if (!hasEnd) {
      EventRecord end{};
      end.kind = EventKind::kEndOfTrack;
      end.time = job_.writer->PreviousTime();
      Grow(Append(job_, [&](SmfWriter& w) { w.Event(end); }));
    }
    Grow(Append(job_, [](SmfWriter& w) { w.EndTrack(); }));
    event_ = 0;
  }

  EventRecord Read(int event) {
    EventRecord record{};
    record.kind = Kind(event);
    record.time = Time(event);
    switch (record.kind) {
      case EventKind::kNoteOn:
      case EventKind::kNoteOff:
        record.channel = Channel(event);
        record.bytes[0] = DataByte(event, kKeyNoteNumber, "notenum");
        record.bytes[1] =
            DataByte(event, kKeyVelocity, "velocity", record.kind == EventKind::kNoteOff);
        break;
      case EventKind::kKeyPressure:
        record.channel = Channel(event);
        record.bytes[0] = DataByte(event, kKeyNoteNumber, "notenum");
        record.bytes[1] = DataByte(event, kKeyPressureValue, "pressure");
        break;
      case EventKind::kControlChange:
        record.channel = Channel(event);
        record.bytes[0] = DataByte(event, kKeyController, "controller");
        record.bytes[1] = DataByte(event, kKeyValue, "value");
        if (record.bytes[0] == kControllerMonoMode && job_.writer->OmniOff()) {
          record.bytes[2] = DataByte(event, kKeyExtra, "extra", true);
        } else if (Present(event, kKeyExtra)) {
          Fail("extra is written only by controller 126 while omni is off (after controller 124)");
        }
        break;
      case EventKind::kProgramChange:
        record.channel = Channel(event);
        record.bytes[0] = DataByte(event, kKeyProgram, "program");
        break;
      case EventKind::kChannelPressure:
        record.channel = Channel(event);
        record.bytes[0] = DataByte(event, kKeyPressureValue, "pressure");
        break;
      case EventKind::kPitchBend: {
        record.channel = Channel(event);
        const bool hasValue = Present(event, kKeyValue), hasBend = Present(event, kKeyBend);
        if (!hasValue && !hasBend) Fail("value (0-16383) or bend (-8192-8191) is missing");
        // Up to 32767: a damaged high byte of 128-255 as a reader gives it,
        // written as 127 below.
        const double value = hasValue ? Whole(event, kKeyValue, "value", 0, 32767, false, 0) : 0;
        const double bend = hasBend ? Whole(event, kKeyBend, "bend", -8192, 24575, false, 0) : 0;
        if (hasValue && hasBend && value - 8192 != bend) {
          char what[kMessageSize];
          std::snprintf(what, sizeof what, "value %.14g and bend %.14g disagree (bend is value - 8192)",
                        value, bend);
          Fail(what);
        }
        record.value = static_cast<uint32_t>(hasValue ? value : bend + 8192);
        if (record.value > 0x3FFF) record.value = (0x7Fu << 7) | (record.value & 0x7Fu);
        break;
      }
      case EventKind::kSysEx:
      case EventKind::kSysExEscape:
      case EventKind::kSequencerSpecific:
        record.data = Bytes(event, kKeyData, "data", &record.size);
        break;
      case EventKind::kSequenceNumber:
        record.hasValue = Present(event, kKeyNumber);
        if (record.hasValue) {
          record.value = static_cast<uint32_t>(Whole(event, kKeyNumber, "number", 0, 65535, false, 0));
        }
        break;
      case EventKind::kText:
        record.type = static_cast<uint8_t>(Whole(event, kKeyType, "type", 1, 15, true, 1));
        record.data = Bytes(event, kKeyText, "text", &record.size);
        break;
      case EventKind::kCopyright:
      case EventKind::kTrackName:
      case EventKind::kInstrumentName:
      case EventKind::kLyric:
      case EventKind::kMarker:
      case EventKind::kCuePoint:
      case EventKind::kProgramName:
      case EventKind::kDeviceName:
        record.data = Bytes(event, kKeyText, "text", &record.size);
        break;
      case EventKind::kChannelPrefix:
        record.channel = Byte(event, kKeyChannel, "channel", 15);
        break;
      case EventKind::kPort:
        record.bytes[0] = Byte(event, kKeyPort, "port", 255);
        break;
      case EventKind::kEndOfTrack:
        break;
      case EventKind::kTempo:
        record.value = static_cast<uint32_t>(Whole(event, kKeyTempo, "tempo", 1, kMaxTempo, false, 0));
        break;
      case EventKind::kSmpteOffset:
        record.bytes[0] = static_cast<uint8_t>(SmpteRate(event) << 5 | Byte(event, kKeyHours, "hours", 31));
        record.bytes[1] = Byte(event, kKeyMinutes, "minutes", 255);
        record.bytes[2] = Byte(event, kKeySeconds, "seconds", 255);
        record.bytes[3] = Byte(event, kKeyFrames, "frames", 255);
        record.bytes[4] = Byte(event, kKeySubframes, "subframes", 255);
        break;
      case EventKind::kTimeSignature:
        record.bytes[0] = Byte(event, kKeyNumerator, "numerator", 255);
        record.bytes[1] = DenominatorPower(event);
        record.bytes[2] = static_cast<uint8_t>(
            Whole(event, kKeyClocksPerClick, "clocksperclick", 0, 255, true, 24));
        record.bytes[3] = static_cast<uint8_t>(
            Whole(event, kKeyNotated32nds, "notated32nds", 0, 255, true, 8));
        break;
      case EventKind::kKeySignature: {
        record.bytes[0] = static_cast<uint8_t>(
            static_cast<int8_t>(Whole(event, kKeySharps, "sharps", -7, 7, false, 0)));
        strings_.Get(L_, kKeyMinor);
        lua_rawget(L_, event);
        const int type = lua_type(L_, -1);
        if (type != LUA_TNIL && type != LUA_TBOOLEAN) Fail("minor is not a boolean");
        record.bytes[1] = lua_toboolean(L_, -1) ? 1 : 0;
        lua_pop(L_, 1);
        break;
      }
      case EventKind::kMeta:
        record.type = Byte(event, kKeyType, "type", 255);
        record.data = Bytes(event, kKeyData, "data", &record.size);
        break;
    }
    return record;
  }

  EventKind Kind(int event) {
    strings_.Get(L_, kKeyKind);
    lua_rawget(L_, event);
    if (lua_type(L_, -1) != LUA_TSTRING) {
      char what[kMessageSize];
      std::snprintf(what, sizeof what, "kind is %s, not a string", lua_typename(L_, lua_type(L_, -1)));
      Fail(what);
    }
    lua_pushvalue(L_, -1);
    lua_rawget(L_, kinds_);
    if (!lua_isnumber(L_, -1)) {
      char what[kMessageSize];
      std::snprintf(what, sizeof what, "unknown kind '%.64s'", lua_tostring(L_, -2));
      Fail(what);
    }
    const int kind = static_cast<int>(lua_tonumber(L_, -1));
    lua_pop(L_, 2);
    return static_cast<EventKind>(kind);
  }

  // The event's tick: its time; without one, the previous event's tick and its
  // delta. A time before the previous event's is taken only where the delta
  // says the ticks wrapped at 2^32, as a reader's do.
  uint32_t Time(int event) {
    const uint32_t previous = job_.writer->PreviousTime();
    strings_.Get(L_, kKeyTime);
    lua_rawget(L_, event);
    if (lua_isnil(L_, -1)) {
      lua_pop(L_, 1);
      return previous + static_cast<uint32_t>(Whole(event, kKeyDelta, "delta", 0, kMaxVarLen, true, 0));
    }
    const uint32_t tick = static_cast<uint32_t>(TakeWhole("time", 0, 4294967295.0));
    char what[kMessageSize];
    if (tick < previous) {
      // Only a delta that says the ticks wrapped lets them go down.
      const double delta = Whole(event, kKeyDelta, "delta", 0, kMaxVarLen, true, -1);
      if (delta < 0 || previous + static_cast<uint32_t>(delta) != tick) {
        std::snprintf(what, sizeof what, "time %u is before the previous event's %u", tick, previous);
        Fail(what);
      }
    }
    if (tick - previous > kMaxVarLen) {
      std::snprintf(what, sizeof what,
                    "time %u is more than %u ticks after the previous event's %u", tick,
                    kMaxVarLen, previous);
      Fail(what);
    }
    return tick;
  }

  // The frame rate's two bits: 24, 25, 29.97 (drop frame) or 30 frames per second.
  int SmpteRate(int event) {
    strings_.Get(L_, kKeyRate);
    lua_rawget(L_, event);
    const int type = lua_type(L_, -1);
    const double rate = type == LUA_TNUMBER ? lua_tonumber(L_, -1) : 24;
    lua_pop(L_, 1);
    if (type != LUA_TNIL && type != LUA_TNUMBER) Fail("rate is not a number");
    if (rate == 24) return 0;
    if (rate == 25) return 1;
    if (rate == 29.97) return 2;
    if (rate == 30) return 3;
    Fail("rate is not 24, 25, 29.97 or 30");
  }

  uint8_t DenominatorPower(int event) {
    strings_.Get(L_, kKeyDenominator);
    lua_rawget(L_, event);
    const double denominator = lua_type(L_, -1) == LUA_TNUMBER ? lua_tonumber(L_, -1) : 0;
    lua_pop(L_, 1);
    int power = 0;
    const double mantissa = std::frexp(denominator, &power);
    if (!(denominator >= 1) || mantissa != 0.5 || power - 1 > 255) {
      Fail("denominator is not a power of two from 1 to 2^255");
    }
    return static_cast<uint8_t>(power - 1);
  }

  lua_State* L_;
  WriteJob& job_;
  const EventStrings& strings_;
  int kinds_;  // stack index of the kind names' table: name -> EventKind
  int32_t track_ = 0;
  int event_ = 0;
};

}  // namespace

namespace {

// Refuses options that are not a table, and keys the writer does not know
// (a misspelt `runingstatus` would otherwise be ignored without a word).
void CheckOptions(lua_State* L, int options, const WriteJob& job) {
  const int argument = std::strcmp(job.function, "save") == 0 ? 3 : 2;
  if (lua_isnil(L, options)) return;
  if (!lua_istable(L, options)) {
    luaL_error(L, "bad argument #%d to '%s' (table of options expected, got %s)", argument,
               job.function, luaL_typename(L, options));
  }
  lua_pushnil(L);
  while (lua_next(L, options) != 0) {
    lua_pop(L, 1);
    if (lua_type(L, -1) != LUA_TSTRING || std::strcmp(lua_tostring(L, -1), "runningstatus") != 0) {
      luaL_error(L, "bad argument #%d to '%s' (unknown option '%s'; the option is runningstatus)",
                 argument, job.function, lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1)
                                                                        : luaL_typename(L, -1));
    }
  }
}

}  // namespace

int WriteWorker(lua_State* L) {
  WriteJob& job = *static_cast<WriteJob*>(lua_touserdata(L, 3));
  if (job.step == Step::kPushBytes) {
    const std::string& bytes = job.writer->bytes();
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
  }
  if (!lua_istable(L, 1)) {
    luaL_error(L, "bad argument #1 to '%s' (table expected, got %s)", job.function,
               luaL_typename(L, 1));
  }
  CheckOptions(L, 2, job);
  EventStrings strings;
  strings.Push(L);
  // The kinds by name, for one lookup per event.
  lua_createtable(L, 0, kEventKindCount);
  const int kinds = lua_gettop(L);
  for (int kind = 0; kind < kEventKindCount; ++kind) {
    strings.Get(L, kKindBase + kind);
    lua_pushnumber(L, kind);
    lua_rawset(L, kinds);
  }
  EventsReader(L, job, strings, kinds).Run(1);
  return 0;
}

namespace {

// Whether the options table at `index` asks for running status.
bool RunningStatusOption(lua_State* L, int index) {
  if (!lua_istable(L, index)) return false;
  lua_getfield(L, index, "runningstatus");
  const bool on = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return on;
}

// Runs one step of the worker under protection: [events, options] stay where
// they are. Returns the status; the worker's one result, or the error, is
// left on the stack.
int RunStep(lua_State* L, WriteJob& job, int events, int options) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, events);
  lua_pushvalue(L, options);
  lua_pushlightuserdata(L, &job);
  return lua_pcall(L, 3, 1, 0);
}

// Writes the events into `bytes`-to-be and, for `path`, saves them. Returns
// the Lua status of the steps, with their result or error on the stack; on
// success with `path`, `*saveError` holds a message when the save failed.
int WriteAndSave(lua_State* L, int options, const char* path, bool* saved,
                 char (*saveError)[kMessageSize]) {
  SmfWriter writer(RunningStatusOption(L, options));
  WriteJob job{Step::kWrite, path == nullptr ? "write" : "save", &writer, false};
  int status = RunStep(L, job, 1, options);
  if (status != 0) return job.outOfMemory ? LUA_ERRMEM : status;
  lua_pop(L, 1);
  if (path == nullptr) {
    job.step = Step::kPushBytes;
    return RunStep(L, job, 1, options);
  }
  std::string error;
  *saved = SaveFileAtomically(path, writer.bytes(), &error);
  std::snprintf(*saveError, kMessageSize, "%s", error.c_str());
  lua_pushboolean(L, *saved);
  return 0;
}

// What a failed step gives: nil and a message when memory ran out, or the
// error raised again (every C++ object is gone by then).
int Failed(lua_State* L, int status) {
  if (status == LUA_ERRMEM) {
    lua_pushnil(L);
    lua_pushliteral(L, "not enough memory");
    return 2;
  }
  return lua_error(L);
}

}  // namespace

int WriteEventsToString(lua_State* L) {
  lua_settop(L, 2);
  bool saved = false;
  char saveError[kMessageSize] = {};
  const int status = WriteAndSave(L, 2, nullptr, &saved, &saveError);
  if (status != 0) return Failed(L, status);
  return 1;
}

int SaveEvents(lua_State* L) {
  lua_settop(L, 3);
  if (lua_type(L, 2) != LUA_TSTRING) {
    return luaL_error(L, "bad argument #2 to 'save' (string expected, got %s)", luaL_typename(L, 2));
  }
  const char* path = lua_tostring(L, 2);
  bool saved = false;
  char saveError[kMessageSize] = {};
  const int status = WriteAndSave(L, 3, path, &saved, &saveError);
  if (status != 0) return Failed(L, status);
  if (saved) return 1;
  lua_pushnil(L);
  lua_pushstring(L, saveError);
  return 2;
}

}  // namespace scorlane
