// The Lua forms of a chart's lists of records, each an Out that a record's
// description (chart/records.h) sets field by field: RecordTables, a table per
// record; RecordColumns, a table of columns. RecordPack (chart_packs.h) packs
// them for Lua to unpack itself.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/lua_versions.h"
#include "chart/records.h"

namespace scorlane {

// Where the chart's table is built, the stack slots of what its Outs share:
// the lists of lanes chords share (by set of lanes), the constants' strings,
// and the list of packs to unpack.
constexpr int kLanesCache = 2;
constexpr int kConstants = 3;
constexpr int kPending = 4;

// Pushes a tick: a Lua integer where it is whole and Lua has integers that hold it.
inline void PushTick(lua_State* L, double tick) {
  if (tick == std::floor(tick) && std::fabs(tick) <= 9007199254740992.0) {
    const auto whole = static_cast<int64_t>(tick);
    if (whole >= std::numeric_limits<lua_Integer>::min() &&
        whole <= std::numeric_limits<lua_Integer>::max()) {
      PushWhole(L, static_cast<lua_Integer>(whole));
      return;
    }
  }
  lua_pushnumber(L, tick);
}

// Pushes a whole tick (or key, velocity ...): a Lua integer where Lua has
// integers that hold it.
inline void PushWholeTick(lua_State* L, chart::Tick value) {
  if (value >= std::numeric_limits<lua_Integer>::min() &&
      value <= std::numeric_limits<lua_Integer>::max()) {
    PushWhole(L, static_cast<lua_Integer>(value));
  } else {
    lua_pushnumber(L, static_cast<lua_Number>(value));
  }
}

// Pushes a new list of the lanes whose bits are set.
inline void PushLanes(lua_State* L, uint8_t lanes) {
  lua_createtable(L, 2, 0);
  int n = 0;
  for (int lane = 0; lane < 8; ++lane) {
    if (!(lanes & (1u << lane))) continue;
    PushWhole(L, lane);
    lua_rawseti(L, -2, ++n);
  }
}

// Sets each field of a record through Put(value pusher), field by field in
// the order of the description: the place of a field is the count of calls.
template <typename Derived>
class RecordOut {
 public:
  void Whole(const char*, chart::Tick value) {
    self().Put([&](lua_State* L) { PushWholeTick(L, value); });
  }
  void Tick(const char*, double value) {
    self().Put([&](lua_State* L) { PushTick(L, value); });
  }
  void Number(const char*, double value) {
    self().Put([&](lua_State* L) { lua_pushnumber(L, value); });
  }
  // A whole 0 where `present` is false, else `value`.
  void NumberOrZero(const char* key, bool present, double value) {
    if (present) {
      Number(key, value);
    } else {
      Whole(key, 0);
    }
  }
  void Small(const char*, unsigned value) {
    self().Put([&](lua_State* L) { PushWhole(L, value); });
  }
  void Text(const char*, const std::string& value) {
    self().Put([&](lua_State* L) { lua_pushlstring(L, value.data(), value.size()); });
  }
  // A constant's string; none sets nothing.
  void Named(const char*, chart::Constant value) {
    if (value == chart::kNone) {
      self().Skip();
      return;
    }
    self().Put([&](lua_State* L) { lua_rawgeti(L, kConstants, value); });
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

// A list of records as a list of tables, each record one table.
class RecordTables : public RecordOut<RecordTables> {
 public:
  RecordTables(lua_State* L, size_t count, const chart::KeyList& keys)
      : L_(L), keyCount_(keys.count) {
    luaL_checkstack(L, keys.count + 8, "chart records");
    lua_createtable(L, static_cast<int>(count), 0);
    list_ = lua_gettop(L);
    // The keys, made once for the list rather than once a record.
    for (int key = 0; key < keys.count; ++key) lua_pushstring(L, keys.keys[key]);
  }
  void Begin() {
    lua_createtable(L_, 0, keyCount_);
    field_ = 0;
  }
  void End() { lua_rawseti(L_, list_, ++count_); }
  // Leaves the list on the top of the stack.
  void Finish() { lua_settop(L_, list_); }

  template <typename Push>
  void Put(Push push) {
    lua_pushvalue(L_, list_ + 1 + field_++);
    push(L_);
    lua_rawset(L_, -3);
  }
  void Skip() { ++field_; }
  void Boolean(const char*, bool value) {
    Put([&](lua_State* L) { lua_pushboolean(L, value); });
  }
  // A chord's lanes, a list of its own.
  void Lanes(const char*, uint8_t lanes) {
    Put([&](lua_State* L) { PushLanes(L, lanes); });
  }

 private:
  lua_State* L_;
  int keyCount_;
  int list_;
  int count_ = 0;
  int field_ = 0;
};

// A list of records as one table of columns: per key, an array whose entry i
// is record i's value, a hole where the record has none. A boolean column
// holds true where the record's value is true: most are mostly false, and
// holes cost no memory.
class RecordColumns : public RecordOut<RecordColumns> {
 public:
  RecordColumns(lua_State* L, size_t count, const chart::KeyList& keys)
      : L_(L), keys_(keys), size_(static_cast<int>(count)) {
    luaL_checkstack(L, keys.count + 8, "chart columns");
    lua_createtable(L, 0, keys.count);
    table_ = lua_gettop(L);
  }
  void Begin() {
    ++count_;
    field_ = 0;
  }
  void End() {}
  // Puts each column into the table, which is left on the top of the stack.
  // A list without records has every column, empty.
  void Finish() {
    for (int key = 0; key < keys_.count; ++key) {
      if (slot_[key] == 0) {
        lua_newtable(L_);
      } else {
        lua_pushvalue(L_, slot_[key]);
      }
      lua_setfield(L_, table_, keys_.keys[key]);
    }
    lua_settop(L_, table_);
  }

  template <typename Push>
  void Put(Push push) {
    const int field = field_++;
    Column(field, size_);
    push(L_);
    lua_rawseti(L_, slot_[field], count_);
  }
  void Skip() { ++field_; }
  void Boolean(const char*, bool value) {
    const int field = field_++;
    Column(field, 0);
    if (!value) return;
    lua_pushboolean(L_, 1);
    lua_rawseti(L_, slot_[field], count_);
  }
  // A chord's lanes: one list per set of lanes, shared by every chord of
  // that set.
  void Lanes(const char*, uint8_t lanes) {
    Put([&](lua_State* L) {
      lua_rawgeti(L, kLanesCache, lanes + 1);
      if (!lua_isnil(L, -1)) return;
      lua_pop(L, 1);
      PushLanes(L, lanes);
      lua_pushvalue(L, -1);
      lua_rawseti(L, kLanesCache, lanes + 1);
    });
  }

 private:
  // Makes the column of `field`, with room for `size` entries, unless it is there.
  void Column(int field, int size) {
    if (slot_[field] != 0) return;
    lua_createtable(L_, size, 0);
    slot_[field] = lua_gettop(L_);
  }

  lua_State* L_;
  const chart::KeyList& keys_;
  int size_;
  int table_;
  int slot_[chart::kMostRecordKeys] = {};  // each column's stack slot, 0 before it is made
  int count_ = 0;
  int field_ = 0;
};

}  // namespace scorlane
