-- scorlane.chart: 5-fret parts of rhythm-game charts, each rule on a small song
-- built with the writer, its lanes and kinds worked out by hand.
--   lua5.1 chart_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local check, same = F.check, F.same

local scorlane = require("scorlane")

local E, M, H, X = 60, 72, 84, 96  -- base keys: Easy, Medium, Hard, Expert
local GREEN, RED, YELLOW, BLUE, ORANGE = 0, 1, 2, 3, 4

local C = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/chart_fixtures.lua")
local columnsHoldTheSame, unwrapped = C.alsoInColumns(F)
local chartOf, rows, text, sysex = C.chartOf, C.rows, C.text, C.sysex

-- HOPO and strum ---------------------------------------------------------------

do  -- At 480 ticks per quarter, a single note within 161 ticks of the one before is a HOPO.
  local chart = chartOf({
    { 0, X + GREEN }, { 161, X + RED }, { 323, X + YELLOW }, { 400, X + YELLOW },
    { 480, X + GREEN }, { 480, X + BLUE }, { 560, X + BLUE }, { 640, X + ORANGE },
    { 700, X + GREEN }, { 700, X + RED }, { 760, X + YELLOW },
  })
  same("natural HOPOs", {
    { 0, "1", "strum" },        -- the first note
    { 161, "2", "hopo" },       -- 161 ticks after: within the threshold
    { 323, "3", "strum" },      -- 162 after: past it
    { 400, "3", "strum" },      -- the same fret as the note before
    { 480, "1,4", "strum" },    -- a chord is never a natural HOPO
    { 560, "4", "strum" },      -- a fret of the chord before
    { 640, "5", "hopo" },
    { 700, "1,2", "strum" },
    { 760, "3", "hopo" },       -- not a fret of the chord before
  }, rows(chart))
  chart = chartOf({ { 0, X + GREEN }, { 0, X + BLUE }, { 80, X + BLUE } }, nil,
                  { options = { chordFretStrum = false } })
  same("chordFretStrum = false: a fret of the chord before may be a HOPO",
       { { 0, "1,4", "strum" }, { 80, "4", "hopo" } }, rows(chart))
end

do  -- The threshold: the option, else song.ini, else floor(480 / 3) + 1.
  local notes = { { 0, X + GREEN }, { 100, X + RED }, { 300, X + YELLOW } }
  local cases = {  -- what, ini, options, kinds of the second and third notes
    { "the default, 161", nil, nil, { "hopo", "strum" } },
    { "eighthnote_hopo = 1: 241", "[song]\neighthnote_hopo = 1\n", nil, { "hopo", "hopo" } },
    { "hopo_frequency = 90", "[Song]\r\nhopo_frequency = 90\r\n", nil, { "strum", "strum" } },
    { "the option wins", "[song]\nhopo_frequency = 90\n", { hopoThreshold = 200 }, { "hopo", "hopo" } },
  }
  for _, case in ipairs(cases) do
    local list = rows(chartOf(notes, nil, { ini = case[2], options = case[3] }))
    same("HOPO threshold: " .. case[1], case[4], { list[2][3], list[3][3] })
  end
end

do  -- Forcing markers cover [start, end): 101 forces a HOPO, 102 a strum.
  local chart = chartOf({
    { 0, X + GREEN }, { 480, X + RED }, { 480, X + YELLOW }, { 960, X + RED },
    { 1000, X + YELLOW }, { 1440, X + BLUE },
    { 480, X + 5, 480 },    -- forced HOPO over the chord; the note at its end is not
    { 1000, X + 6, 10 },    -- forced strum over a natural HOPO
  })
  same("forced HOPO and strum", {
    { 0, "1", "strum" }, { 480, "2,3", "hopo" }, { 960, "2", "strum" }, { 1000, "3", "strum" },
    { 1440, "4", "strum" } }, rows(chart))
  local forced = {}
  for i, note in ipairs(chart.parts.guitar.expert) do forced[i] = note.forced or false end
  same("what was forced", { false, "hopo", false, "strum", false }, forced)
end

do  -- Taps: 104 for all difficulties, and the system-exclusive phrases; taps win over forcing.
  local chart = chartOf({
    { 0, X + GREEN }, { 480, X + RED }, { 960, X + YELLOW }, { 1440, X + BLUE },
    { 0, H + GREEN }, { 480, H + RED },
    { 400, 104, 200 },  -- covers 480 on every difficulty
    { 480, X + 6, 10 }, -- a forced strum under the tap
  }, {
    { 960, sysex(3, 4, 1) }, { 1440, sysex(3, 4, 0) },  -- Expert taps, its end tick included
  })
  same("taps", { { 0, "1", "strum" }, { 480, "2", "tap" }, { 960, "3", "tap" },
                 { 1440, "4", "tap" } }, rows(chart))
  same("a tap phrase for all difficulties", { { 0, "1", "strum" }, { 480, "2", "tap" } },
       rows(chart, "hard"))
end

-- Open notes ---------------------------------------------------------------------

do
  local notes = { { 0, X - 1 }, { 100, X + RED }, { 480, X - 1 }, { 480, 104, 10 } }
  local chart = chartOf(notes, { { 0, text("[ENHANCED_OPENS]") } })
  same("open notes where the track says ENHANCED_OPENS (a tap on one is a HOPO)",
       { { 0, "0", "strum" }, { 100, "2", "hopo" }, { 480, "0", "hopo" } }, rows(chart))
  check("an open note says so", chart.parts.guitar.expert[1].open == true and
        chart.parts.guitar.expert[2].open == false, chart.parts.guitar.expert[1].open)
  same("without it, the key below a difficulty is no gem", { { 100, "2", "strum" } },
       rows(chartOf(notes)))
  chart = chartOf({ { 0, X + GREEN }, { 480, X + GREEN }, { 480, X + RED }, { 960, X + GREEN } },
                  { { 0, sysex(0xFF, 1, 1) }, { 960, sysex(0xFF, 1, 0) } })
  same("an open phrase makes its green notes open, up to its end tick",
       { { 0, "0", "strum" }, { 480, "0,2", "strum" }, { 960, "1", "strum" } }, rows(chart))
end

-- Sustains ---------------------------------------------------------------------------

do
  -- The note at 1440 is on another channel: on one channel it would not start
  -- before the one at 960 ends.
  local chart = chartOf({ { 0, X + GREEN, 159 }, { 480, X + RED, 160 }, { 960, X + RED, 960 },
                          { 1440, X + RED, 60, 100, 1 }, { 1440, X + YELLOW, 480 } })
  local list = {}
  for i, note in ipairs(chart.parts.guitar.expert) do list[i] = note.sustain end
  same("sustains below 160 ticks are plain notes; one that runs into the next note of its lane ends there",
       { 0, 160, 480, 480 }, list)
  check("the cut sustain is a warning", #chart.warnings == 1 and
        chart.warnings[1]:find("lane 2 at tick 960 runs into the next note", 1, true), chart.warnings[1])
  chart = chartOf({ { 0, X + GREEN, 200 } }, nil, { ini = "[song]\nsustain_cutoff_threshold = 300\n" })
  same("song.ini's sustain cutoff", 0, chart.parts.guitar.expert[1].sustain)
  chart = chartOf({ { 0, X + GREEN, 960 } }, nil, { tempos = { { 0, 120 }, { 480, 60 } } })
  local note = chart.parts.guitar.expert[1]
  same("seconds from the exact tempo map", { 0, 1.5 }, { note.seconds, note.sustainSeconds })
end

-- Star power and solos -------------------------------------------------------------------

do
  local notes = { { 0, X + GREEN }, { 480, X + RED }, { 960, X + YELLOW },
                  { 0, 116, 480 }, { 480, 103, 960 } }
  local function flags(chart)
    local list = {}
    for i, note in ipairs(chart.parts.guitar.expert) do
      list[i] = (note.starpower and "S" or "-") .. (note.solo and "o" or "-")
    end
    return list
  end
  same("116 star power, 103 solo", { "S-", "-o", "-o" }, flags(chartOf(notes)))
  same("103 is star power where the track has no 116", { "S-", "S-", "-" .. "-" },
       flags(chartOf({ { 0, X + GREEN }, { 480, X + RED }, { 960, X + YELLOW }, { 0, 103, 960 } })))
  same("song.ini's multiplier_note = 103", { "--", "S-", "S-" },
       flags(chartOf(notes, nil, { ini = "multiplier_note=103" })))
  same("the option starPowerNote = 116: 103 stays a solo", { "-o", "-o", "--" },
       flags(chartOf({ { 0, X + GREEN }, { 480, X + RED }, { 960, X + YELLOW }, { 0, 103, 960 } },
                     nil, { options = { starPowerNote = 116 } })))
  local chart = chartOf(notes, nil, { tempos = { { 0, 120 } } })
  same("phrases with their seconds", { { tick = 0, length = 480, seconds = 0, endSeconds = 0.5 } },
       chart.parts.guitar.starpower)
end

-- Pairing, difficulties, parts ----------------------------------------------------------------

do
  local song = scorlane.builder(480)
  song:track()
  local part = song:track("PART BASS")
  part:add(0, { kind = "noteon", channel = 0, notenum = E + GREEN, velocity = 90 })
  part:add(10, { kind = "noteon", channel = 0, notenum = E + GREEN, velocity = 90 })  -- ignored
  part:add(60, { kind = "noteoff", channel = 0, notenum = E + GREEN, velocity = 0 })
  part:add(90, { kind = "noteoff", channel = 0, notenum = M + RED, velocity = 0 })  -- no start
  part:add(480, { kind = "noteon", channel = 3, notenum = M + RED, velocity = 77 })  -- no end
  part:add(500, { kind = "noteon", channel = 0, notenum = H + BLUE, velocity = 64 })
  part:add(560, { kind = "noteoff", channel = 0, notenum = H + BLUE, velocity = 0 })
  local chart = assert(scorlane.chartbytes(song:write()))
  same("difficulties by key", { { { 0, "1", "strum" } }, {}, {}, { { 500, "4", "strum" } } },
       { rows(chart, "easy", "bass"), rows(chart, "medium", "bass"), rows(chart, "expert", "bass"),
         rows(chart, "hard", "bass") })
  same("unpaired events are warnings", {
    "track 2 (PART BASS): note 60 at tick 10 starts again before it ends: ignored",
    "track 2 (PART BASS): note 73 ends at tick 90 without a start",
    "track 2 (PART BASS): note 73 at tick 480 has no end: left out" }, chart.warnings)
  same("the raw velocity and channel", { 64, 0 },
       { chart.parts.bass.hard[1].velocity, chart.parts.bass.hard[1].channel })
end

do  -- Track names: every name at tick 0; unknown tracks warn; old charts read as guitar.
  local song = scorlane.builder(480)
  song:track()
  local part = song:track("[ENHANCED_OPENS]")
  part:add(0, { kind = "trackname", text = "PART RHYTHM" })
  part:note(0, 0, X + ORANGE, 100, 60)
  song:track("MY OWN TRACK"):note(0, 0, X, 100, 60)
  local chart = assert(scorlane.chartbytes(song:write()))
  same("a part named after a text", { { 0, "5", "strum" } }, rows(chart, "expert", "rhythm"))
  same("an unknown track", { "track 3 (MY OWN TRACK): an unknown track, left out" }, chart.warnings)

  for _, case in ipairs({ { "an unnamed track", nil }, { "a track named notes", "notes" } }) do
    song = scorlane.builder(480)
    song:track()
    song:track(case[2]):note(0, 0, X + BLUE, 100, 60):note(120, 0, X + RED, 100, 60)
    same("an old Frets-on-Fire chart, " .. case[1], { { 0, "4", "strum" }, { 120, "2", "hopo" } },
         rows(assert(scorlane.chartbytes(song:write()))))
  end
  song = scorlane.builder(480)
  song:track():tempo(0, 120):note(0, 0, X + YELLOW, 100, 60)
  same("a format 0 chart", { { 0, "3", "strum" } }, rows(assert(scorlane.chartbytes(song:write()))))
end

do  -- EVENTS: its texts and sections.
  local song = scorlane.builder(480)
  song:track()
  song:track("EVENTS"):text(0, "[music_start]"):text(480, "[section verse_1]")
      :text(960, "[prc_chorus]"):text(1440, "section Bridge")
  local chart = assert(scorlane.chartbytes(song:write()))
  local sections = {}
  for i, s in ipairs(chart.sections) do sections[i] = { s.tick, s.name } end
  same("sections", { { 480, "verse_1" }, { 960, "chorus" }, { 1440, "Bridge" } }, sections)
  same("texts", { 4, "[music_start]", 0.5 }, { #chart.texts, chart.texts[1].text, chart.texts[2].seconds })
end

do  -- A system-exclusive phrase without its end, and chord snapping.
  local chart = chartOf({ { 0, X + GREEN } }, { { 0, sysex(3, 4, 1) } })
  same("a phrase with no end", { "track 2 (PART GUITAR): a tap phrase at tick 0 has no end" },
       chart.warnings)
  local notes = { { 0, X + GREEN }, { 5, X + RED }, { 200, X + YELLOW } }
  same("no chord snapping by default", 3, #chartOf(notes).parts.guitar.expert)
  same("not even of a tick", 2, #chartOf({ { 0, X + GREEN }, { 1, X + RED } }).parts.guitar.expert)
  same("chordSnap = 10", { { 0, "1,2", "strum" }, { 200, "3", "strum" } },
       rows(chartOf(notes, nil, { options = { chordSnap = 10 } })))
end

-- Columns ------------------------------------------------------------------------------------------

do  -- {shape = "columns"}: per list one table of columns, booleans true or a hole, lanes shared.
  local song = scorlane.builder(480)
  song:track("Tempo"):tempo(0, 120)
  song:track("PART GUITAR"):note(0, 0, X + GREEN, 100, 60):note(0, 0, X + RED, 100, 60)
      :note(0, 0, 116, 100, 240):note(480, 0, X + YELLOW, 100, 60)
      :note(960, 0, X + GREEN, 100, 60):note(960, 0, X + RED, 100, 60)
  local chart = assert(scorlane.chartbytes(song:write(), nil, { shape = "columns" }))
  local expert = chart.parts.guitar.expert
  same("a column per field, a value per chord", { 0, 480, 960 }, expert.tick)
  same("seconds", { 0, 0.5, 1 }, expert.seconds)
  same("booleans are true, or a hole where false", { true }, expert.starpower)
  check("chords of the same lanes share one list", expert.lanes[1] == expert.lanes[3]
        and table.concat(expert.lanes[1], ",") == "1,2", expert.lanes[1])
  same("a list without records has every column, empty",
       { tick = {}, length = {}, seconds = {}, endSeconds = {} }, chart.parts.guitar.solos)
  same("the chart-wide lists too", { tick = {}, seconds = {}, name = {} }, chart.sections)
  same("the options say the shape", "columns", chart.options.shape)
end

do  -- A chart read after another holds nothing of the one before (the reader keeps its memory).
  local withDrums = scorlane.builder(480)
  withDrums:track("PART DRUMS"):note(0, 0, 96, 100, 60)
  withDrums:track("PART GUITAR"):note(0, 0, X + GREEN, 100, 60):note(240, 0, X + RED, 100, 60)
  local guitarOnly = scorlane.builder(480)
  guitarOnly:track("PART GUITAR"):note(0, 0, X + BLUE, 100, 60)
  local first = assert(scorlane.chartbytes(withDrums:write()))
  local second = assert(scorlane.chartbytes(guitarOnly:write()))
  check("no drums in a chart without them", second.parts.drums == nil, second.parts.drums)
  same("its own notes only", { { 0, "4", "strum" } }, rows(second))
  same("the first read again is as it was", first, assert(scorlane.chartbytes(withDrums:write())))
end

-- song.ini, paths and arguments -------------------------------------------------------------------

do
  local chart = chartOf({}, nil, { ini = "\239\187\191[song]\r\nName = Song Title \r\n; a comment\r\n"
                                        .. "artist=Someone\r\n[other]\r\nname = not this\r\n" })
  same("song.ini's [song] keys in lower case", { name = "Song Title", artist = "Someone" },
       chart.settings)
  same("a byte-order mark before another section", {},
       chartOf({}, nil, { ini = "\239\187\191[other]\nname = x\n" }).settings)
  local options = chartOf({}).options
  same("the thresholds a resolution of 480 gives", { 161, 160 }, { options.hopoThreshold, options.sustainCutoff })
  options = chartOf({}, nil, { ini = "sustain_cutoff_threshold = 7", options = { hopoThreshold = 100 } }).options
  same("and those given", { 100, 7 }, { options.hopoThreshold, options.sustainCutoff })

  local path = F.writeFile((function()
    local song = scorlane.builder(480)
    song:track()
    song:track("PART GUITAR"):note(0, 0, X, 100, 60)
    return song:write()
  end)())
  -- A song.ini in the temporary folder beside the file, put back as it was.
  local ini = path:match("^(.*[/\\])") .. "song.ini"
  local before = io.open(ini, "rb")
  local previous = before and before:read("*a")
  if before then before:close() end
  local f = assert(io.open(ini, "wb"))
  f:write("[song]\nname = Beside\n")
  f:close()
  local ok, besideChart = pcall(scorlane.chart, path)
  if previous then
    f = assert(io.open(ini, "wb"))
    f:write(previous)
    f:close()
  else
    os.remove(ini)
  end
  same("chart(path) reads the song.ini beside it", "Beside", ok and besideChart.settings.name)
  same("chart(path, ini) reads the ini given instead", "Given",
       scorlane.chart(path, "name = Given").settings.name)
  same("chart(events) of scorlane.events", 1, #scorlane.chart(scorlane.events(path)).parts.guitar.expert)
  local none, reason = scorlane.chart(F.missingFile)
  check("no chart of a missing file, and why", none == nil and reason:find("No such file", 1, true), reason)

  local cases = {
    { function() unwrapped.chart(42) end, "bad argument #1 to 'chart' (events or a path expected, got number)" },
    { function() unwrapped.chartbytes({}) end, "bad argument #1 to 'chartbytes' (string expected, got table)" },
    { function() unwrapped.chart({}, 5) end, "bad argument #2 to 'chart' (the text of a song.ini or nil expected, got number)" },
    { function() unwrapped.chart({}, nil, 5) end, "bad argument #3 to 'chart' (a table of options or nil expected, got number)" },
    { function() unwrapped.chart({}, nil, { hopothreshold = 1 }) end, "bad argument #3 to 'chart' (unknown option 'hopothreshold')" },
    { function() unwrapped.chart({}, nil, { chordSnap = "x" }) end, "bad argument #3 to 'chart' (option chordSnap is string, not a number)" },
    { function() unwrapped.chart({}, nil, { shape = "rows" }) end, "bad argument #3 to 'chart' (option shape is 'tables' or 'columns', not 'rows')" },
    { function() unwrapped.chart({}, nil, { shape = 1 }) end, "bad argument #3 to 'chart' (option shape is number, not a string)" },
  }
  for _, case in ipairs(cases) do
    local ok, message = pcall(case[1])
    check("argument error: " .. case[2], not ok and message:find("chart_test.lua:%d+: ")
          and message:find(case[2], 1, true), message)
  end
end

-- Unpacking the records Lua unpacks itself (under LuaJIT): running out of
-- memory there is a chart not read, as in the native module; any other error
-- is no such thing and goes on to the caller. Stubbed, so it runs on every Lua.
do
  local packs = require("scorlane.chart.packs")
  if jit and jit.status() then
    check("under LuaJIT with its compiler on, Lua unpacks the records", packs.usable())
  end
  local usable, unpack = packs.usable, packs.unpack
  local song = scorlane.builder(480)
  song:track("PART GUITAR"):note(0, 0, 96, 100, 60)
  local bytes = song:write()
  packs.usable = function() return true end
  packs.unpack = function() error("not enough memory", 0) end
  local chart, reason = unwrapped.chartbytes(bytes)
  check("out of memory unpacking: nil and the reason", chart == nil and reason == "not enough memory", reason)
  packs.unpack = function() error("a fault of its own", 0) end
  local ok, message = pcall(unwrapped.chartbytes, bytes)
  check("another error unpacking goes on", not ok and message == "a fault of its own", message)
  packs.usable, packs.unpack = usable, unpack
end

columnsHoldTheSame()
F.finish()
