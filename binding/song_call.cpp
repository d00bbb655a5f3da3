#include "binding/song_call.h"

#include <exception>
#include <memory>

#include "binding/event_table.h"
#include "binding/lua_versions.h"
#include "binding/result_table.h"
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

int PushSong(lua_State* L, std::unique_ptr<Song> song) {
  if (!song || song->errorCode != SongError::kNone) return 0;
  int status;
  {
    Conversion conversion{*song, Track()};
    // Lua reports running out of memory as an error: building under protection
    // turns it into a status, and the Song and the track copy, owned here, are
    // released on every path.
    status = CallProtected(L, BuildResultTable, &conversion);
  }
  song.reset();
  if (status != 0) {
    lua_pop(L, 1);  // the error object: the caller gets no values
    return 0;
  }
  return TakeParkedResult(L);
}

}  // namespace

int PushSongOfFile(lua_State* L, const char* fileName) {
  return PushSong(L, LoadSongNoThrow(fileName));
}

int PushSongOfBytes(lua_State* L, const uint8_t* bytes, size_t size) {
  return PushSong(L, LoadSongNoThrow(bytes, size));
}

int PushEventsOfBytes(lua_State* L, const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || !IsLoadableSize(size)) return 0;
  EventSource source{bytes, size};
  // The bytes stay where they are, outside the protected call.
  const int status = CallProtected(L, BuildEventTable, &source);
  if (status != 0) {
    lua_pop(L, 1);
    return 0;
  }
  return TakeParkedResult(L);
}

int PushEventsOfFile(lua_State* L, const char* fileName) {
  std::unique_ptr<uint8_t[]> buffer;
  size_t size = 0;
  if (LoadFileBytes(fileName, &buffer, &size) != SongError::kNone) return 0;
  return PushEventsOfBytes(L, buffer.get(), size);
}

}  // namespace scorlane
