// The events table of a Lua caller, as the writer asks for it (SongInput).
#pragma once

#include <cstdint>

extern "C" {
#include <lua.h>
}

#include "binding/event_keys.h"
#include "binding/event_table.h"
#include "binding/lua_versions.h"
#include "writer/song_writer.h"

namespace scorlane {

// The events table as the writer asks for it. Reads only with raw gets of
// strings made beforehand, within the LUA_MINSTACK (20) slots Lua gives every
// C function (the worker takes 2, this 5, a read 3 at most): nothing here
// allocates, so nothing raises.
class LuaSongInput final : public SongInput {
 public:
  // Takes five stack slots above the top for its current tables.
  LuaSongInput(lua_State* L, int events, const EventStrings& strings, int kinds, int32_t tracks)
      : L_(L), events_(events), strings_(strings), kinds_(kinds), tracks_(tracks) {
    for (int i = 0; i < 5; ++i) lua_pushnil(L_);
    header_ = lua_gettop(L_) - 4;
    chunks_ = header_ + 1;
    chunk_ = header_ + 2;
    track_ = header_ + 3;
    event_ = header_ + 4;
    GetOther(events_, KeyString(kKeyHeader));
    lua_replace(L_, header_);
    GetOther(events_, KeyString(kKeyChunks));
    lua_replace(L_, chunks_);
  }

  Shape HeaderShape() override { return ShapeAt(header_); }
  InputValue Header(HeaderKey key) override {
    GetOther(header_, KeyString(key));
    return Take();
  }
  int32_t TrackCount() override { return tracks_; }
  Shape ChunksShape() override { return ShapeAt(chunks_); }
  Shape SelectChunk(int32_t index) override {
    lua_rawgeti(L_, chunks_, index);
    lua_replace(L_, chunk_);
    return ShapeAt(chunk_);
  }
  InputValue Chunk(ChunkKey key) override {
    GetOther(chunk_, KeyString(key));
    return Take();
  }
  Shape SelectEvent(int32_t track, int32_t index) override {
    if (track != trackNumber_) SelectTrack(track);
    index_ = index;
    if (columns_) return index <= columnLength_ ? Shape::kPresent : Shape::kAbsent;
    lua_rawgeti(L_, track_, index);
    lua_replace(L_, event_);
    return ShapeAt(event_);
  }
  InputValue Kind() override {
    if (columns_) {
      lua_rawgeti(L_, event_, index_);
    } else {
      strings_.Get(L_, KeyString(EventKey::kKind));
      lua_rawget(L_, event_);
    }
    if (lua_type(L_, -1) == LUA_TSTRING) {
      lua_pushvalue(L_, -1);
      lua_rawget(L_, kinds_);
      if (lua_type(L_, -1) == LUA_TNUMBER) {
        const InputValue kind = InputValue::Number(lua_tonumber(L_, -1));
        lua_pop(L_, 2);
        return kind;
      }
      lua_pop(L_, 1);
    }
    return Take();
  }
  InputValue Event(EventKey key) override {
    strings_.Get(L_, KeyString(key));
    if (columns_) {
      lua_rawget(L_, track_);  // the key's column: a table (CheckColumns) or nil
      if (lua_istable(L_, -1)) {
        lua_rawgeti(L_, -1, index_);
        lua_remove(L_, -2);
      }
      return Take();
    }
    lua_rawget(L_, event_);
    return Take();
  }

 private:
  // A track in columns holds its kind column, whose length is its number of
  // events, in the event's slot.
  void SelectTrack(int32_t track) {
    lua_rawgeti(L_, events_, track);
    lua_replace(L_, track_);
    trackNumber_ = track;
    strings_.Get(L_, KeyString(EventKey::kKind));
    lua_rawget(L_, track_);
    columns_ = lua_istable(L_, -1);
    columnLength_ = columns_ ? static_cast<int32_t>(RawLength(L_, -1)) : 0;
    lua_replace(L_, event_);
  }

  // Pushes the value of `table` at the string `string` of the list (a
  // KeyString), or nil where `table` is no table.
  void GetOther(int table, int string) {
    if (!lua_istable(L_, table)) {
      lua_pushnil(L_);
      return;
    }
    strings_.Get(L_, string);
    lua_rawget(L_, table);
  }

  Shape ShapeAt(int index) {
    if (lua_isnil(L_, index)) return Shape::kAbsent;
    return lua_istable(L_, index) ? Shape::kPresent : Shape::kOther;
  }

  // The value at the top, popped. A string's bytes stay alive in the table
  // that holds it.
  InputValue Take() {
    InputValue value;
    const int type = lua_type(L_, -1);
    switch (type) {
      case LUA_TNIL: break;
      case LUA_TNUMBER: value = InputValue::Number(static_cast<double>(lua_tonumber(L_, -1))); break;
      case LUA_TSTRING: {
        size_t size = 0;
        const char* bytes = lua_tolstring(L_, -1, &size);
        value = InputValue::String(bytes, size);
        break;
      }
      case LUA_TBOOLEAN: value = InputValue::Boolean(lua_toboolean(L_, -1) != 0); break;
      default:
        value.type = InputValue::Type::kOther;
        value.typeName = lua_typename(L_, type);
    }
    lua_pop(L_, 1);
    return value;
  }

  lua_State* L_;
  int events_;
  const EventStrings& strings_;
  int kinds_;  // stack index of the kind names' table: name -> EventKind
  int32_t tracks_;
  int header_, chunks_, chunk_, track_, event_;  // stack slots of the current tables
  int32_t trackNumber_ = 0;
  int32_t index_ = 0;        // the current event's
  bool columns_ = false;     // whether the current track is in columns
  int32_t columnLength_ = 0;
};

}  // namespace scorlane
