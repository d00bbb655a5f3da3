-- scorlane.builder: its argument checks at the caller's line, where tempo and
-- meter go, the order of events at one tick, and write errors named by call.
--   lua5.1 builder_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
package.path = luaDir .. "/?.lua;" .. package.path
require("scorlane.cpath").addFolders(nativeDir)

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local check, same = F.check, F.same

local scorlane = require("scorlane")

-- The message of calling `f`, which must raise at this file's line.
local function raised(f)
  local ok, message = pcall(f)
  if ok then return "no error" end
  return tostring(message)
end

local function loadBuilt(song)
  return assert(scorlane.loadbytes(assert(song:write())))
end

do  -- Bad arguments raise at the caller's line, in the units the caller gave.
  local song = scorlane.builder()
  local lead = song:track("Lead")
  local cases = {
    { function() lead:note(0, 0, 60, 100) end, "bad argument #5 to 'note' (duration in ticks expected, got nil)" },
    { function() lead:note(-1, 0, 60, 100, 10) end, "bad argument #1 to 'note' (time in ticks 0-4294967295 expected, got -1)" },
    { function() lead:note(0.5, 0, 60, 100, 10) end, "bad argument #1 to 'note' (whole time in ticks expected, got 0.5)" },
    { function() lead:note(0, 16, 60, 100, 10) end, "bad argument #2 to 'note' (channel 0-15 expected, got 16)" },
    { function() lead:note(0, 0, 128, 100, 10) end, "bad argument #3 to 'note' (notenum 0-127 expected, got 128)" },
    { function() lead:note(0, 0, 60, 0, 10) end, "bad argument #4 to 'note' (velocity 1-127 expected, got 0)" },
    { function() lead:tempo(0, 0) end, "bad argument #2 to 'tempo' (bpm 3.5763-60000000 expected, got 0)" },
    { function() lead:tempo(0, "fast") end, "bad argument #2 to 'tempo' (bpm expected, got string)" },
    { function() lead:tempo(0, 0 / 0) end, "bad argument #2 to 'tempo' (bpm 3.5763-60000000 expected, got" },
    { function() lead:meter(0, 3, 6) end, "bad argument #3 to 'meter' (denominator a power of two expected, got 6)" },
    { function() lead:meter(0, 0, 4) end, "bad argument #2 to 'meter' (numerator 1-255 expected, got 0)" },
    { function() lead:program(0, 0, 128) end, "bad argument #3 to 'program' (program 0-127 expected, got 128)" },
    { function() lead:control(0, 0, 7) end, "bad argument #4 to 'control' (value expected, got nil)" },
    { function() lead:lyric(0, 5) end, "bad argument #2 to 'lyric' (string expected, got number)" },
    { function() lead:marker(0) end, "bad argument #2 to 'marker' (string expected, got nil)" },
    { function() lead:add(0, "noteon") end, "bad argument #2 to 'add' (event table expected, got string)" },
    { function() song:track(5) end, "bad argument #1 to 'track' (track name or nil expected, got number)" },
    { function() scorlane.builder("x") end, "bad argument #1 to 'builder' (resolution expected, got string)" },
    { function() scorlane.builder(40000) end, "bad argument #1 to 'builder' (resolution 1-32767 expected, got 40000)" },
  }
  -- Every method checks its time, and every channel its range and wholeness.
  for _, method in ipairs({ "note", "program", "control", "tempo", "meter", "lyric", "marker", "text", "add" }) do
    cases[#cases + 1] = { function() lead[method](lead, -5) end,
                          "bad argument #1 to '" .. method .. "' (time in ticks 0-4294967295 expected, got -5)" }
  end
  for _, method in ipairs({ "note", "program", "control" }) do
    cases[#cases + 1] = { function() lead[method](lead, 0, 1.5) end,
                          "bad argument #2 to '" .. method .. "' (whole channel expected, got 1.5)" }
  end
  for _, case in ipairs({
    { function() lead:note(0, 0, 60, 100, 0.5) end, "bad argument #5 to 'note' (whole duration in ticks expected, got 0.5)" },
    { function() lead:note(4294967295, 0, 60, 100, 1) end, "bad argument #5 to 'note' (duration in ticks 0-0 expected, got 1)" },
    { function() lead:note(0, 0, 60.5, 100, 1) end, "bad argument #3 to 'note' (whole notenum expected, got 60.5)" },
    { function() lead:control(0, 0, 128, 1) end, "bad argument #3 to 'control' (controller 0-127 expected, got 128)" },
    { function() lead:control(0, 0, -1, 1) end, "bad argument #3 to 'control' (controller 0-127 expected, got -1)" },
    { function() lead:control(0, 0, 7, 128) end, "bad argument #4 to 'control' (value 0-127 expected, got 128)" },
    { function() lead:control(0, 0, 7, -1) end, "bad argument #4 to 'control' (value 0-127 expected, got -1)" },
    { function() lead:program(0, 0, -1) end, "bad argument #3 to 'program' (program 0-127 expected, got -1)" },
    { function() lead:meter(0, 3, 0) end, "bad argument #3 to 'meter' (denominator 1-2147483648 expected, got 0)" },
    { function() lead:meter(0, 3, 2 ^ 32) end, "bad argument #3 to 'meter' (denominator 1-2147483648 expected, got 4294967296)" },
    { function() lead:meter(0, 3, 4.5) end, "bad argument #3 to 'meter' (whole denominator expected, got 4.5)" },
    { function() lead:meter(0, 256, 4) end, "bad argument #2 to 'meter' (numerator 1-255 expected, got 256)" },
    { function() scorlane.builder(96.5) end, "bad argument #1 to 'builder' (whole resolution expected, got 96.5)" },
    { function() scorlane.builder(0) end, "bad argument #1 to 'builder' (resolution 1-32767 expected, got 0)" },
  }) do
    cases[#cases + 1] = case
  end
  for _, case in ipairs(cases) do
    local message = raised(case[1])
    check("raised at the caller's line: " .. case[2],
          message:find("builder_test.lua:%d+: " .. case[2]:gsub("[%(%)%.%-%+#]", "%%%0")), message)
  end
  same("a refused call adds nothing", { { time = 0, kind = "trackname", text = "Lead" } }, song:events()[1])
  -- The edges of every range are accepted.
  local edges = scorlane.builder(32767)
  edges:track():note(4294967294, 15, 127, 127, 1):note(0, 0, 0, 1, 0):program(0, 15, 127)
      :control(0, 15, 127, 127):tempo(0, 3.5763):tempo(0, 60000000):meter(0, 255, 2 ^ 31):meter(0, 1, 1)
  same("the edges of the ranges", { 10, 16777116, 1, 255, 2147483648 }, (function()
    local events = edges:events()[1]
    return { #events, events[5].tempo, events[6].tempo, events[7].numerator, events[7].denominator }
  end)())
  check("a resolution of 1", pcall(scorlane.builder, 1))
end

do  -- Each method makes the event of its kind, and tempo and meter go to the first
    -- track whichever track they are called on.
  local song = scorlane.builder(96)
  local conductor = song:track("Conductor")
  local lead = song:track("Lead")
  lead:tempo(0, 90):meter(96, 6, 8):marker(0, "Intro"):text(0, "words"):lyric(0, "La")
      :program(0, 1, 5):control(0, 1, 7, 100)
  same("the first track holds the maps", {
    { time = 0, kind = "trackname", text = "Conductor" }, { time = 0, kind = "tempo", tempo = 666666 },
    { time = 96, kind = "timesignature", numerator = 6, denominator = 8 } }, song:events()[1])
  same("the track called holds the rest", {
    { time = 0, kind = "trackname", text = "Lead" }, { time = 0, kind = "marker", text = "Intro" },
    { time = 0, kind = "text", text = "words" }, { time = 0, kind = "lyric", text = "La" },
    { time = 0, kind = "programchange", channel = 1, program = 5 },
    { time = 0, kind = "controlchange", channel = 1, controller = 7, value = 100 } }, song:events()[2])
  local loaded = loadBuilt(song)
  same("the maps read back as given: 90 bpm, not 89.999", { 90, 6, 8, "Intro", 1 },
       { loaded.bpm[1].bpm, loaded.beat[1].beat, loaded.beat[1].denom, loaded.marker[1].text,
         loaded.marker[1].track })
  same("conductor:tempo works the same", { kind = "tempo", tempo = 400000, time = 0 },
       (function()
         local other = scorlane.builder()
         other:track():tempo(0, 150)
         return other:events()[1][1]
       end)())
  same("a bpm of more than three decimals: the nearest microseconds", 599999,
       (function()
         local other = scorlane.builder()
         other:track():tempo(0, 100.0001)
         return other:events()[1][1].tempo
       end)())
end

do  -- At one tick: the end of a note that started earlier comes first, then the
    -- events in the order they were added, also when the later note was added first.
  local song = scorlane.builder(96)
  local lead = song:track("Lead")
  lead:note(96, 0, 60, 90, 96):lyric(0, "a"):lyric(0, "b"):note(0, 0, 60, 80, 96):lyric(0, "c")
  lead:note(192, 0, 62, 70, 0)  -- a note of no length: its on, then its off
  lead:lyric(300, "d")          -- the track goes on: a note left on would last to here
  local loaded = loadBuilt(song)
  same("two notes of one key back to back", { { 0, 96, 80 }, { 96, 192, 90 }, { 192, 192, 70 } },
       { { loaded[1][1].noteon, loaded[1][1].noteoff, loaded[1][1].velocity },
         { loaded[1][2].noteon, loaded[1][2].noteoff, loaded[1][2].velocity },
         { loaded[1][3].noteon, loaded[1][3].noteoff, loaded[1][3].velocity } })
  same("lyrics of one tick in the order added", { "a", "b", "c", "d" },
       { loaded.lyric[1].text, loaded.lyric[2].text, loaded.lyric[3].text, loaded.lyric[4].text })
end

do  -- write and save: the bytes and the file, and the writer's errors named by the
    -- builder's track and call, at the line that called write.
  local song = scorlane.builder()
  local bass = song:track("Bass")
  bass:note(0, 1, 40, 100, 480)
  local bytes = song:write()
  check("write gives the bytes of a file", type(bytes) == "string" and bytes:sub(1, 4) == "MThd", bytes)
  same("write with options", bytes, song:write({ runningstatus = true }) and bytes)
  local path = F.writeFile("")
  same("save writes what write gives", { true, bytes },
       { song:save(path), (function()
           local f = assert(io.open(path, "rb"))
           local data = f:read("*a")
           f:close()
           return data
         end)() })
  bass:add(960, { kind = "noteonn" })
  local message = raised(function()
    local written = song:write()  -- this line is the error's position
    return written
  end)
  check("a write error names the track and the call",
        message:find("builder_test.lua:%d+: track 1 %(Bass%), call 2, add at tick 960: unknown kind 'noteonn'$"),
        message)
  message = raised(function()
    local saved = song:save(path)
    return saved
  end)
  check("a save error too", message:find("builder_test.lua:%d+: track 1 %(Bass%), call 2, add at tick 960: "),
        message)
end

do  -- The tempo arithmetic (scorlane/tempo.lua) against the native reader's, at
    -- the ends of its range and where its cap and its cut show.
  local tempo = require("scorlane.tempo")
  local function bpmRead(microseconds)
    local bytes = assert(scorlane.write({ { { kind = "tempo", time = 0, tempo = microseconds } } }))
    return assert(scorlane.loadbytes(bytes)).bpm[1].bpm
  end
  for _, microseconds in ipairs({ 1, 2, 27, 28, 29, 3333, 499999, 500000, 500001, 666667,
                                  7000000, 16777214, 16777215 }) do
    local bpm = tempo.bpmOf(microseconds)
    check("bpmOf(" .. microseconds .. ") is the reader's", bpm == bpmRead(microseconds),
          bpm .. " against " .. bpmRead(microseconds))
    local back = tempo.tempoFor(bpm)
    check("tempoFor(bpmOf(" .. microseconds .. ")) reads as the same bpm",
          back and tempo.bpmOf(back) == bpm, back)
    check("nearestTempo(bpmOf(" .. microseconds .. ")) reads as the same bpm",
          tempo.bpmOf(tempo.nearestTempo(bpm)) == bpm, tempo.nearestTempo(bpm))
  end
  same("the fastest bpm, and one slower than any tempo reads as (clamped)", { 1, tempo.MAX_TEMPO, 1 },
       { tempo.nearestTempo(60000000), tempo.nearestTempo(3.5762), tempo.tempoFor(2147483.647) })
  same("a bpm no tempo reads as: none, and the nearest whole microseconds",
       { nil, 599999, 16777215 },
       { tempo.tempoFor(100.0001), tempo.nearestTempo(100.0001), tempo.nearestTempo(3.57) })
end

F.finish()
