#include "binding/song_call.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "binding/event_columns.h"
#include "binding/event_table.h"
#include "binding/lua_versions.h"
#include "binding/result_table.h"
#include "reader/load_failure.h"
#include "reader/song.h"

namespace scorlane {

namespace {

// Loads and parses; null when memory runs out outside the file buffer.
template <typename... Source>
std::unique_ptr<Song> LoadSongNoThrow(Source... source) noexcept {
  try {
    return std::make_unique<Song>(source...);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Why a load failed, described while its bytes are still there.
struct Reason {
  char text[kReasonSize];
};

Reason Describe(const char* fileName, SongError code, const uint8_t* bytes, size_t size) {
  Reason reason;
  DescribeLoadFailure(fileName, code, bytes, size, reason.text);
  return reason;
}

int ParkReason(lua_State* L) {
  const Reason& reason = *static_cast<const Reason*>(lua_touserdata(L, 1));
  PushParkingKey(L);
  lua_pushstring(L, reason.text);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

// Pushes what a failed call gives; returns the number of values. Called once
// every C++ object of the call is released: the reason's string is made under
// protection, and memory running out on it gives "not enough memory" (a
// string every Lua state holds already) instead of an error.
int PushFailure(lua_State* L, OnFailure onFailure, const Reason& reason) {
  if (onFailure == OnFailure::kNoValues) return 0;
  lua_pushnil(L);
  if (CallProtected(L, ParkReason, const_cast<Reason*>(&reason)) != 0) {
    lua_pop(L, 1);
    lua_pushliteral(L, "not enough memory");
    return 2;
  }
  return 1 + TakeParkedResult(L);
}

const Reason kNotEnoughMemory = {"not enough memory"};

}  // namespace

int PushNilAndReason(lua_State* L, const char* text) {
  Reason reason;
  std::snprintf(reason.text, sizeof reason.text, "%s", text);
  return PushFailure(L, OnFailure::kNilAndReason, reason);
}

namespace {

int PushSong(lua_State* L, std::unique_ptr<Song> song, const char* fileName,
             OnFailure onFailure) {
  if (!song) return PushFailure(L, onFailure, kNotEnoughMemory);
  if (song->errorCode != SongError::kNone) {
    if (onFailure == OnFailure::kNoValues) return 0;
    const Reason reason = Describe(fileName, song->errorCode, song->bytes,
                                   song->bytes != nullptr ? song->bufferSize : 0);
    song.reset();
    return PushFailure(L, onFailure, reason);
  }
  int status;
  {
    Conversion conversion{*song, Track()};
    // Lua reports running out of memory as an error: building under protection
    // turns it into a status, and the Song and the track copy, owned here, are
    // released on every path.
    status = CallProtected(L, BuildResultTable, &conversion);
  }
  song.reset();
  if (status != 0) lua_pop(L, 1);  // the error object
  // Nothing parked: a track copy could not be made.
  if (status != 0 || TakeParkedResult(L) == 0) return PushFailure(L, onFailure, kNotEnoughMemory);
  return 1;
}

// Builds the event lists of bytes that stay where they are; on failure,
// describes why into `*reason` and returns 0.
int BuildEvents(lua_State* L, const uint8_t* bytes, size_t size, EventShape shape,
                const char* fileName, Reason* reason) {
  if (bytes == nullptr || !IsLoadableSize(size)) {
    *reason = Describe(fileName, SongError::kFileSize, bytes, size);
    return 0;
  }
  std::vector<TrackColumnCounts> columnCounts;
  if (shape == EventShape::kColumns && !CountColumns(bytes, size, &columnCounts)) {
    *reason = kNotEnoughMemory;
    return 0;
  }
  EventSource source{bytes, size, shape, &columnCounts};
  if (CallProtected(L, BuildEventTable, &source) != 0) {
    lua_pop(L, 1);
    *reason = kNotEnoughMemory;
    return 0;
  }
  if (TakeParkedResult(L) == 1) return 1;
  // Nothing was parked: the bytes are no MIDI file.
  *reason = Describe(fileName, SongError::kNotSmf, bytes, size);
  return 0;
}

}  // namespace

int PushSongOfFile(lua_State* L, const char* fileName, OnFailure onFailure) {
  return PushSong(L, LoadSongNoThrow(fileName), fileName, onFailure);
}

int PushSongOfBytes(lua_State* L, const uint8_t* bytes, size_t size, OnFailure onFailure) {
  return PushSong(L, LoadSongNoThrow(bytes, size), nullptr, onFailure);
}

int PushEventsOfBytes(lua_State* L, const uint8_t* bytes, size_t size, EventShape shape) {
  Reason reason;
  if (BuildEvents(L, bytes, size, shape, nullptr, &reason) == 1) return 1;
  return PushFailure(L, OnFailure::kNilAndReason, reason);
}

int PushEventsOfFile(lua_State* L, const char* fileName, EventShape shape) {
  Reason reason;
  {
    std::unique_ptr<uint8_t[]> buffer;
    size_t size = 0;
    const SongError loaded = LoadFileBytes(fileName, &buffer, &size);
    if (loaded != SongError::kNone) {
      reason = Describe(fileName, loaded, nullptr, 0);
    } else if (BuildEvents(L, buffer.get(), size, shape, fileName, &reason) == 1) {
      return 1;
    }
  }
  return PushFailure(L, OnFailure::kNilAndReason, reason);
}

}  // namespace scorlane
