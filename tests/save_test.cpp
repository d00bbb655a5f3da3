// scorlane.save when the disk fills part-way: a file-size limit makes the write
// fail after some bytes, as a full disk does. The target must keep its old
// bytes, and no new file may stay behind in its folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "tests/test_bytes.h"

extern "C" int luaopen_scorlane_core(lua_State* L);

namespace scorlane::testing {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A song of many notes, so that its bytes pass the limit set below.
Bytes LongSong() {
  Bytes events;
  for (int i = 0; i < 2000; ++i) events = events + Hex("00 90 3c 40  10 80 3c 00");
  return SmfFile(0, 96, {TrackChunk(events + Hex("00 ff 2f 00"))});
}

TEST(Save, AWriteThatFailsPartWayLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::string old = "the old file";
  const std::string target = dir.Write("song.mid", Bytes(old.begin(), old.end()));
  const Bytes song = LongSong();

  lua_State* L = luaL_newstate();
  lua_pushcfunction(L, luaopen_scorlane_core);
  lua_call(L, 0, 1);
  lua_getfield(L, -1, "save");
  lua_getfield(L, -2, "eventsbytes");
  lua_pushlstring(L, reinterpret_cast<const char*>(song.data()), song.size());
  lua_call(L, 1, 1);  // the events
  lua_pushstring(L, target.c_str());

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;  // the song takes some 16 KB
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = lua_pcall(L, 2, 2, 0);
  setrlimit(RLIMIT_FSIZE, &saved);

  ASSERT_EQ(status, 0) << lua_tostring(L, -1);
  EXPECT_TRUE(lua_isnil(L, -2));
  const char* message = lua_tostring(L, -1);
  ASSERT_NE(message, nullptr);
  EXPECT_NE(std::string(message).find("cannot write"), std::string::npos) << message;
  lua_close(L);

  EXPECT_EQ(ReadFile(target), old);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "song.mid");
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace scorlane::testing
