// Runs whole loads in a Lua state whose allocator fails from the N-th allocation
// on, for every N until a load succeeds: each call must return a table or no
// values, never raise, and (under the sanitizer build) leak nothing. Swept for
// the exported function and for each function of the native module scorlane/core.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/scorlane.h"
#include "tests/lua_length.h"

extern "C" int luaopen_scorlane_core(lua_State* L);
#include "binding/result_table.h"
#include "tests/chart_arguments.h"
#include "tests/test_bytes.h"

namespace scorlane::testing {
namespace {

struct Budget {
  long allocations = 0;
  long failFrom = -1;  // -1: never fail
};

// Fails every allocation from the budget's point on, but never a block that
// shrinks: Lua assumes an allocator never fails when the old size is at least
// the new one (its collector shrinks tables and stacks where no error may
// be raised), and no real allocator does.
void* FailingAlloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
  Budget* budget = static_cast<Budget*>(ud);
  if (newSize == 0) {
    std::free(ptr);
    return nullptr;
  }
  const bool shrinks = ptr != nullptr && oldSize >= newSize;
  if (!shrinks && budget->failFrom >= 0 && budget->allocations++ >= budget->failFrom) return nullptr;
  return std::realloc(ptr, newSize);
}

// Three tracks with notes, bends, names, tempo, meter, lyrics, markers and texts.
Bytes MultiTrackSong() {
  const Bytes conductor = TrackChunk(Hex(
      "00 ff 03 05 'Tempo'  00 ff 51 03 07 a1 20  00 ff 58 04 04 02 18 08"
      "  00 ff 06 05 'Intro'  60 ff 51 03 0a 2c 2b  00 ff 2f 00"));
  const Bytes lead = TrackChunk(Hex(
      "00 ff 03 04 'Lead'  00 90 3c 40  00 ff 05 02 'La'  30 80 3c 00  00 90 3e 40"
      "  00 e0 00 50  10 ff 05 02 'Li'  20 3e 00  00 ff 01 03 'end'  00 ff 2f 00"));
  const Bytes bass = TrackChunk(Hex(
      "00 ff 03 04 'Bass'  00 b1 65 00  00 64 00  00 06 0c  00 91 24 50  00 e1 00 60"
      "  40 81 24 00  00 91 26 50  40 81 26 00  00 ff 2f 00"));
  return SmfFile(1, 96, {conductor, lead, bass});
}

int Leaf(lua_State*) { return 0; }

// Calls Leaf from a C function: Lua 5.2 and later allocate the record of a call
// level on its first use, and this makes the two levels that calling Scorlane
// and its protected build take.
int TwoLevels(lua_State* L) {
  lua_pushcfunction(L, Leaf);
  lua_call(L, 0, 0);
  return 0;
}

// A state whose allocator fails as `budget` says, with room on its stack for
// the calls a test makes and its call levels made, so that only the function
// under test can fail.
lua_State* NewFailingState(Budget* budget) {
  lua_State* L = lua_newstate(FailingAlloc, budget);
  if (L == nullptr || !lua_checkstack(L, 40)) return L;
  lua_pushcfunction(L, TwoLevels);
  lua_call(L, 0, 0);
  return L;
}

// Pushes the native module's function `name`.
void PushModuleFunction(lua_State* L, const char* name) {
  lua_pushcfunction(L, luaopen_scorlane_core);
  lua_call(L, 0, 1);
  lua_getfield(L, -1, name);
  lua_remove(L, -2);
}

// A function under the sweep: the exported one, or one of the module's, and
// whether it takes the file's path or its bytes.
struct SweepCase {
  const char* function;  // a field of the module's table, or null for Scorlane
  bool bytes;
  bool events;  // the result is event lists rather than the song table
  bool columns = false;  // the event lists in columns
};

// Pushes the options that ask for the event lists in columns.
void PushColumnsOption(lua_State* L) {
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "columns");
  lua_setfield(L, -2, "shape");
}

class LuaAllocationFailure : public ::testing::TestWithParam<SweepCase> {};

// Checks the table a successful call gave, at stack index 1.
void CheckResult(lua_State* L, const SweepCase& sweep) {
  ASSERT_TRUE(lua_istable(L, 1));
  if (sweep.events) {
    lua_getfield(L, 1, "header");
    lua_getfield(L, -1, "resolution");
    EXPECT_EQ(lua_tonumber(L, -1), 96);
    lua_rawgeti(L, 1, 3);
    if (sweep.columns) lua_getfield(L, -1, "kind");
    EXPECT_EQ(RawLength(L, -1), 10u);  // the bass track's events
    lua_getfield(L, 1, "problems");
    EXPECT_EQ(RawLength(L, -1), 3u);  // data bytes after metas
    return;
  }
  lua_getfield(L, 1, "resolution");
  EXPECT_EQ(lua_tonumber(L, -1), 96);
  lua_rawgeti(L, 1, 3);
  EXPECT_EQ(RawLength(L, -1), 2u);  // the bass track's notes
  lua_getfield(L, 1, "lyric");
  EXPECT_EQ(RawLength(L, -1), 2u);
}

TEST_P(LuaAllocationFailure, EveryFailurePointGivesATableOrNotEnoughMemory) {
  const SweepCase& sweep = GetParam();
  TempDir dir;
  const Bytes song = MultiTrackSong();
  const std::string file = dir.Write("song.mid", song);
  int noValues = 0;
  bool succeeded = false;
  for (long n = 0; !succeeded && n < 100000; ++n) {
    SCOPED_TRACE(n);
    Budget budget;
    lua_State* L = NewFailingState(&budget);
    ASSERT_NE(L, nullptr);
    if (sweep.function == nullptr) {
      lua_pushcfunction(L, Scorlane);
    } else {
      PushModuleFunction(L, sweep.function);
    }
    if (sweep.bytes) {
      lua_pushlstring(L, reinterpret_cast<const char*>(song.data()), song.size());
    } else {
      lua_pushstring(L, file.c_str());
    }
    if (sweep.columns) PushColumnsOption(L);
    budget.failFrom = budget.allocations + n;
    const int status = lua_pcall(L, sweep.columns ? 2 : 1, LUA_MULTRET, 0);
    budget.failFrom = -1;
    ASSERT_EQ(status, 0) << "raised: " << lua_tostring(L, -1);
    const int results = lua_gettop(L);
    if (sweep.function == nullptr) {
      ASSERT_LE(results, 1);  // Scorlane: the table, or no values
    } else if (results == 2) {
      // The module's functions: the table, or nil and the reason.
      EXPECT_TRUE(lua_isnil(L, 1));
      EXPECT_STREQ(lua_tostring(L, 2), "not enough memory");
    }
    if (results != 1) {
      ++noValues;
    } else {
      CheckResult(L, sweep);
      succeeded = true;
    }
    lua_close(L);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(noValues, 50);  // the sweep really went through the build
}

// write: the bytes, or nil and "not enough memory"; never an error. Of
// events in tables, and in columns.
class LuaAllocationFailureOfWrite : public ::testing::TestWithParam<bool> {};

TEST_P(LuaAllocationFailureOfWrite, EveryFailurePointGivesBytesOrNilAndAMessage) {
  const bool columns = GetParam();
  const Bytes song = MultiTrackSong();
  int failures = 0;
  bool succeeded = false;
  for (long n = 0; !succeeded && n < 100000; ++n) {
    SCOPED_TRACE(n);
    Budget budget;
    lua_State* L = NewFailingState(&budget);
    ASSERT_NE(L, nullptr);
    PushModuleFunction(L, "write");
    PushModuleFunction(L, "eventsbytes");
    lua_pushlstring(L, reinterpret_cast<const char*>(song.data()), song.size());
    if (columns) PushColumnsOption(L);
    lua_call(L, columns ? 2 : 1, 1);  // [write, events]
    budget.failFrom = budget.allocations + n;
    const int status = lua_pcall(L, 1, LUA_MULTRET, 0);
    budget.failFrom = -1;
    ASSERT_EQ(status, 0) << "raised: " << lua_tostring(L, -1);
    if (lua_gettop(L) == 1) {
      ASSERT_EQ(lua_type(L, 1), LUA_TSTRING);
      size_t size = 0;
      lua_tolstring(L, 1, &size);
      EXPECT_GT(size, song.size() / 2);
      succeeded = true;
    } else {
      ASSERT_EQ(lua_gettop(L), 2);
      EXPECT_TRUE(lua_isnil(L, 1));
      EXPECT_STREQ(lua_tostring(L, 2), "not enough memory");
      ++failures;
    }
    lua_close(L);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failures, 4);  // the lists it makes, and the bytes
}

INSTANTIATE_TEST_SUITE_P(Shapes, LuaAllocationFailureOfWrite, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "Columns" : "Tables");
                         });

// sortnotes: the two arrays, or nothing; never an error, and the registry slot
// it parks the song in is cleared on every path.
TEST(LuaAllocationFailureOfSortNotes, EveryFailurePointGivesTheArraysOrNothing) {
  const Bytes song = MultiTrackSong();
  int failures = 0;
  bool succeeded = false;
  for (long n = 0; !succeeded && n < 10000; ++n) {
    SCOPED_TRACE(n);
    Budget budget;
    lua_State* L = NewFailingState(&budget);
    ASSERT_NE(L, nullptr);
    PushModuleFunction(L, "sortnotes");
    PushModuleFunction(L, "loadbytes");
    lua_pushlstring(L, reinterpret_cast<const char*>(song.data()), song.size());
    lua_call(L, 1, 1);  // [sortnotes, song]
    budget.failFrom = budget.allocations + n;
    const int status = lua_pcall(L, 1, LUA_MULTRET, 0);
    budget.failFrom = -1;
    ASSERT_EQ(status, 0) << "raised: " << lua_tostring(L, -1);
    if (lua_gettop(L) == 2) {
      EXPECT_EQ(RawLength(L, 1), 4u);  // every note of the song
      EXPECT_EQ(RawLength(L, 2), 4u);
      succeeded = true;
    } else {
      ASSERT_EQ(lua_gettop(L), 0);
      ++failures;
    }
    // Nothing is left parked: a later call would take it for its own result.
    EXPECT_EQ(scorlane::TakeParkedResult(L), 0);
    lua_close(L);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failures, 2);  // the key, the parking, the arrays
}

// A player of a song, on the stand-in FluidSynth: the player, or nil and "not
// enough memory", never an error; whatever was made is released (the
// sanitizer build finds a leak), and a player made renders.
TEST(LuaAllocationFailureOfPlayer, EveryFailurePointGivesAPlayerOrNilAndNotEnoughMemory) {
  const Bytes song = MultiTrackSong();
  const std::string soundFont("RIFF\x04\0\0\0sfbk", 12);
  int failures = 0;
  bool succeeded = false;
  for (long n = 0; !succeeded && n < 10000; ++n) {
    SCOPED_TRACE(n);
    Budget budget;
    lua_State* L = NewFailingState(&budget);
    ASSERT_NE(L, nullptr);
    PushModuleFunction(L, "playerbytes");
    lua_pushlstring(L, reinterpret_cast<const char*>(song.data()), song.size());
    lua_createtable(L, 0, 2);
    lua_pushlstring(L, soundFont.data(), soundFont.size());
    lua_setfield(L, -2, "soundfontbytes");
    lua_pushstring(L, SCORLANE_STAND_IN_PATH);
    lua_setfield(L, -2, "library");
    budget.failFrom = budget.allocations + n;
    const int status = lua_pcall(L, 2, LUA_MULTRET, 0);
    budget.failFrom = -1;
    ASSERT_EQ(status, 0) << "raised: " << lua_tostring(L, -1);
    if (lua_type(L, 1) == LUA_TUSERDATA) {
      lua_getfield(L, 1, "render");
      lua_pushvalue(L, 1);
      lua_pushinteger(L, 100);
      ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0) << lua_tostring(L, -1);
      EXPECT_EQ(RawLength(L, -1), 400u);
      succeeded = true;
    } else {
      ASSERT_EQ(lua_gettop(L), 2);
      EXPECT_TRUE(lua_isnil(L, 1));
      EXPECT_STREQ(lua_tostring(L, 2), "not enough memory");
      ++failures;
    }
    lua_close(L);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failures, 2);  // the box, its metatable, the reason
}

// A stretcher, where SoundTouch is installed: the stretcher, or nil and "not
// enough memory", never an error; whatever was made is released, and a
// stretcher made takes frames and gives them out.
TEST(LuaAllocationFailureOfStretcher, EveryFailurePointGivesAStretcherOrNilAndNotEnoughMemory) {
  int failures = 0;
  bool succeeded = false;
  for (long n = 0; !succeeded && n < 10000; ++n) {
    SCOPED_TRACE(n);
    Budget budget;
    lua_State* L = NewFailingState(&budget);
    ASSERT_NE(L, nullptr);
    PushModuleFunction(L, "stretcher");
    lua_createtable(L, 0, 1);
    lua_pushinteger(L, 1);
    lua_setfield(L, -2, "channels");
    budget.failFrom = budget.allocations + n;
    const int status = lua_pcall(L, 1, LUA_MULTRET, 0);
    budget.failFrom = -1;
    ASSERT_EQ(status, 0) << "raised: " << lua_tostring(L, -1);
    if (lua_type(L, 1) == LUA_TUSERDATA) {
      lua_getfield(L, 1, "put");
      lua_pushvalue(L, 1);
      const std::string second(2 * 44100, '\x10');
      lua_pushlstring(L, second.data(), second.size());
      ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0) << lua_tostring(L, -1);
      lua_getfield(L, 1, "receive");
      lua_pushvalue(L, 1);
      ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
      EXPECT_GT(RawLength(L, -1), 0u);
      succeeded = true;
    } else {
      ASSERT_EQ(lua_gettop(L), 2);
      EXPECT_TRUE(lua_isnil(L, 1));
      const std::string why = lua_tostring(L, 2);
      if (why.find("could not be loaded") != std::string::npos) {
        lua_close(L);
        GTEST_SKIP() << why;
      }
      EXPECT_EQ(why, "not enough memory");
      ++failures;
    }
    lua_close(L);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failures, 2);  // the box, its metatable, the reason
}

// A decoder of a legacy encoding: the text, or Lua's memory error; the
// converter is closed on every path (the sanitizer build finds a leak).
TEST(LuaAllocationFailureOfDecoder, EveryFailurePointGivesTheTextOrAMemoryError) {
  const std::string shiftJis = "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd";
  const std::string utf8 = "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf";
  int failures = 0;
  bool succeeded = false;
  for (long n = 0; !succeeded && n < 10000; ++n) {
    SCOPED_TRACE(n);
    Budget budget;
    lua_State* L = NewFailingState(&budget);
    ASSERT_NE(L, nullptr);
    PushModuleFunction(L, "decoder");
    lua_pushstring(L, "shift_jis");
    lua_call(L, 1, 1);  // [decode]
    lua_pushlstring(L, shiftJis.data(), shiftJis.size());
    budget.failFrom = budget.allocations + n;
    const int status = lua_pcall(L, 1, 1, 0);
    budget.failFrom = -1;
    if (status == 0) {
      ASSERT_EQ(lua_type(L, 1), LUA_TSTRING);
      EXPECT_EQ(std::string(lua_tostring(L, 1)), utf8);
      succeeded = true;
    } else {
      ASSERT_EQ(status, LUA_ERRMEM) << lua_tostring(L, -1);
      ++failures;
    }
    lua_close(L);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failures, 1);  // the buffer, and the text
}

// The module's chart, of a small chart's bytes, as tables and in columns: a
// chart, or nil and "not enough memory", at every failure point.
class ChartAllocationFailure : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(ChartAllocationFailure, EveryFailurePointGivesAChartOrNotEnoughMemory) {
  const bool columns = std::get<0>(GetParam());
  const bool packs = std::get<1>(GetParam());
  const Bytes chart = ChartSong();
  int failures = 0;
  bool succeeded = false;
  for (long n = 0; !succeeded && n < 100000; ++n) {
    SCOPED_TRACE(n);
    Budget budget;
    lua_State* L = NewFailingState(&budget);
    ASSERT_NE(L, nullptr);
    PushModuleFunction(L, "chart");
    lua_pushlstring(L, reinterpret_cast<const char*>(chart.data()), chart.size());
    PushChartRequest(L, columns, packs);
    const int arguments = 2;
    budget.failFrom = budget.allocations + n;
    const int status = lua_pcall(L, arguments, LUA_MULTRET, 0);
    budget.failFrom = -1;
    ASSERT_EQ(status, 0) << "raised: " << lua_tostring(L, -1);
    if (lua_gettop(L) == 2) {
      EXPECT_TRUE(lua_isnil(L, 1));
      EXPECT_STREQ(lua_tostring(L, 2), "not enough memory");
      ++failures;
    } else if (packs) {
      // The chart, the packs and the constants they name; the lists stand
      // empty until Lua unpacks them.
      ASSERT_EQ(lua_gettop(L), 3);
      ASSERT_TRUE(lua_istable(L, 1));
      ASSERT_TRUE(lua_istable(L, 2));
      ASSERT_TRUE(lua_istable(L, 3));
      EXPECT_GT(RawLength(L, 2), 0u);
      EXPECT_EQ(RawLength(L, 2) % 4, 0u);
      lua_rawgeti(L, 2, 3);  // the first pack's record count
      EXPECT_TRUE(lua_isnumber(L, -1));
      lua_getfield(L, 1, "warnings");
      EXPECT_EQ(RawLength(L, -1), 1u);
      succeeded = true;
    } else {
      ASSERT_EQ(lua_gettop(L), 1);
      ASSERT_TRUE(lua_istable(L, 1));
      lua_getfield(L, 1, "parts");
      lua_getfield(L, -1, "guitar");
      lua_getfield(L, -1, "expert");
      if (columns) lua_getfield(L, -1, "tick");
      EXPECT_EQ(RawLength(L, -1), 5u);
      lua_getfield(L, 1, "warnings");
      EXPECT_EQ(RawLength(L, -1), 1u);  // the note that never ends
      succeeded = true;
    }
    lua_close(L);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(failures, 50);  // the sweep really went through the build
}

INSTANTIATE_TEST_SUITE_P(Shapes, ChartAllocationFailure, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& param) {
                           return std::string(std::get<0>(param.param) ? "InColumns" : "InTables") +
                                  (std::get<1>(param.param) ? "Packed" : "");
                         });

INSTANTIATE_TEST_SUITE_P(Functions, LuaAllocationFailure,
                         ::testing::Values(SweepCase{nullptr, false, false},
                                           SweepCase{"load", false, false},
                                           SweepCase{"loadbytes", true, false},
                                           SweepCase{"events", false, true},
                                           SweepCase{"eventsbytes", true, true},
                                           SweepCase{"events", false, true, true},
                                           SweepCase{"eventsbytes", true, true, true}),
                         [](const ::testing::TestParamInfo<SweepCase>& param) {
                           return std::string(param.param.function ? param.param.function
                                                                  : "Scorlane") +
                                  (param.param.columns ? "InColumns" : "");
                         });

}  // namespace
}  // namespace scorlane::testing
