/*
 * Gives Lua a stretcher object: NewStretcher turns an options table into settings, makes a native
 * Stretcher and keeps its pointer in a userdata box. Scripts then feed 16-bit frames in with put
 * and draw the stretched ones out with receive, with ready telling how many wait. Each method
 * fetches the Stretcher from the box anew, and Close deletes it and empties the box. C++
 * exceptions from put, receive and flush become nil and a reason.
 */
#include "binding/stretcher_binding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "binding/argument_errors.h"
#include "binding/object_box.h"
#include "binding/option_values.h"
#include "binding/song_call.h"
#include "synth/stretcher.h"

namespace scorlane {

namespace {

constexpr char kMetatable[] = "scorlane.stretcher";

Stretcher& CheckStretcher(lua_State* L, const char* method) {
  return *static_cast<Stretcher*>(CheckOpenBox(L, kMetatable, method, "stretcher"));
}

// Takes the box through CheckBox rather than CheckStretcher, so closing twice is harmless: the
// pointer is null after the first time, and deleting null does nothing.
int Close(lua_State* L) {
  void** box = CheckBox(L, kMetatable);
  delete static_cast<Stretcher*>(*box);
  *box = nullptr;
  return 0;
}

// put(samples) with a string of 16-bit frames, or put(pointer, bytes) with
// the address of such frames (LÖVE's SoundData:getPointer() and getSize()).
int Put(lua_State* L) {
  Stretcher& stretcher = CheckStretcher(L, "put");
  // A frame is one 2-byte sample per channel, so stereo frames take 4 bytes.
  const size_t frameBytes = 2 * static_cast<size_t>(stretcher.channels());
  const void* samples = nullptr;
  size_t bytes = 0;
  if (lua_type(L, 2) == LUA_TSTRING) {
    samples = lua_tolstring(L, 2, &bytes);
  } else if (lua_type(L, 2) == LUA_TLIGHTUSERDATA) {
    samples = lua_touserdata(L, 2);
    // The caller vouches for the bytes at a pointer, as LÖVE's own functions do.
    const double given = CheckNumberIn(L, 3, 3, "put", "bytes", 0, HUGE_VAL, true);
    // Capped at 2^53 before the cast, since converting a double beyond the range of size_t is
    // undefined.
    bytes = static_cast<size_t>(std::min(given, 9007199254740992.0));
  } else {
    RaiseExpected(L, 2, "put", "string or pointer");
  }
  // A partial frame is refused, not cut off: in stereo, 12 bytes make 3 frames, while 10 bytes
  // raise an error.
  if (bytes % frameBytes != 0) {
    char detail[96];
    std::snprintf(detail, sizeof detail, "whole frames of %zu bytes expected, got %zu bytes", frameBytes,
                  bytes);
    RaiseBadArgument(L, 2, "put", detail);
  }
  // A null pointer with a count of 0 passes: nothing is put, and the call still gives true.
  if (samples == nullptr && bytes > 0) RaiseBadArgument(L, 2, "put", "a null pointer");
  // No exception may unwind into Lua. Only the stretcher's work stands inside the try, so the
  // catch-all cannot swallow an error that a Lua built as C++ throws.
  try {
    if (bytes > 0) stretcher.Put(static_cast<const int16_t*>(samples), bytes / frameBytes);
  } catch (...) {
    return PushNilAndReason(L, "not enough memory");
  }
  lua_pushboolean(L, 1);
  return 1;
}

// receive([frames [, form]]): up to `frames` of the frames ready (all unless
// given), as a string, or as a pointer to the stretcher's own buffer and its
// size in bytes ("pointer"), good until the next call.
int Receive(lua_State* L) {
  Stretcher& stretcher = CheckStretcher(L, "receive");
  size_t frames = stretcher.Ready();
  if (!lua_isnoneornil(L, 2)) {
    const double most = CheckNumberIn(L, 2, 2, "receive", "frames", 0, HUGE_VAL, true);
    // Compared as doubles, so only a value below the ready count is ever cast. With 512 frames
    // ready, asking for 1000 gives 512 and asking for 100 gives 100.
    if (most < static_cast<double>(frames)) frames = static_cast<size_t>(most);
  }
  const char* form = luaL_optstring(L, 3, "string");
  const bool pointer = std::strcmp(form, "pointer") == 0;
  // The form is settled before any frames are drawn, so a misspelt one raises without touching the
  // stretcher's output.
  if (!pointer && std::strcmp(form, "string") != 0) {
    RaiseBadArgument(L, 3, "receive", lua_pushfstring(L, "form is 'string' or 'pointer', not '%s'", form));
  }
  const int16_t* out = nullptr;
  try {
    // The count returned replaces the one asked for, and the byte size below follows from it.
    frames = stretcher.Receive(frames, &out);
  } catch (...) {
    return PushNilAndReason(L, "not enough memory");
  }
  const size_t bytes = frames * 2 * static_cast<size_t>(stretcher.channels());
  if (pointer) {
    lua_pushlightuserdata(L, const_cast<int16_t*>(out));
    lua_pushnumber(L, static_cast<lua_Number>(bytes));
    return 2;
  }
  // Lua copies the bytes, so unlike the pointer form the string stays good after later calls.
  lua_pushlstring(L, reinterpret_cast<const char*>(out), bytes);
  return 1;
}

int Ready(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(CheckStretcher(L, "ready").Ready()));
  return 1;
}

// speed([x]): sets seconds of the input per second out; gives the speed in force.
int Speed(lua_State* L) {
  Stretcher& stretcher = CheckStretcher(L, "speed");
  if (!lua_isnoneornil(L, 2)) {
    stretcher.SetSpeed(CheckNumberIn(L, 2, 2, "speed", "speed", kSlowestSpeed, kFastestSpeed, false));
  }
  // Read back from the stretcher after any change, so setting and asking give their answer the
  // same way.
  lua_pushnumber(L, stretcher.speed());
  return 1;
}

int Flush(lua_State* L) {
  Stretcher& stretcher = CheckStretcher(L, "flush");
  try {
    stretcher.Flush();
  } catch (...) {
    return PushNilAndReason(L, "not enough memory");
  }
  lua_pushboolean(L, 1);
  return 1;
}

int Clear(lua_State* L) {
  CheckStretcher(L, "clear").Clear();
  return 0;
}

int Channels(lua_State* L) {
  lua_pushinteger(L, CheckStretcher(L, "channels").channels());
  return 1;
}

int Rate(lua_State* L) {
  lua_pushinteger(L, CheckStretcher(L, "rate").rate());
  return 1;
}

const luaL_Reg kMethods[] = {
    {"put", Put},     {"receive", Receive},   {"ready", Ready}, {"speed", Speed},
    {"flush", Flush}, {"clear", Clear},       {"rate", Rate},   {"channels", Channels},
    {"close", Close}, {nullptr, nullptr},
};

const ObjectKind kStretcherKind = {kMetatable, kMethods, Close};

// Reads the options table at 1, if any, into `settings`.
void ReadOptions(lua_State* L, StretcherSettings* settings) {
  if (lua_isnoneornil(L, 1)) return;
  if (!lua_istable(L, 1)) RaiseExpected(L, 1, "stretcher", "table of options or nil");
  lua_pushnil(L);
  // Each round leaves the key at -2 and the value at -1. Only the value is popped at the end,
  // because lua_next needs the key to go on.
  while (lua_next(L, 1) != 0) {
    // Only string keys are read as text: lua_tostring would change a number key in place and
    // confuse lua_next. Other keys reach the last branch and are named by type, so {44100} reports
    // unknown option 'number'.
    const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
    size_t size = 0;
    if (std::strcmp(key, "channels") == 0) {
      settings->channels = static_cast<int>(
          NumberOption(L, 1, "stretcher", key, 1, Stretcher::kMostChannels, true));
    } else if (std::strcmp(key, "rate") == 0) {
      settings->rate = static_cast<int>(
          NumberOption(L, 1, "stretcher", key, Stretcher::kLowestRate, Stretcher::kHighestRate, true));
    } else if (std::strcmp(key, "speed") == 0) {
      settings->speed = NumberOption(L, 1, "stretcher", key, kSlowestSpeed, kFastestSpeed, false);
    } else if (std::strcmp(key, "library") == 0) {
      settings->library = StringOption(L, 1, "stretcher", key, &size);
    } else {
      RaiseBadArgument(
          L, 1, "stretcher",
          lua_pushfstring(L, "unknown option '%s'; the options are channels, rate, speed and library",
                          lua_type(L, -2) == LUA_TSTRING ? key : luaL_typename(L, -2)));
    }
    lua_pop(L, 1);
  }
}

}  // namespace

// stretcher([options]): a stretcher, or nil and why.
int NewStretcher(lua_State* L) {
  StretcherSettings settings;
  ReadOptions(L, &settings);
  // The box comes before the Stretcher: once Make succeeds, no Lua call that could raise stands
  // between it and the store, so the object cannot be left without an owner.
  if (!PushEmptyBox(L, kStretcherKind)) return PushNilAndReason(L, "not enough memory");
  char reason[kReasonSize];
  Stretcher* stretcher = Stretcher::Make(settings, reason);
  if (stretcher == nullptr) {
    // Drops the empty box, leaving nil and the reason written by Make as the results.
    lua_pop(L, 1);
    return PushNilAndReason(L, reason);
  }
  *static_cast<void**>(lua_touserdata(L, -1)) = stretcher;
  return 1;
}

}  // namespace scorlane
