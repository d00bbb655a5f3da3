#include "binding/event_writer.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "binding/argument_errors.h"
#include "binding/event_keys.h"
#include "binding/event_table.h"
#include "binding/lua_song_input.h"
#include "binding/lua_versions.h"
#include "writer/file_output.h"
#include "writer/song_writer.h"

namespace scorlane {

namespace {

constexpr size_t kMessageSize = 256;  // a failed save's message

// What the worker does in one protected call.
enum class Step { kWrite, kPushBytes };

// Shared by a call and its worker. Lives in the call's frame, outside Lua's
// protection: the bytes are released on every path.
struct WriteJob {
  Step step;
  const char* function;  // the name argument errors give
  WriteOptions options;
  std::string bytes;
  bool outOfMemory;
  WriteError* refusal;  // where a refusal's fields go, in the caller's frame
};

// Raises the one kind of error writing gives, to end the worker: the sentence
// that says where and what, its fields noted in the job's refusal; or "not
// enough memory" for the caller to turn into nil and it.
[[noreturn]] void RaiseWriteError(lua_State* L, WriteJob& job, const WriteError& error) {
  if (error.outOfMemory) {
    job.outOfMemory = true;
  } else {
    *job.refusal = error;
  }
  char sentence[kWriteMessageSize + 48];
  DescribeWriteError(error, sentence);
  luaL_error(L, "%s", sentence);
  std::abort();  // luaL_error does not return
}

[[noreturn]] void RaiseShapeError(lua_State* L, WriteJob& job, const char* format, ...) {
  WriteError error;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(error.message, sizeof error.message, format, arguments);
  va_end(arguments);
  RaiseWriteError(L, job, error);
}


// The number of track lists, 1 to n. Any other entry at a whole-number key
// (a number among the tracks, a list after a gap) is refused: it would
// otherwise end the list silently and the tracks after it would be lost.
int32_t CountTracks(lua_State* L, WriteJob& job, int events) {
  int32_t tracks = 0;
  while (tracks <= kMaxTracks) {
    lua_rawgeti(L, events, tracks + 1);
    const bool isTrack = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!isTrack) break;
    ++tracks;
  }
  lua_pushnil(L);
  while (lua_next(L, events) != 0) {
    lua_pop(L, 1);
    if (lua_type(L, -1) != LUA_TNUMBER) continue;
    const lua_Number key = lua_tonumber(L, -1);
    if (key != std::floor(key) || key <= tracks) continue;
    if (key == tracks + 1) {
      lua_rawget(L, events);  // pops the key: the traversal ends here
      RaiseShapeError(L, job, "track %d is %s, not a table", tracks + 1, luaL_typename(L, -1));
    }
    RaiseShapeError(L, job, "track %d is missing, yet there is an entry %f", tracks + 1, key);
  }
  return tracks;
}

// Refuses a track in columns (its `kind` a table) where a field's column is
// something else than a table: its values would otherwise be taken as absent.
void CheckColumns(lua_State* L, WriteJob& job, int events, int32_t tracks,
                  const EventStrings& strings) {
  for (int32_t track = 1; track <= tracks; ++track) {
    lua_rawgeti(L, events, track);
    strings.Get(L, KeyString(EventKey::kKind));
    lua_rawget(L, -2);
    const bool columns = lua_istable(L, -1);
    lua_pop(L, 1);
    for (int key = 0; columns && key < kEventKeyCount; ++key) {
      strings.Get(L, key);
      lua_rawget(L, -2);
      if (!lua_isnil(L, -1) && !lua_istable(L, -1)) {
        RaiseShapeError(L, job, "track %d: the column %s is %s, not a table", track,
                        kEventKeyNames[key], luaL_typename(L, -1));
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
}

}  // namespace

namespace {

// Refuses options that are not a table, and keys the writer does not know
// (a misspelt `runingstatus` would otherwise be ignored without a word).
void CheckOptions(lua_State* L, int options, const WriteJob& job) {
  const int argument = std::strcmp(job.function, "save") == 0 ? 3 : 2;
  if (lua_isnil(L, options)) return;
  if (!lua_istable(L, options)) {
    RaiseExpected(L, argument, job.function, "table of options", options);
  }
  lua_pushnil(L);
  while (lua_next(L, options) != 0) {
    lua_pop(L, 1);
    if (lua_type(L, -1) != LUA_TSTRING || std::strcmp(lua_tostring(L, -1), "runningstatus") != 0) {
      RaiseBadArgument(L, argument, job.function,
                       lua_pushfstring(L, "unknown option '%s'; the option is runningstatus",
                                       lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1)
                                                                      : luaL_typename(L, -1)));
    }
  }
}

}  // namespace

int WriteWorker(lua_State* L) {
  WriteJob& job = *static_cast<WriteJob*>(lua_touserdata(L, 3));
  if (job.step == Step::kPushBytes) {
    lua_pushlstring(L, job.bytes.data(), job.bytes.size());
    return 1;
  }
  if (!lua_istable(L, 1)) {
    RaiseExpected(L, 1, job.function, "table");
  }
  CheckOptions(L, 2, job);
  EventStrings strings;
  strings.Push(L);
  // The kinds by name, for one lookup per event.
  lua_createtable(L, 0, kEventKindCount);
  const int kinds = lua_gettop(L);
  for (int kind = 0; kind < kEventKindCount; ++kind) {
    strings.Get(L, kKindBase + kind);
    lua_pushnumber(L, kind);
    lua_rawset(L, kinds);
  }
  const int32_t tracks = CountTracks(L, job, 1);
  CheckColumns(L, job, 1, tracks, strings);
  LuaSongInput input(L, 1, strings, kinds, tracks);
  WriteError error;
  if (!WriteSong(input, job.options, &job.bytes, &error)) RaiseWriteError(L, job, error);
  return 0;
}

namespace {

// Whether the options table at `index` asks for running status.
bool RunningStatusOption(lua_State* L, int index) {
  if (!lua_istable(L, index)) return false;
  lua_getfield(L, index, "runningstatus");
  const bool on = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return on;
}

// Runs one step of the worker under protection: [events, options] stay where
// they are. Returns the status; the worker's one result, or the error, is
// left on the stack.
int RunStep(lua_State* L, WriteJob& job, int events, int options) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, events);
  lua_pushvalue(L, options);
  lua_pushlightuserdata(L, &job);
  return lua_pcall(L, 3, 1, 0);
}

// Writes the events into `bytes`-to-be and, for `path`, saves them. Returns
// the Lua status of the steps, with their result or error on the stack; on
// success with `path`, `*saveError` holds a message when the save failed.
int WriteAndSave(lua_State* L, int options, const char* path, bool* saved,
                 char (*saveError)[kMessageSize], WriteError* refusal) {
  WriteJob job{Step::kWrite, path == nullptr ? "write" : "save", {}, {}, false, refusal};
  job.options.runningStatus = RunningStatusOption(L, options);
  int status = RunStep(L, job, 1, options);
  if (status != 0) return job.outOfMemory ? LUA_ERRMEM : status;
  lua_pop(L, 1);
  if (path == nullptr) {
    job.step = Step::kPushBytes;
    return RunStep(L, job, 1, options);
  }
  std::string error;
  *saved = SaveFileAtomically(path, job.bytes, &error);
  std::snprintf(*saveError, kMessageSize, "%s", error.c_str());
  lua_pushboolean(L, *saved);
  return 0;
}

// What a failed step gives (every C++ object is gone by then): nil and "not
// enough memory" when memory ran out; for input it cannot write or a bad
// argument, nil, the sentence and its fields as a table (message, and where a
// refusal says them, track, event and field), which scorlane.write raises at
// its caller's line. Any other error is raised again.
int Failed(lua_State* L, int status, const WriteError& refusal) {
  if (status == LUA_ERRMEM) {
    lua_pushnil(L);
    lua_pushliteral(L, "not enough memory");
    return 2;
  }
  if (lua_type(L, -1) != LUA_TSTRING) return lua_error(L);
  lua_pushnil(L);
  lua_insert(L, -2);
  lua_createtable(L, 0, 4);
  if (refusal.message[0] != '\0') {
    lua_pushstring(L, refusal.message);
    lua_setfield(L, -2, "message");
    if (refusal.track > 0) PushWhole(L, refusal.track), lua_setfield(L, -2, "track");
    if (refusal.event > 0) PushWhole(L, refusal.event), lua_setfield(L, -2, "event");
    if (refusal.field != nullptr) lua_pushstring(L, refusal.field), lua_setfield(L, -2, "field");
  } else {
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "message");
  }
  return 3;
}

}  // namespace

int WriteEventsToString(lua_State* L) {
  lua_settop(L, 2);
  bool saved = false;
  char saveError[kMessageSize] = {};
  WriteError refusal;
  const int status = WriteAndSave(L, 2, nullptr, &saved, &saveError, &refusal);
  if (status != 0) return Failed(L, status, refusal);
  return 1;
}

int SaveEvents(lua_State* L) {
  lua_settop(L, 3);
  if (lua_type(L, 2) != LUA_TSTRING) {
    PushBadArgument(L, 2, "save", PushExpected(L, "string", 2));
    return Failed(L, LUA_ERRRUN, WriteError{});
  }
  const char* path = lua_tostring(L, 2);
  bool saved = false;
  char saveError[kMessageSize] = {};
  WriteError refusal;
  const int status = WriteAndSave(L, 3, path, &saved, &saveError, &refusal);
  if (status != 0) return Failed(L, status, refusal);
  if (saved) return 1;
  lua_pushnil(L);
  lua_pushstring(L, saveError);
  return 2;
}

}  // namespace scorlane
