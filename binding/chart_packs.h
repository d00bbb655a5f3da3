// A list of records packed for Lua to unpack itself: under LuaJIT, Lua code
// compiled to machine code reads the pack through the FFI and fills the list
// several times faster than the C API can, value by value.
//
// The pack is a full userdata holding each record in turn: first its numbers
// as doubles, then its small values as bytes (booleans 1 or 0, a string of
// the constants by its index or 0 for none, a chord's lanes as bits, small
// whole numbers), the record padded to a multiple of 8 bytes. Where the list
// goes, an empty table stands, which the unpacking fills (a list of records,
// or a table of columns). Each pack is noted in the pending list: that table,
// the pack, its record count and its description ("<types>|<key> <key> ...",
// a type letter per key: n a double, u a small whole number, b a boolean,
// c a constant, l lanes).
#pragma once

#include <cstddef>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/chart_outs.h"
#include "binding/lua_versions.h"
#include "chart/records.h"

namespace scorlane {

class RecordPack {
 public:
  // Pushes the empty list (or table of columns, for `columns`) that the
  // unpacking fills, and notes it with its pack in the pending list at stack
  // slot `pending`. The keys typed u hold whole numbers from 0 to 255 only.
  RecordPack(lua_State* L, size_t count, const chart::KeyList& list, int pending, bool columns)
      : L_(L) {
    const int keyCount = list.count;
    const char* const* keys = list.keys;
    const char* types = list.types;
    luaL_checkstack(L, 2 * keyCount + 8, "chart records");
    int doubles = 0;
    for (int key = 0; key < keyCount; ++key) {
      if (types[key] == 'n') ++doubles;
    }
    int nextDouble = 0, nextByte = 8 * doubles;  // the bytes follow the doubles
    for (int key = 0; key < keyCount; ++key) {
      inBytes_[key] = types[key] != 'n';
      offset_[key] = inBytes_[key] ? nextByte++ : 8 * nextDouble++;
    }
    stride_ = (static_cast<size_t>(nextByte) + 7) / 8 * 8;
    if (columns) {
      lua_createtable(L, 0, keyCount);
    } else {
      lua_createtable(L, static_cast<int>(count), 0);
    }
    list_ = lua_gettop(L);
    const size_t size = count * stride_;
    record_ = static_cast<unsigned char*>(lua_newuserdata(L, size));
    if (size > 0) std::memset(record_, 0, size);
    int n = static_cast<int>(RawLength(L, pending));
    lua_pushvalue(L, list_);
    lua_rawseti(L, pending, ++n);
    lua_rawseti(L, pending, ++n);  // the pack
    lua_pushnumber(L, static_cast<lua_Number>(count));
    lua_rawseti(L, pending, ++n);
    lua_pushstring(L, types);
    lua_pushliteral(L, "|");
    for (int key = 0; key < keyCount; ++key) {
      lua_pushstring(L, keys[key]);
      if (key + 1 < keyCount) lua_pushliteral(L, " ");
    }
    lua_concat(L, 2 * keyCount + 1);
    lua_rawseti(L, pending, ++n);
  }
  void Begin() { field_ = 0; }
  void End() { record_ += stride_; }
  // Leaves the list on the top of the stack.
  void Finish() { lua_settop(L_, list_); }

  void Whole(const char*, chart::Tick value) { Put(static_cast<double>(value)); }
  void Tick(const char*, double value) { Put(value); }
  void Number(const char*, double value) { Put(value); }
  void NumberOrZero(const char*, bool present, double value) { Put(present ? value : 0); }
  void Small(const char*, unsigned value) { Byte(static_cast<unsigned char>(value)); }
  void Boolean(const char*, bool value) { Byte(value ? 1 : 0); }
  void Named(const char*, chart::Constant constant) { Byte(constant); }
  void Lanes(const char*, uint8_t lanes) { Byte(lanes); }
  // Never called: a list of records with texts is not packed.
  void Text(const char*, const std::string&) { ++field_; }

 private:
  void Put(double value) {
    std::memcpy(record_ + offset_[field_++], &value, sizeof value);
  }
  void Byte(unsigned char value) { record_[offset_[field_++]] = value; }

  static constexpr int kMostKeys = chart::kMostRecordKeys;
  lua_State* L_;
  int list_;
  size_t stride_;
  unsigned char* record_;
  bool inBytes_[kMostKeys] = {};
  int offset_[kMostKeys] = {};
  int field_ = 0;
};

}  // namespace scorlane
