// libFuzzer target: for any bytes that give events, writing the events and
// reading the written bytes gives the same events (every track, every field,
// and the chunks of other types), but for the end of track that the writer
// adds to a track that has none. The writer may refuse events only where the
// reading reported problems (a data byte of 128 or more, say); a refusal of a
// sound file's events, or any difference, aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

extern "C" int luaopen_scorlane_core(lua_State* L);

namespace {

constexpr char kCheck[] = R"lua(
local core, bytes = ...
local events = core.eventsbytes(bytes)
if not events then return end
local written, why, refusal = core.write(events)
if refusal then
  if #events.problems > 0 then return end
  error("a sound file's events were refused: " .. tostring(why))
end
assert(written, why)
local back = assert(core.eventsbytes(written), "written bytes give no events")
-- A written file is sound, but where an end of track stands before other events,
-- and where a tempo of 0 that the file read had is written back as it was.
local readZeroTempo = false
for _, problem in ipairs(events.problems) do
  if problem.kind == "zerotempo" then readZeroTempo = true end
end
for _, problem in ipairs(back.problems) do
  if problem.kind ~= "noendoftrack" and not (problem.kind == "zerotempo" and readZeroTempo) then
    error("written bytes have problems: " .. problem.kind)
  end
end
local function same(a, b, path)
  if type(a) ~= "table" or type(b) ~= "table" then
    if a ~= b then error(path .. ": " .. tostring(a) .. " became " .. tostring(b)) end
    return
  end
  for k, v in pairs(a) do same(v, b[k], path .. "." .. tostring(k)) end
  for k in pairs(b) do if a[k] == nil then error(path .. "." .. tostring(k) .. " appeared") end end
end
-- Data bytes of 128-255, which only a damaged file gives, are written as 127
-- (a bend's high byte too): the events read back are these.
local DATA_BYTES = { "notenum", "velocity", "pressure", "controller", "program", "extra" }
local function clip(event)
  for _, field in ipairs(DATA_BYTES) do
    if type(event[field]) == "number" and event[field] > 127 then event[field] = 127 end
  end
  if event.kind == "controlchange" and event.value > 127 then event.value = 127 end
  if event.kind == "pitchbend" and event.value > 16383 then
    event.value = 127 * 128 + event.value % 128
    event.bend = event.value - 8192
  end
end
for i = 1, #events do
  for _, event in ipairs(events[i]) do clip(event) end
end
local function hasEnd(track)
  for _, event in ipairs(track) do
    if event.kind == "endoftrack" or (event.kind == "meta" and event.type == 0x2F) then return true end
  end
end
if #back ~= #events then error(#events .. " tracks became " .. #back) end
for i = 1, #events do
  local track = back[i]
  if not hasEnd(events[i]) then
    local last, before = table.remove(track), events[i][#events[i]]
    if last.kind ~= "endoftrack" or last.time ~= (before and before.time or 0) then
      error("track " .. i .. ": no end of track added at its last tick")
    end
  end
  same(events[i], track, "track " .. i)
end
same(events.chunks, back.chunks, "chunks")
same(events.header.format, back.header.format, "format")
same(events.header.division, back.header.division, "division")
)lua";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadbuffer(L, kCheck, sizeof kCheck - 1, "roundtrip") != 0) std::abort();
  lua_pushcfunction(L, luaopen_scorlane_core);
  lua_call(L, 0, 1);
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  if (lua_pcall(L, 2, 0, 0) != 0) {
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    std::abort();
  }
  lua_close(L);
  return 0;
}
