// The native tempo map against the Lua module's timing: the seconds of every
// note's start and end and of every tempo change, for every test file and
// every file of the corpus beside the project when it is there, must be the
// same doubles, bit for bit. The player times its events by this map and the
// game draws by timing: a difference is a note heard where it is not drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "binding/scorlane.h"
#include "reader/song.h"
#include "reader/tempo_map.h"
#include "tests/lua_length.h"

namespace scorlane::testing {
namespace {

// Gives the ticks of every note's start and end and of every tempo change of
// the song table of the file `path`, and their seconds by scorlane.timing;
// nothing for a file that gives no song.
constexpr char kTimes[] = R"lua(
local path = ...
local song = Scorlane(path)
if not song then return end
local timing = require("scorlane.timing")(song)
local ticks, seconds = {}, {}
local function add(tick)
  ticks[#ticks + 1] = tick
  seconds[#seconds + 1] = timing:seconds(tick)
end
for _, track in ipairs(song) do
  for _, note in ipairs(track) do
    add(note.noteon)
    add(note.noteoff)
  end
end
for _, tempo in ipairs(song.bpm) do add(tempo.time) add(tempo.time + 1) end
return ticks, seconds
)lua";

std::vector<std::string> Files() {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const char* folder : {SCORLANE_TEST_DATA_DIR, SCORLANE_EXAMPLES_DIR, SCORLANE_CORPUS_DIR}) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      const std::string extension = it->path().extension().string();
      if (extension == ".mid" || extension == ".midi" || extension == ".kar") {
        files.push_back(it->path().string());
      }
    }
  }
  return files;
}

TEST(TempoMap, SecondsAreTimingsToTheLastBit) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "Scorlane", Scorlane);
  lua_getglobal(L, "package");
  lua_pushstring(L, SCORLANE_LUA_DIR "/?.lua");
  lua_setfield(L, -2, "path");
  lua_pop(L, 1);
  int files = 0, timed = 0;
  size_t compared = 0;
  for (const std::string& path : Files()) {
    SCOPED_TRACE(path);
    ++files;
    lua_settop(L, 0);
    ASSERT_EQ(luaL_loadstring(L, kTimes), 0);
    lua_pushstring(L, path.c_str());
    ASSERT_EQ(lua_pcall(L, 1, 2, 0), 0) << lua_tostring(L, -1);
    const Song song(path.c_str());
    const std::optional<TempoMap> map = TempoMap::OfSong(song);
    if (lua_isnil(L, 1)) {
      EXPECT_NE(song.errorCode, SongError::kNone);
      continue;
    }
    // A division of no tick length: the Lua seconds are NaN or infinite there.
    if (!map) continue;
    ++timed;
    const size_t count = RawLength(L, 1);
    size_t hint = 0;
    for (size_t i = 1; i <= count; ++i) {
      lua_rawgeti(L, 1, static_cast<int>(i));
      lua_rawgeti(L, 2, static_cast<int>(i));
      const double tick = lua_tonumber(L, -2), lua = lua_tonumber(L, -1);
      lua_pop(L, 2);
      const double native = map->At(tick, &hint), searched = map->At(tick);
      ASSERT_EQ(std::memcmp(&native, &lua, sizeof lua), 0)
          << "tick " << tick << ": native " << native << ", Lua " << lua;
      ASSERT_EQ(std::memcmp(&searched, &lua, sizeof lua), 0) << "tick " << tick;
      ++compared;
    }
  }
  lua_close(L);
  EXPECT_GE(timed, 4);
  std::printf("%d files, %d timed, %zu ticks compared\n", files, timed, compared);
}

}  // namespace
}  // namespace scorlane::testing
