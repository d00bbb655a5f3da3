// What a call of the native chart asks for, read from its arguments in place:
// chart(source, {bytes =, packs =, options =, ini =}). Nothing here
// allocates, so nothing raises; but for the message of a wrong option.
#pragma once

#include <cstddef>

extern "C" {
#include <lua.h>
}

#include "chart/chart_options.h"

namespace scorlane {

// A value of the caller's held as C data (a string's bytes stay on the
// caller's stack), to be pushed again under protection.
struct HeldValue {
  int type = LUA_TNIL;
  lua_Number number = 0;
  bool integer = false;  // from 5.3 on, a Lua integer
  const char* text = nullptr;
  size_t size = 0;
  bool boolean = false;

  void Hold(lua_State* L, int index);
  void Push(lua_State* L) const;
};

struct ChartRequest {
  const char* source = nullptr;
  size_t sourceSize = 0;
  bool isBytes = false;
  bool packs = false;  // leave the records packed for Lua to unpack
  chart::GivenOptions given;
  HeldValue options[chart::kOptionCount];  // as the caller gave them
};

// Reads the request at stack index 2 (the source at 1 is read by the caller).
// Returns nullptr, or the message of a wrong option (pushed), which the
// caller raises as its argument error.
const char* ReadChartRequest(lua_State* L, ChartRequest* request);

}  // namespace scorlane
