-- scorlane.chart's tables of keys and names, each entry checked: every
-- difficulty's keys of 5-fret, 6-fret and drum parts, tom markers, roll
-- velocities, fills, every track name a chart may hold, pro keys' tracks,
-- harmonies and beat lines.
--   lua5.1 chart_rules_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local check, same = F.check, F.same
local C = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/chart_fixtures.lua")
local columnsHoldTheSame = C.alsoInColumns(F)
local chartOf = C.chartOf

local scorlane = require("scorlane")
local DIFFICULTIES = { "easy", "medium", "hard", "expert" }

-- The lanes each difficulty reads from `keys` (a note at each, 480 ticks apart),
-- as { difficulty = { "key:lanes" ... } }.
local function lanesByKey(keys, name, drums)
  local notes, at = {}, {}
  for i, key in ipairs(keys) do
    notes[i] = { i * 480, key }
    at[i * 480] = key
  end
  local chart = chartOf(notes, nil, { name = name })
  local part = chart.parts[drums and "drums" or (name == "PART GUITAR GHL" and "guitarghl" or "guitar")]
  local found = {}
  for _, d in ipairs(DIFFICULTIES) do
    local list = {}
    for _, note in ipairs(part[d]) do
      list[#list + 1] = at[note.tick] .. ":" .. (drums and note.lane or table.concat(note.lanes, ","))
    end
    found[d] = list
  end
  return found
end

do  -- 5-fret: B to B+4 the frets of each difficulty; B+5 and B+6 are no gems.
  local keys = {}
  for key = 59, 103 do keys[#keys + 1] = key end
  local expected = {}
  for d, base in ipairs({ 60, 72, 84, 96 }) do
    local list = {}
    for lane = 1, 5 do list[lane] = (base + lane - 1) .. ":" .. lane end
    expected[DIFFICULTIES[d]] = list
  end
  same("5-fret keys of every difficulty", expected, lanesByKey(keys, "PART GUITAR"))
end

do  -- 6-fret: B open, B+1 to B+6 the frets; B+7 and B+8 are no gems.
  local keys = {}
  for key = 57, 103 do keys[#keys + 1] = key end
  local expected = {}
  for d, base in ipairs({ 58, 70, 82, 94 }) do
    local list = {}
    for lane = 0, 6 do list[lane + 1] = (base + lane) .. ":" .. lane end
    expected[DIFFICULTIES[d]] = list
  end
  same("6-fret keys of every difficulty", expected, lanesByKey(keys, "PART GUITAR GHL"))
  local chart = chartOf({ { 0, 94 + 1 }, { 100, 94 + 2 }, { 100, 94 + 8, 10 }, { 200, 94 + 3 },
                          { 200, 94 + 7, 10 } }, nil, { name = "PART GUITAR GHL" })
  same("6-fret forcing: B+8 a strum, B+7 a HOPO", { "strum", "strum", "hopo" },
       { chart.parts.guitarghl.expert[1].kind, chart.parts.guitarghl.expert[2].kind,
         chart.parts.guitarghl.expert[3].kind })
  chart = chartOf({ { 0, 94 + 1 }, { 100, 94 + 2 } }, { { 0, C.sysex(3, 1, 1) }, { 200, C.sysex(3, 1, 0) } },
                  { name = "PART GUITAR GHL" })
  same("6-fret parts take no open phrase", "1", table.concat(chart.parts.guitarghl.expert[1].lanes))
end

do  -- Drums: B the kick to B+4 on 4 lanes, B+5 too on 5 lanes; 95 Expert's double kick.
  local keys = { 95 }
  for key = 59, 101 do
    if key ~= 95 then keys[#keys + 1] = key end
  end
  local expected = {}
  for d, base in ipairs({ 60, 72, 84, 96 }) do
    local list = {}
    if d == 4 then list[1] = "95:0" end
    for lane = 0, 5 do list[#list + 1] = (base + lane) .. ":" .. lane end
    expected[DIFFICULTIES[d]] = list
  end
  local found = lanesByKey(keys, "PART DRUMS", true)
  -- The keys are 480 ticks apart in the order given, so 95 comes first.
  same("5-lane drum keys of every difficulty", expected, found)
end

do  -- Tom markers: each covers its own lane only.
  for lane, marker in pairs({ [2] = 110, [3] = 111, [4] = 112 }) do
    local notes = { { 0, 96 + 2 }, { 0, 96 + 3 }, { 0, 96 + 4 }, { 0, marker, 10 } }
    local cymbals = {}
    for _, hit in ipairs(chartOf(notes, nil, { name = "PART DRUMS" }).parts.drums.expert) do
      cymbals[hit.lane] = hit.cymbal
    end
    local expected = { [2] = true, [3] = true, [4] = true }
    expected[lane] = false
    same("tom marker " .. marker, expected, cymbals)
  end
end

do  -- Rolls: the velocity names the difficulties; 126 one lane, 127 two.
  local cases = {  -- velocity, the difficulties it holds for
    { 20, { false, false, false, true } }, { 21, { true, true, true, true } },
    { 30, { true, true, true, true } }, { 31, { false, true, true, true } },
    { 40, { false, true, true, true } }, { 41, { false, false, true, true } },
    { 50, { false, false, true, true } }, { 51, { false, false, false, true } },
  }
  for _, case in ipairs(cases) do
    for _, marker in ipairs({ 126, 127 }) do
      local rolls = chartOf({ { 0, marker, 100, case[1] } }, nil, { name = "PART DRUMS" }).parts.drums.rolls
      local holds = {}
      for d, name in ipairs(DIFFICULTIES) do
        holds[d] = #rolls[name][marker == 126 and "single" or "double"] == 1
        check("a " .. marker .. " roll is not the other kind",
              #rolls[name][marker == 126 and "double" or "single"] == 0, name)
      end
      same(marker .. " roll of velocity " .. case[1], case[2], holds)
    end
  end
  for key = 119, 125 do
    local fills = chartOf({ { 0, key, 100 } }, nil, { name = "PART DRUMS" }).parts.drums.fills
    same("key " .. key .. (key >= 120 and key <= 124 and " is" or " is no") .. " fill",
         (key >= 120 and key <= 124) and 1 or 0, #fills)
  end
end

do  -- Drum kinds from song.ini, which wins over the notes.
  local cases = {  -- ini, notes, kind
    { "five_lane_drums = 1", { { 0, 96 } }, "fivelane" },
    { "five_lane_drums = true", { { 0, 96 } }, "fivelane" },
    { "pro_drums = True", { { 0, 96 } }, "fourlane" },
    { "pro_drums = true", { { 0, 96 } }, "pro" },
    { "five_lane_drums = 0", { { 0, 101 } }, "fourlane" },
    { nil, { { 0, 101 } }, "fivelane" },
    { nil, { { 0, 96 }, { 0, 111 } }, "pro" },
    { nil, { { 0, 96 }, { 0, 112 } }, "pro" },
  }
  for _, case in ipairs(cases) do
    same("drums with " .. tostring(case[1]), case[3],
         chartOf(case[2], nil, { name = "PART DRUMS", ini = case[1] }).parts.drums.kind)
  end
  -- A disco flip of Easy holds for Easy only, to the end when no mix text follows.
  local chart = chartOf({ { 0, 61 }, { 0, 97 }, { 0, 110, 1 } },
                        { { 0, C.text("[mix 0 drums0d]") } }, { name = "PART DRUMS", ini = "pro_drums=1" })
  same("disco flip per difficulty", { 2, 1 },
       { chart.parts.drums.easy[1].lane, chart.parts.drums.expert[1].lane })
end

do  -- Every track name a chart reads, and those it knows hold nothing to play.
  local cases = {
    { "PART GUITAR", "guitar" }, { "T1 GEMS", "guitar" }, { "PART GUITAR COOP", "guitarcoop" },
    { "PART BASS", "bass" }, { "PART RHYTHM", "rhythm" }, { "PART KEYS", "keys" },
    { "PART GUITAR GHL", "guitarghl" }, { "PART BASS GHL", "bassghl" },
    { "PART RHYTHM GHL", "rhythmghl" }, { "PART GUITAR COOP GHL", "guitarcoopghl" },
    { "PART KEYS GHL", "keysghl" }, { "PART DRUMS", "drums" }, { "PART DRUM", "drums" },
    { "PART REAL_DRUMS_PS", "drums" }, { "part guitar", "guitar" },
  }
  for _, case in ipairs(cases) do
    local chart = chartOf({ { 0, 96 + 1 } }, nil, { name = case[1] })
    check("track " .. case[1] .. " is part " .. case[2], chart.parts[case[2]] ~= nil
          and #chart.warnings == 0, chart.warnings[1])
  end
  for _, name in ipairs({ "VENUE", "PART REAL_GUITAR", "PART REAL_GUITAR_22", "PART REAL_BASS",
                          "PART REAL_BASS_22", "PART KEYS_ANIM_RH", "PART KEYS_ANIM_LH", "PART DANCE",
                          "PART KARAOKE", "BEAT", "EVENTS" }) do
    local song = scorlane.builder(480)
    song:track()
    song:track("PART GUITAR"):note(0, 0, 96, 100, 60)
    song:track(name):note(0, 0, 96, 100, 60)
    local chart = assert(scorlane.chartbytes(song:write()))
    same("track " .. name .. " is known and plays nothing", { 0, 1 }, { #chart.warnings, #chart.parts.guitar.expert })
  end
  for difficulty, suffix in pairs({ expert = "X", hard = "H", medium = "M", easy = "E" }) do
    local chart = chartOf({ { 0, 60 } }, nil, { name = "PART REAL_KEYS_" .. suffix })
    same("pro keys track " .. suffix, 1, #chart.parts.prokeys[difficulty].notes)
  end
  local song = scorlane.builder(480)
  song:track()
  song:track("PART BASS"):note(0, 0, 96, 100, 60)
  local part = song:track("Lead")
  part:add(1, { kind = "trackname", text = "PART GUITAR" })  -- a name after tick 0 names nothing
  part:note(0, 0, 96, 100, 60)
  local chart = assert(scorlane.chartbytes(song:write()))
  same("a track name after tick 0 is no name", { "track 3 (Lead): an unknown track, left out" },
       chart.warnings)
end

do  -- Old charts of several unnamed tracks read as one guitar, in time order.
  local song = scorlane.builder(480)
  song:track()
  song:track():note(480, 0, 96, 100, 60)
  song:track():note(0, 0, 97, 100, 60)
  local chart = assert(scorlane.chartbytes(song:write()))
  same("two unnamed tracks", { 0, 480 }, { chart.parts.guitar.expert[1].tick, chart.parts.guitar.expert[2].tick })
  local events = assert(scorlane.eventsbytes(song:write()))
  events.header = nil
  same("events without a header: 480 ticks a quarter note", 480, scorlane.chart(events).resolution)
end

do  -- Harmonies: HARM1's phrases hold for HARM3 too; EVENTS markers and lyrics are texts.
  local song = scorlane.builder(480)
  song:track()
  song:track("PART HARM1"):note(0, 0, 60, 100, 60):lyric(0, "a"):note(0, 0, 105, 100, 480)
  song:track("PART HARM3"):note(0, 0, 62, 100, 60):lyric(0, "b")
  song:track("EVENTS"):marker(0, "[section intro]"):lyric(480, "[crowd_clap]")
  local chart = assert(scorlane.chartbytes(song:write()))
  same("HARM3 with HARM1's phrase", { 1, 0, "b" },
       { #chart.parts.harmonies[3].phrases, chart.parts.harmonies[3].phrases[1].tick,
         chart.parts.harmonies[3].notes[1].syllable })
  same("EVENTS of every text kind", { 2, "intro" }, { #chart.texts, chart.sections[1].name })
end

do  -- Beat lines: the BEAT track's own, and 4/4 before the first meter.
  local song = scorlane.builder(480)
  song:track()
  song:track("BEAT"):note(0, 0, 12, 100, 10):note(240, 0, 13, 100, 10):note(300, 0, 14, 100, 10)
  song:track("PART GUITAR"):note(2000, 0, 96, 100, 60)
  local chart = assert(scorlane.chartbytes(song:write()))
  same("the BEAT track's lines, 12 a measure and 13 a beat", { "0M", "240" },
       (function()
         local list = {}
         for i, line in ipairs(chart.beats) do list[i] = line.tick .. (line.measure and "M" or "") end
         return list
       end)())
  song = scorlane.builder(480)
  song:track():meter(1440, 3, 4)
  song:track("PART GUITAR"):note(2400, 0, 96, 100, 60)
  chart = assert(scorlane.chartbytes(song:write()))
  local lines = {}
  for i, line in ipairs(chart.beats) do lines[i] = line.tick .. (line.measure and "M" or "") end
  same("4/4 until the first meter, which starts a measure",
       { "0M", "480", "960", "1440M", "1920", "2400" }, lines)
end

do  -- Pairing: a note-on of velocity 0 ends a note; each channel pairs its own.
  local song = scorlane.builder(480)
  song:track()
  local part = song:track("PART GUITAR")
  part:add(0, { kind = "noteon", channel = 0, notenum = 96, velocity = 100 })
  part:add(0, { kind = "noteon", channel = 1, notenum = 96, velocity = 100 })
  part:add(240, { kind = "noteon", channel = 0, notenum = 96, velocity = 0 })
  part:add(480, { kind = "noteoff", channel = 1, notenum = 96, velocity = 0 })
  local chart = assert(scorlane.chartbytes(song:write(), nil, { sustainCutoff = 1 }))
  same("a note-on of velocity 0 ends its channel's note; the other channel's lasts",
       { 1, 480, 0 }, { #chart.parts.guitar.expert, chart.parts.guitar.expert[1].sustain, #chart.warnings })
end

do  -- Vocals: pitches 36 to 84; the range mark; a note's end.
  local song = scorlane.builder(480)
  song:track()
  local vocals = song:track("PART VOCALS")
  for i, key in ipairs({ 35, 36, 84, 85 }) do vocals:note(i * 480, 0, key, 100, 240):lyric(i * 480, "a%") end
  local notes = assert(scorlane.chartbytes(song:write())).parts.vocals.notes
  same("sung pitches 36 to 84, a range shift, the end's seconds", { 2, 36, 84, true, "a", 1.25 },
       { #notes, notes[1].pitch, notes[2].pitch, notes[1].rangeShift, notes[1].syllable, notes[1].endSeconds })
end

do  -- System-exclusive phrases: FF holds for every difficulty, 04 for none;
    -- an end pairs with its own difficulty's start.
  local notes = { { 0, 61 }, { 0, 97 }, { 960, 61 }, { 960, 97 } }
  local cases = {  -- what, events, kind of Easy's and Expert's first note, and the second's
    { "FF", { { 0, C.sysex(0xFF, 4, 1) }, { 10, C.sysex(0xFF, 4, 0) } }, { "tap", "tap", "strum", "strum" } },
    { "04", { { 0, C.sysex(4, 4, 1) }, { 10, C.sysex(4, 4, 0) } }, { "strum", "strum", "strum", "strum" } },
    { "Expert's end of Easy's phrase", { { 0, C.sysex(0, 4, 1) }, { 10, C.sysex(3, 4, 0) },
      { 960, C.sysex(0, 4, 0) } }, { "tap", "strum", "tap", "strum" } },
  }
  for _, case in ipairs(cases) do
    local chart = chartOf(notes, case[2])
    local g = chart.parts.guitar
    same("tap phrase " .. case[1], case[3],
         { g.easy[1].kind, g.expert[1].kind, g.easy[2].kind, g.expert[2].kind })
  end
end

columnsHoldTheSame()
F.finish()
