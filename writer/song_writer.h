// Writes a song's events as a Standard MIDI File, with every rule of writing:
// the header's defaults, a track's end, time against delta, where other
// chunks go, and the range of every field. Plain C++, no Lua: the Lua
// binding hands its tables in through SongInput; a C++ host fills SongEvents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "smf/event_kinds.h"
#include "smf/song_keys.h"

namespace scorlane {

// A value as the caller holds it, before any check.
struct InputValue {
  enum class Type : uint8_t { kAbsent, kNumber, kString, kBoolean, kOther };
  Type type = Type::kAbsent;
  double number = 0;
  const uint8_t* bytes = nullptr;  // a string's; it stays alive through the write
  size_t size = 0;
  bool boolean = false;
  const char* typeName = "nil";  // what the caller's language calls it, for messages

  static InputValue Number(double number) {
    InputValue value;
    value.type = Type::kNumber;
    value.number = number;
    value.typeName = "number";
    return value;
  }
  static InputValue String(const void* bytes, size_t size) {
    InputValue value;
    value.type = Type::kString;
    value.bytes = static_cast<const uint8_t*>(bytes);
    value.size = size;
    value.typeName = "string";
    return value;
  }
  static InputValue Boolean(bool boolean) {
    InputValue value;
    value.type = Type::kBoolean;
    value.boolean = boolean;
    value.typeName = "boolean";
    return value;
  }
};

// Where a song's parts are and what they hold, asked for in writing order.
// Its methods must not raise a Lua error or throw.
class SongInput {
 public:
  enum class Shape : uint8_t { kAbsent, kPresent, kOther };  // kOther: not a table of fields

  virtual Shape HeaderShape() = 0;
  virtual InputValue Header(HeaderKey key) = 0;
  virtual int32_t TrackCount() = 0;
  virtual Shape ChunksShape() = 0;
  // Makes chunk `index` (from 1) the current one; kAbsent after the last.
  virtual Shape SelectChunk(int32_t index) = 0;
  virtual InputValue Chunk(ChunkKey key) = 0;
  // Makes event `index` (from 1) of track `track` (from 1) the current one;
  // kAbsent after the track's last.
  virtual Shape SelectEvent(int32_t track, int32_t index) = 0;
  // The current event's kind: a number (its EventKind) when it names one, the
  // string when it names none, or what else is there.
  virtual InputValue Kind() = 0;
  virtual InputValue Event(EventKey key) = 0;

 protected:
  ~SongInput() = default;
};

struct WriteOptions {
  // A channel message whose status is the one before it is written without it.
  bool runningStatus = false;
};

constexpr size_t kWriteMessageSize = 256;

// Where and what went wrong.
struct WriteError {
  int32_t track = 0;  // from 1; 0 outside the tracks
  int32_t event = 0;  // from 1 within the track; 0 outside its events
  const char* field = nullptr;  // the key at fault, when one is
  bool outOfMemory = false;
  char message[kWriteMessageSize] = {};  // "velocity 300 is not 0-127"
};

// The whole sentence for a person: "track 2, event 5: velocity 300 is not 0-127".
void DescribeWriteError(const WriteError& error, char (&out)[kWriteMessageSize + 48]);

// Appends the file's bytes to `out` (which the caller owns and releases) and
// returns true; or returns false with `error` filled. Never throws. Its frames
// hold nothing to release, so an error the input raises may pass over them.
bool WriteSong(SongInput& input, const WriteOptions& options, std::string* out,
               WriteError* error) noexcept;

// An event as a C++ host writes it: its kind and the values of its keys,
// which WriteSong checks as it checks Lua's.
class EventFields {
 public:
  explicit EventFields(EventKind kind) : kind_(kind) {}
  EventFields& Set(EventKey key, double number);
  // The bytes must stay alive until the song is written.
  EventFields& Set(EventKey key, std::string_view bytes);
  EventFields& SetFlag(EventKey key, bool flag);
  EventKind kind() const { return kind_; }
  const InputValue& Get(EventKey key) const { return values_[static_cast<int>(key)]; }

 private:
  EventKind kind_;
  InputValue values_[kEventKeyCount];
};

struct ChunkFields {
  std::string tag;
  std::string data;
  int32_t after = -1;  // the number of tracks before it; -1: after all of them
};

struct SongEvents {
  // The header's values; absent ones take the defaults.
  InputValue header[kHeaderKeyCount];
  std::vector<std::vector<EventFields>> tracks;
  std::vector<ChunkFields> chunks;
  void SetHeader(HeaderKey key, double number);
};

struct WriteResult {
  bool ok = false;
  std::string bytes;
  WriteError error;
};

WriteResult WriteSong(const SongEvents& song, const WriteOptions& options = {});

}  // namespace scorlane
