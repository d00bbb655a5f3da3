#include "binding/note_order.h"

#include <cstdint>
#include <vector>

#include "binding/lua_versions.h"
#include "binding/result_table.h"
#include "reader/note_order.h"

namespace scorlane {

namespace {

// What the protected fill reads: the order, made in C++ beforehand.
struct FillJob {
  const std::vector<NotePlace>* order;
};

// Takes the parked song, makes the two arrays and parks them as a pair
// {notes, tracks}. Raises only Lua's memory error.
int FillArrays(lua_State* L) {
  const std::vector<NotePlace>& order = *static_cast<FillJob*>(lua_touserdata(L, 1))->order;
  constexpr int kSong = 2, kNotes = 3, kTracks = 4, kTrack = 5;
  TakeParkedResult(L);
  const int count = static_cast<int>(order.size());
  lua_createtable(L, count, 0);
  lua_createtable(L, count, 0);
  // Each track's table stays on the stack while its notes come in a row.
  uint32_t current = UINT32_MAX;
  lua_pushnil(L);
  for (int i = 0; i < count; ++i) {
    const NotePlace place = order[static_cast<size_t>(i)];
    if (place.track != current) {
      current = place.track;
      lua_rawgeti(L, kSong, static_cast<int>(current) + 1);
      lua_replace(L, kTrack);
    }
    lua_rawgeti(L, kTrack, static_cast<int>(place.index));
    lua_rawseti(L, kNotes, i + 1);
    PushWhole(L, current + 1);
    lua_rawseti(L, kTracks, i + 1);
  }
  lua_settop(L, kTracks);
  lua_createtable(L, 2, 0);
  lua_insert(L, kNotes);
  lua_rawseti(L, kNotes, 2);
  lua_rawseti(L, kNotes, 1);
  PushParkingKey(L);
  lua_insert(L, kNotes);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

// Reads every note's noteon; false when a track is no table or a noteon is no
// number. Reads with raw gets of a key already made: nothing allocates, so
// nothing raises. [song, key] unchanged.
bool ReadNoteOns(lua_State* L, int tracks, std::vector<double>* noteOns,
                 std::vector<uint32_t>* starts) {
  for (int k = 1; k <= tracks; ++k) {
    lua_rawgeti(L, 1, k);
    const int notes = static_cast<int>(RawLength(L, -1));
    starts->push_back(static_cast<uint32_t>(noteOns->size()));
    for (int i = 1; i <= notes; ++i) {
      lua_rawgeti(L, -1, i);
      if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return false;
      }
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      if (lua_type(L, -1) != LUA_TNUMBER) {
        lua_pop(L, 3);
        return false;
      }
      noteOns->push_back(static_cast<double>(lua_tonumber(L, -1)));
      lua_pop(L, 2);
    }
    lua_pop(L, 1);
  }
  starts->push_back(static_cast<uint32_t>(noteOns->size()));
  return true;
}

// The order of the song's notes into `order`; false when the song is not one
// this can sort. C++ memory running out gives false too.
bool OrderNotes(lua_State* L, std::vector<NotePlace>* order) noexcept {
  try {
    const int tracks = static_cast<int>(RawLength(L, 1));
    size_t total = 0;
    for (int k = 1; k <= tracks; ++k) {
      lua_rawgeti(L, 1, k);
      const bool isTable = lua_istable(L, -1);
      total += isTable ? RawLength(L, -1) : 0;
      lua_pop(L, 1);
      if (!isTable || total > INT32_MAX / 2) return false;
    }
    std::vector<double> noteOns;
    std::vector<uint32_t> starts;
    noteOns.reserve(total);
    starts.reserve(static_cast<size_t>(tracks) + 1);
    if (!ReadNoteOns(L, tracks, &noteOns, &starts)) return false;
    OrderByNoteOn(noteOns, starts, order);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

int SortNotes(lua_State* L) {
  lua_settop(L, 1);
  if (!lua_istable(L, 1)) return 0;
  // Made before any C++ memory is held, since they may raise: the key the
  // reads use, and the song parked for the protected fill.
  lua_pushliteral(L, "noteon");
  PushParkingKey(L);
  lua_pushvalue(L, 1);
  lua_rawset(L, LUA_REGISTRYINDEX);
  int status = -1;
  {
    std::vector<NotePlace> order;
    if (OrderNotes(L, &order)) {
      FillJob job{&order};
      status = CallProtected(L, FillArrays, &job);
      if (status != 0) lua_pop(L, 1);  // the error object
    }
  }
  // [song, key, pair] on success; the parking slot cleared on every path.
  if (TakeParkedResult(L) == 0 || status != 0) {
    lua_settop(L, 1);
    return 0;
  }
  lua_rawgeti(L, -1, 1);
  lua_rawgeti(L, -2, 2);
  return 2;
}

}  // namespace scorlane
