// Replaces the global operator new with one that fails from the N-th allocation
// on, and sweeps N across a whole load and table build: while C++ memory is
// short the call gives no values, never raises, never crashes and leaks nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/scorlane.h"
#include "tests/lua_length.h"

extern "C" int luaopen_scorlane_core(lua_State* L);
#include "tests/chart_arguments.h"
#include "tests/test_bytes.h"

namespace {

long allocationsLeft = -1;  // -1: never fail
bool failed = false;

bool ShouldFail() {
  if (allocationsLeft < 0) return false;
  if (allocationsLeft == 0) {
    failed = true;
    return true;
  }
  --allocationsLeft;
  return false;
}

void* Allocate(size_t size) noexcept {
  if (ShouldFail()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace scorlane::testing {
namespace {

// A function under the sweep: the exported one, or one of the module's.
struct SweepCase {
  const char* function;  // a field of the module's table, or null for Scorlane
  bool bytes;            // takes the file's bytes rather than its path
  const char* list;      // a list of the result and its length
  size_t length;
  int minSweeps;         // allocations a call makes in C++, at least
  bool columns = false;  // the event lists, or the chart, in columns
  bool chart = false;    // the module's chart, of ChartSong's bytes
};

// Pushes the arguments of the module's chart for a chart's bytes; returns their count.
int PushChartArguments(lua_State* L, const Bytes& chart, bool columns) {
  lua_pushlstring(L, reinterpret_cast<const char*>(chart.data()), chart.size());
  PushChartRequest(L, columns);
  return 2;
}

// Sweeps the failure point across one function's whole call.
void Sweep(const SweepCase& sweep) {
  TempDir dir;
  const Bytes chart = ChartSong();
  const Bytes song =
      SmfFile(1, 96,
              {TrackChunk(Hex("00 ff 03 01 'T' 00 ff 51 03 07 a1 20 00 ff 58 04 04 02 18 08"
                              " 00 ff 06 01 'A' 00 ff 2f 00")),
               TrackChunk(Hex("00 ff 03 04 'Lead' 00 90 3c 40 00 ff 05 02 'La' 30 80 3c 00"
                              " 00 e0 00 50 00 90 3e 40 10 ff 05 02 'Li' 20 3e 00"
                              " 00 ff 01 03 'end' 00 ff 2f 00")),
               TrackChunk(Hex("00 91 24 50 40 81 24 00 00 e1 00 60 00 ff 05 01 'X'"))});
  const std::string file = dir.Write("song.mid", song);
  lua_State* L = luaL_newstate();
  int sweeps = 0;
  for (long n = 0; n < 100000; ++n) {
    SCOPED_TRACE(n);
    lua_settop(L, 0);
    if (sweep.function == nullptr) {
      lua_pushcfunction(L, Scorlane);
    } else {
      lua_pushcfunction(L, luaopen_scorlane_core);
      lua_call(L, 0, 1);
      lua_getfield(L, -1, sweep.function);
      lua_remove(L, -2);
    }
    int arguments = 1;
    if (sweep.chart) {
      arguments = PushChartArguments(L, chart, sweep.columns);
    } else if (sweep.bytes) {
      lua_pushlstring(L, reinterpret_cast<const char*>(song.data()), song.size());
    } else {
      lua_pushstring(L, file.c_str());
    }
    if (sweep.columns && !sweep.chart) {
      lua_createtable(L, 0, 1);
      lua_pushliteral(L, "columns");
      lua_setfield(L, -2, "shape");
      ++arguments;
    }
    failed = false;
    allocationsLeft = n;
    const int status = lua_pcall(L, arguments, LUA_MULTRET, 0);
    allocationsLeft = -1;
    ASSERT_EQ(status, 0);
    const int results = lua_gettop(L);
    if (!failed) {
      ASSERT_EQ(results, 1);
      ASSERT_TRUE(lua_istable(L, 1));
      lua_getfield(L, 1, sweep.list);
      EXPECT_EQ(RawLength(L, -1), sweep.length);
      break;
    }
    ++sweeps;
    if (sweep.function == nullptr) {
      ASSERT_EQ(results, 0) << "a table came back although an allocation failed";
    } else {
      // The module's functions give nil and the reason, which is memory.
      ASSERT_EQ(results, 2) << "a table came back although an allocation failed";
      EXPECT_TRUE(lua_isnil(L, 1));
      EXPECT_STREQ(lua_tostring(L, 2), "not enough memory");
    }
  }
  lua_close(L);
  EXPECT_GE(sweeps, sweep.minSweeps);  // the sweep went through the load and the build
}

// Plain tests rather than parameterised ones: the compiler, seeing this file's
// operator new inlined, takes gtest's parameter lists for mismatched frees.
TEST(CxxAllocationFailure, Scorlane) { Sweep({nullptr, false, "lyric", 3, 10}); }
TEST(CxxAllocationFailure, LoadBytes) { Sweep({"loadbytes", true, "lyric", 3, 10}); }
TEST(CxxAllocationFailure, Events) { Sweep({"events", false, "problems", 4, 1}); }
// Event lists from bytes make no C++ allocation at all.
TEST(CxxAllocationFailure, EventsBytes) { Sweep({"eventsbytes", true, "problems", 4, 0}); }
// In columns, the counts of the tracks' fields are a C++ list.
TEST(CxxAllocationFailure, EventsBytesInColumns) {
  Sweep({"eventsbytes", true, "problems", 4, 1, true});
}

// sortnotes orders the notes in C++ lists: while they cannot be made, it gives
// nothing (scorlane.notes then sorts in Lua).
// The chart's input, its reading and the lists it is built from, in a
// workspace the thread keeps (made on the first call, reused after).
TEST(CxxAllocationFailure, Chart) { Sweep({"chart", true, "warnings", 1, 10, false, true}); }
TEST(CxxAllocationFailure, ChartInColumns) { Sweep({"chart", true, "warnings", 1, 10, true, true}); }

TEST(CxxAllocationFailure, SortNotes) {
  lua_State* L = luaL_newstate();
  lua_pushcfunction(L, luaopen_scorlane_core);
  lua_call(L, 0, 1);
  const int module = lua_gettop(L);
  lua_getfield(L, module, "loadbytes");
  const Bytes song = SmfFile(1, 96, {TrackChunk(Hex("00 90 3c 40 10 3c 00 00 90 3e 40 10 3e 00")),
                                     TrackChunk(Hex("08 91 24 50 10 24 00"))});
  lua_pushlstring(L, reinterpret_cast<const char*>(song.data()), song.size());
  lua_call(L, 1, 1);
  const int songTable = lua_gettop(L);
  int sweeps = 0;
  for (long n = 0; n < 1000; ++n) {
    SCOPED_TRACE(n);
    lua_settop(L, songTable);
    lua_getfield(L, module, "sortnotes");
    lua_pushvalue(L, songTable);
    failed = false;
    allocationsLeft = n;
    ASSERT_EQ(lua_pcall(L, 1, LUA_MULTRET, 0), 0);
    allocationsLeft = -1;
    const int results = lua_gettop(L) - songTable;
    if (!failed) {
      ASSERT_EQ(results, 2);
      EXPECT_EQ(RawLength(L, -2), 3u);
      lua_rawgeti(L, -1, 2);  // the second note, the other track's
      EXPECT_EQ(lua_tonumber(L, -1), 2);
      break;
    }
    ++sweeps;
    EXPECT_EQ(results, 0);
  }
  lua_close(L);
  EXPECT_GE(sweeps, 3);  // the noteons, the track starts, the order
}

// A player, on the stand-in FluidSynth: while its schedule, itself or its
// buffers cannot be made, playerbytes and render give nil and "not enough
// memory"; whatever was made is released.
TEST(CxxAllocationFailure, Player) {
  lua_State* L = luaL_newstate();
  lua_pushcfunction(L, luaopen_scorlane_core);
  lua_call(L, 0, 1);
  const int module = lua_gettop(L);
  const Bytes song = SmfFile(1, 96, {TrackChunk(Hex("00 90 3c 40 10 3c 00 00 90 3e 40 10 3e 00")),
                                     TrackChunk(Hex("08 91 24 50 10 24 00"))});
  const auto pushCall = [&](const char* method) {
    lua_getfield(L, module, "playerbytes");
    lua_pushlstring(L, reinterpret_cast<const char*>(song.data()), song.size());
    lua_createtable(L, 0, 2);
    lua_pushlstring(L, "RIFF\x04\0\0\0sfbk", 12);
    lua_setfield(L, -2, "soundfontbytes");
    lua_pushstring(L, SCORLANE_STAND_IN_PATH);
    lua_setfield(L, -2, "library");
    if (method == nullptr) return 2;
    lua_call(L, 2, 1);
    lua_getfield(L, -1, method);
    lua_insert(L, -2);
    lua_pushinteger(L, 100);
    return 2;
  };
  for (const char* method : {static_cast<const char*>(nullptr), "render"}) {
    int sweeps = 0;
    for (long n = 0; n < 1000; ++n) {
      SCOPED_TRACE(n);
      lua_settop(L, module);
      const int arguments = pushCall(method);
      failed = false;
      allocationsLeft = n;
      ASSERT_EQ(lua_pcall(L, arguments, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
      allocationsLeft = -1;
      if (!failed) {
        EXPECT_TRUE(method ? lua_type(L, -1) == LUA_TSTRING : lua_type(L, -1) == LUA_TUSERDATA);
        break;
      }
      ++sweeps;
      ASSERT_EQ(lua_gettop(L) - module, 2);
      EXPECT_TRUE(lua_isnil(L, -2));
      EXPECT_STREQ(lua_tostring(L, -1), "not enough memory");
    }
    EXPECT_GE(sweeps, 1) << (method ? method : "playerbytes");
  }
  lua_close(L);
}

}  // namespace
}  // namespace scorlane::testing
