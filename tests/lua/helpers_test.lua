-- The helpers that order notes, convert time and answer windows, on songs built
-- as tables (the shape the native function returns), against figures worked
-- out by hand and against a plain reference: sort everything, scan everything.
-- With the native module's folder, its sortnotes is checked against the
-- same reference.
--   lua5.1 helpers_test.lua LUA_MODULE_DIR [NATIVE_MODULE_DIR]
local luaDir = assert(arg[1], "usage: helpers_test.lua LUA_MODULE_DIR [NATIVE_MODULE_DIR]")
package.path = luaDir .. "/?.lua;" .. package.path
local core
if arg[2] then
  package.cpath = arg[2] .. "/?.so;" .. arg[2] .. "/?.dll;" .. package.cpath
  core = require("scorlane.core")
end

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local unpack = table.unpack or unpack
local check, same = F.check, F.same

local timing = require("scorlane.timing")
local notes = require("scorlane.notes")
local window = require("scorlane.window")

local function note(on, off, key)
  return { channel = 0, noteon = on, noteoff = off, notenum = key or 60, velocity = 100 }
end

-- A song table: tracks of notes, 480 ticks per quarter, tempo and meter maps.
local function song(tracks, bpm, beat, resolution)
  local s = { resolution = resolution or 480, bpm = bpm or {}, beat = beat or {},
              lyric = {}, marker = {}, text = {} }
  for k, list in ipairs(tracks) do
    s[k] = list
    list.pitch, list.trackname, list.trackend = {}, "", 0
  end
  return s
end

local function keysOf(list)
  local keys = {}
  for i, n in ipairs(list) do keys[i] = n.notenum end
  return keys
end

-- The shared searches, against a scan of every entry -----------------------------

do
  local search = require("scorlane.search")
  local wrong = 0
  -- Every sorted list of up to 6 entries from 0, 2 and 4 (repeats included), and
  -- every value around them; with and without a field, and with a `last` bound.
  local function lists(length, from, prefix, out)
    if #prefix == length then out[#out + 1] = { unpack(prefix) } return out end
    for v = from, 4, 2 do
      prefix[#prefix + 1] = v
      lists(length, v, prefix, out)
      prefix[#prefix] = nil
    end
    return out
  end
  for length = 0, 6 do
    for _, list in ipairs(lists(length, 0, {}, {})) do
      local records = {}
      for i, v in ipairs(list) do records[i] = { at = v } end
      for value = -1, 5 do
        local lastAt, firstAt = 0, #list + 1
        for i = 1, #list do
          if list[i] <= value then lastAt = i end
          if list[i] >= value and firstAt > #list then firstAt = i end
        end
        local bounded = math.min(firstAt, math.max(0, #list - 1) + 1)
        if search.lastAtOrBefore(list, value) ~= lastAt or search.lastAtOrBefore(records, value, "at") ~= lastAt
           or search.firstAtOrAfter(list, value) ~= firstAt or search.firstAtOrAfter(records, value, "at") ~= firstAt
           or search.firstAtOrAfter(list, value, nil, math.max(0, #list - 1)) ~= bounded then
          wrong = wrong + 1
        end
      end
    end
  end
  check("searches agree with a scan on every small list", wrong == 0, wrong .. " cases differ")
end

-- Time-code divisions and the meter map -------------------------------------

do
  local function near(a, b) return math.abs(a - b) < 1e-9 end
  -- 0xE3 is -29: 29.97 frames per second; 40 ticks per frame.
  local t = timing(song({}, nil, nil, 0xE328))
  check("29.97 frames per second", near(t:seconds(40 * 30000), 1001), t:seconds(40 * 30000))
  t = timing(song({}, nil, nil, 0xE728))  -- 25 frames per second, 40 ticks each
  check("25 frames per second ignore the tempo map", t:seconds(1000) == 1, t:seconds(1000))
  t = timing(song({}, nil, nil, 1))  -- the smallest metrical division: 1 tick per quarter
  same("one tick per quarter", { 0.5, 4 }, { t:seconds(1), t:barTick(2) })
  t = timing(song({}, nil, nil, 0x8001))  -- -128 frames per second, 1 tick each
  same("the lowest time-code byte", 1 / 128, t:seconds(1))
  for _, resolution in ipairs({ 0, 0xE700, 0x8000 }) do
    local ok, message = pcall(timing, song({}, nil, nil, resolution))
    check("no tick length raises: " .. resolution, not ok and message:find("no tick length"), message)
  end
end

do  -- Ticks before the start extend the first tempo back; a time code has no tempo.
  local t = timing(song({}, { { bpm = 60, time = 960 } }))
  same("negative ticks", { -0.5, -480, 120 }, { t:seconds(-480), t:ticks(-0.5), t:bpm(-480) })
  same("the tempo after the first entry", 60, t:bpm(960))
  same("a time code gives no tempo", { nil, nil }, { timing(song({}, { { bpm = 60, time = 0 } }, nil, 0xE728)):bpm(0),
                                                    timing(song({}, nil, nil, 0xE728)):bpm(5000) })
end

do  -- Without a meter map: 4/4, bars of four quarter notes.
  local t = timing(song({}))
  same("4/4 before any meter", { { 1, 4, 0 }, { 2, 1, 0 }, { 2, 2, 10 } },
       { { t:barbeat(1440) }, { t:barbeat(1920) }, { t:barbeat(2410) } })
end

do  -- 3/4 from the start; entries of 0 beats or a denominator of 0 or below are skipped.
  local t = timing(song({}, nil, {
    { beat = 3, denom = 4, time = 0 }, { beat = 0, denom = 4, time = 960 },
    { beat = 4, denom = 0, time = 1440 }, { beat = 2, denom = -2147483648, time = 1440 },
  }))
  same("unusable meters are skipped", { 3, 1, 0 }, { t:barbeat(2880) })
  same("still 3/4 after them", { 4, 3, 10 }, { t:barbeat(4320 + 960 + 10) })
end

do  -- Many ticks at once: the same seconds as one at a time, sorted or not.
  local t = timing(song({}, { { bpm = 120, time = 0 }, { bpm = 60, time = 960 },
                              { bpm = 240, time = 1920 } }))
  local ticks = { 0, 480, 960, 1440, 1920, 2400, 100000, 5, 1920, 959, 0 }
  local expected = {}
  for i, tick in ipairs(ticks) do expected[i] = t:seconds(tick) end
  same("secondsList of numbers", expected, t:secondsList(ticks))
  same("hand-worked seconds", { 0, 0.5, 1, 2, 3, 3.25 }, { (table.unpack or unpack)(expected, 1, 6) })
  local list = {}
  for i, tick in ipairs(ticks) do list[i] = note(tick, tick) end
  same("secondsList of a field", expected, t:secondsList(list, "noteon"))
end

-- Notes in time order ----------------------------------------------------------

do  -- Tracks without notes, notes starting together in several tracks.
  local notesInOrder, tracks = notes(song({
    {}, { note(0, 480, 60), note(480, 960, 62) }, {}, { note(0, 960, 48), note(480, 480, 50) },
    { note(0, 10, 36) },
  }))
  same("ties keep track order", { 60, 48, 36, 62, 50 }, keysOf(notesInOrder))
  same("and their tracks", { 2, 4, 5, 2, 4 }, tracks)
end

do  -- A track whose ticks wrapped around 2^32 is put in order with the others.
  local notesInOrder, tracks = notes(song({
    { note(4294967000, 4294967200, 60), note(100, 200, 61) },
    { note(50, 60, 48), note(100, 110, 49) },
  }))
  same("wrapped ticks in order", { 48, 61, 49, 60 }, keysOf(notesInOrder))
  same("wrapped ticks' tracks", { 2, 1, 2, 1 }, tracks)
end

same("a song without notes", {}, notes(song({ {}, {} })))

-- Windows ---------------------------------------------------------------------

do
  -- 120 bpm, then 60 bpm from tick 960 (1 s). Seconds of each note:
  -- 60: 0-0.5, 62: 0.5-2.0 (across the tempo change), 64: 2.0-2.0 (zero length),
  -- 48: 0-3.0 (track 3), 67: 3.0-3.5 (the last).
  local w = window(song({
    { note(0, 480, 60), note(480, 1440, 62), note(1440, 1440, 64) },
    {},
    { note(0, 1920, 48), note(1920, 2160, 67) },
  }, { { bpm = 120, time = 0 }, { bpm = 60, time = 960 } }))
  local cases = {  -- from, to, keys sounding
    { -1, 0, {} },                    -- before the start: a note starting at `to` is not yet sounding
    { -1, 0.001, { 60, 48 } },
    { 0, 0.5, { 60, 48 } },           -- 62 starts exactly at `to`
    { 0.5, 0.6, { 48, 62 } },         -- 60 ends exactly at `from`
    { 1.9, 2.0, { 48, 62 } },
    { 2.0, 2.1, { 48, 64 } },         -- 62 ends at `from`; the zero-length 64 starts there
    { 1.0, 2.0, { 48, 62 } },         -- the zero-length note at `to` is not in
    { 3.0, 3.5, { 67 } },
    { 3.4999, 3.5, { 67 } },
    { 3.5, 10, {} },                  -- past the end
    { -math.huge, math.huge, { 60, 48, 62, 64, 67 } },
  }
  for _, case in ipairs(cases) do
    local found, tracks = w:sounding(case[1], case[2])
    same(string.format("sounding(%g, %g)", case[1], case[2]), case[3], keysOf(found))
    check("tracks in step", #tracks == #found, #tracks)
  end
  same("NaN bounds find nothing", { {}, {} }, { w:sounding(0 / 0, 1) })
  same("a NaN upper bound finds nothing", { {}, {} }, { w:sounding(0, 0 / 0) })
end

do  -- The index of latest ends counts every note of a block, its last one
  -- included: the long note of track 2 starts with fifteen short ones and sorts
  -- after them, the last of block 1; seventeen later notes follow, the last
  -- alone in block 3.
  local short, late = {}, {}
  for i = 1, 15 do short[i] = note(0, 10, 40 + i) end
  for i = 1, 17 do late[i] = note(48000 + i, 48100 + i, 60 + i) end
  late[18] = note(49000, 96000, 100)
  local w = window(song({ short, { note(0, 40000, 80) }, late }))
  same("a window before the later notes finds the long last note of block 1", { 80 },
       keysOf((w:sounding(20, 21))))
  same("a window after them finds the last note of the last block", { 100 }, keysOf((w:sounding(60, 61))))
end

-- Arguments -----------------------------------------------------------------------

do  -- A wrong argument is named, at the caller's line.
  local fromsong = require("scorlane.fromsong")
  local good = song({ { note(0, 10) } })
  local cases = {
    { timing, { {} }, "bad argument #1 to 'timing' (song table expected: its resolution is nil, not a number)" },
    { timing, { "x" }, "bad argument #1 to 'timing' (song table expected, got string)" },
    { timing, { { resolution = 480, bpm = {} } }, "bad argument #1 to 'timing' (song table expected: its beat is nil, not a table)" },
    { notes, { nil }, "bad argument #1 to 'notes' (song table expected, got nil)" },
    { notes, { { 5 } }, "bad argument #1 to 'notes' (song table expected: its track 1 is number, not a table)" },
    { window, { good, 5 }, "bad argument #2 to 'window' (a timing from scorlane.timing or nil expected, got number)" },
    { window, { 7 }, "bad argument #1 to 'window' (song table expected, got number)" },
    { fromsong, { nil }, "bad argument #1 to 'fromsong' (song table expected, got nil)" },
    { fromsong, { { resolution = 96, bpm = {}, beat = {}, lyric = {}, text = {} } },
      "bad argument #1 to 'fromsong' (song table expected: its marker is nil, not a table)" },
  }
  local t = timing(good)
  local w = window(good, t)
  local function method(object, name)
    return function(...)
      local result = object[name](object, ...)  -- not a tail call: this line is the caller's
      return result
    end
  end
  for _, call in ipairs({ { t, "seconds", { nil }, 1, "nil" }, { t, "ticks", { "1" }, 1, "string" },
                          { t, "bpm", { {} }, 1, "table" }, { t, "barbeat", { nil }, 1, "nil" },
                          { t, "barTick", { true }, 1, "boolean" }, { w, "sounding", { 0 }, 2, "nil" },
                          { w, "sounding", { nil, 1 }, 1, "nil" } }) do
    cases[#cases + 1] = { method(call[1], call[2]), call[3], string.format(
      "bad argument #%d to '%s' (number expected, got %s)", call[4], call[2], call[5]) }
  end
  cases[#cases + 1] = { method(t, "secondsList"), { 5 }, "bad argument #1 to 'secondsList' (table expected, got number)" }
  cases[#cases + 1] = { method(t, "secondsList"), { {}, nil }, "no error" }
  for _, case in ipairs(cases) do
    local ok, message = pcall(function()
      local result = case[1](unpack(case[2], 1, 2))  -- this line is the error's position
      return result
    end)
    if case[3] == "no error" then
      check("no argument error: " .. case[3], ok, message)
    else
      check("argument error: " .. case[3], not ok and
            tostring(message):find("helpers_test.lua:%d+: " .. case[3]:gsub("[%(%)%.%-%+#]", "%%%0") .. "$"),
            message)
    end
  end
end

-- Against a plain reference -----------------------------------------------------

-- Every note sorted by (noteon, track, place) with a comparison.
local function referenceNotes(s)
  local all = {}
  for k = 1, #s do
    for i, n in ipairs(s[k]) do all[#all + 1] = { n, k, i } end
  end
  table.sort(all, function(a, b)
    if a[1].noteon ~= b[1].noteon then return a[1].noteon < b[1].noteon end
    if a[2] ~= b[2] then return a[2] < b[2] end
    return a[3] < b[3]
  end)
  local sorted, tracks = {}, {}
  for i, entry in ipairs(all) do sorted[i], tracks[i] = entry[1], entry[2] end
  return sorted, tracks
end

-- Whether a window's notes and tracks are those of a check of every note in
-- seconds, in time order. A note whose start or end lies within a nanosecond of
-- an edge may go either way: LuaJIT on arm64 fuses a multiply and an add in
-- some compiled traces and not in others, so the same seconds can differ in
-- their last bit from one call site to the next.
local EDGE = 1e-9
local function agreesWithReference(found, foundTracks, t, sorted, tracks, from, to)
  local place = {}
  for i, n in ipairs(sorted) do place[n] = i end
  local inWindow, previous = {}, 0
  for i, n in ipairs(found) do
    local at = place[n]
    if not at or at <= previous or tracks[at] ~= foundTracks[i] then return false end
    inWindow[n], previous = true, at
  end
  for _, n in ipairs(sorted) do
    local start, stop = t:seconds(n.noteon), t:seconds(n.noteoff)
    local sure = math.abs(start - to) > EDGE and math.abs(start - from) > EDGE and math.abs(stop - from) > EDGE
    local sounding = start < to and (stop > from or start >= from)
    if sure and sounding ~= (inWindow[n] or false) then return false end
  end
  return true
end

local function sameList(a, b)
  if #a ~= #b then return false end
  for i = 1, #a do if a[i] ~= b[i] then return false end end
  return true
end

math.randomseed(20261212)
local trackCounts = { 1, 2, 3, 4, 5, 8, 16, 17, 21, 70 }
-- Each count twice: tracks in order (merged four at a time, in one pass or
-- several), and with a track whose ticks wrapped (sorted by comparisons).
for round = 1, 2 * #trackCounts do
  local trackCount, wrapped = trackCounts[math.ceil(round / 2)], round % 2 == 0
  local tracks = {}
  for k = 1, trackCount do
    local list, tick = {}, math.random(0, 3) * 120
    for _ = 1, math.random(0, 60) do
      tick = tick + math.random(0, 2) * 120          -- chords and shared starts
      list[#list + 1] = note(tick, tick + math.random(0, 8) * 60, math.random(0, 127))
    end
    if wrapped and k == math.ceil(trackCount / 2) then  -- a track whose ticks wrapped
      list[#list + 1] = note(math.random(0, 600), math.random(600, 900))
    end
    tracks[k] = list
  end
  local s = song(tracks, { { bpm = 120, time = 0 }, { bpm = 97.5, time = 1000 },
                           { bpm = 200, time = 2500 } })
  local expectedNotes, expectedTracks = referenceNotes(s)
  local gotNotes, gotTracks = notes(s)
  local name = trackCount .. (wrapped and " tracks, one wrapped" or " tracks")
  check(name .. ": notes in order", sameList(expectedNotes, gotNotes) and
        sameList(expectedTracks, gotTracks), #gotNotes .. " notes")
  if core then
    gotNotes, gotTracks = core.sortnotes(s)
    check(name .. ": the native module's notes in order", gotNotes and
          sameList(expectedNotes, gotNotes) and sameList(expectedTracks, gotTracks), gotNotes)
  end

  -- The window shares the timing it is given, or prepares its own.
  local t = timing(s)
  local w = wrapped and window(s) or window(s, t)
  local edges = { -1, 0 }
  for i = 1, #expectedNotes, 3 do
    edges[#edges + 1] = t:seconds(expectedNotes[i].noteon)
    edges[#edges + 1] = t:seconds(expectedNotes[i].noteoff)
  end
  local failures = 0
  for _ = 1, 300 do
    local from = edges[math.random(#edges)]
    local to = math.random(3) == 1 and from or edges[math.random(#edges)] + math.random(0, 1) * 0.25
    local a, b = w:sounding(from, to)
    if not agreesWithReference(a, b, t, expectedNotes, expectedTracks, from, to) then failures = failures + 1 end
  end
  check(name .. ": windows as the reference", failures == 0, failures .. " windows differ")
end

if core then  -- What a song table never holds: no order, for notes to sort another way.
  for _, case in ipairs({
    { "a note without its noteon", { { note(0, 1), { noteoff = 5 } } } },
    { "a noteon that is no number", { { { noteon = "0", noteoff = 1 } } } },
    { "a track that is no table", { { note(0, 1) }, 7 } },
    { "a note that is no table", { { note(0, 1), 4 } } },
    { "no song", 42 },
  }) do
    local count = select("#", core.sortnotes(case[2]))
    check("sortnotes gives nothing for " .. case[1], count == 0, count)
  end
  same("sortnotes of a song without notes", { 0, 0 },
       { #core.sortnotes({ {}, {} }), #select(2, core.sortnotes({ {}, {} })) })
end

F.finish()
