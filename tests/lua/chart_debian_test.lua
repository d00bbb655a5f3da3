-- scorlane.chart on the real charts of Debian's Frets-on-Fire song packages
-- (fretsonfire-songs-sectoid, MIT-style; fretsonfire-songs-muldjord, CC BY-SA
-- 3.0), when they are installed: every chart reads as guitar with the name of
-- its song.ini, and each difficulty's chords stand at the ticks where the
-- events start a gem of that difficulty, counted here from the events alone.
--   lua5.1 chart_debian_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR SONGS_DIR
local luaDir, nativeDir, songsDir = assert(arg[1]), assert(arg[2]), assert(arg[3])
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local check, same = F.check, F.same
local scorlane = require("scorlane")
local C = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/chart_fixtures.lua")
local columnsHoldTheSame = C.alsoInColumns(F)

local FOLDERS = {  -- package folder/song folder: the chords of Easy, Medium, Hard, Expert
  ["muldjord/chaos_god"] = { 461, 521, 599, 713 },
  ["muldjord/internal_degeneration"] = { 551, 583, 859, 1115 },
  ["muldjord/mutilated_mime"] = { 447, 626, 815, 1153 },
  ["muldjord/armygeddon"] = { 377, 463, 809, 1524 },
  ["sectoid/Metal madness"] = { 0, 202, 379, 483 },
  ["sectoid/Escape from chaosland"] = { 0, 429, 671, 806 },
  ["sectoid/Feelings"] = { 0, 0, 442, 591 },
  ["sectoid/War of freedom"] = { 0, 691, 691, 691 },
}
local DIFFICULTIES = { "easy", "medium", "hard", "expert" }

-- The ticks at which a note-on of keys base to base + 4 starts, in any track.
local function gemTicks(events, base)
  local ticks, seen = {}, {}
  for _, track in ipairs(events) do
    for _, e in ipairs(track) do
      if e.kind == "noteon" and e.velocity > 0 and e.notenum >= base and e.notenum <= base + 4
          and not seen[e.time] then
        seen[e.time] = true
        ticks[#ticks + 1] = e.time
      end
    end
  end
  table.sort(ticks)
  return ticks
end

for folder, counts in pairs(FOLDERS) do
  local path = songsDir .. "/" .. folder .. "/notes.mid"
  local chart, reason = scorlane.chart(path)
  if not chart then
    check(folder .. ": reads", false, reason)
  else
    local ini = assert(io.open(songsDir .. "/" .. folder .. "/song.ini", "rb")):read("*a")
    same(folder .. ": its song.ini's name", ini:match("name%s*=%s*([^\r\n]-)%s*[\r\n]"),
         chart.settings.name)
    local events = assert(scorlane.events(path))
    for d, name in ipairs(DIFFICULTIES) do
      local got = {}
      for i, note in ipairs(chart.parts.guitar[name]) do got[i] = note.tick end
      local expected = gemTicks(events, 48 + 12 * d)
      check(folder .. " " .. name .. ": a chord at each tick a gem starts",
            F.difference(expected, got) == nil, F.difference(expected, got))
      same(folder .. " " .. name .. ": chords", counts[d], #got)
    end
  end
end

columnsHoldTheSame()
F.finish()
