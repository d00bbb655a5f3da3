-- The event lists in columns ({ shape = "columns" }): the same events as the
-- tables, one array per field per track, and written back as the tables are.
--   lua5.1 columns_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR [MIDI files...]
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local hex, track, smf, check, same = F.hex, F.track, F.smf, F.check, F.same

local scorlane = require("scorlane")
local columns = { shape = "columns" }

-- The tables the columns stand for: event i of a track holds every column's
-- value at i. Whatever is not a track is kept as it is. A value at an index
-- past the kind column's is a fault, named in the second result.
local function asTables(events)
  local stray
  local tables = {}
  for key, value in pairs(events) do
    if type(key) ~= "number" then tables[key] = value end
  end
  for number, columnsOfTrack in ipairs(events) do
    local list = {}
    for i = 1, #columnsOfTrack.kind do list[i] = {} end
    for key, column in pairs(columnsOfTrack) do
      for i, value in pairs(column) do
        if list[i] then
          list[i][key] = value
        else
          stray = stray or ("track " .. number .. ", column " .. key .. ", index " .. tostring(i))
        end
      end
    end
    tables[number] = list
  end
  return tables, stray
end

local function sortedKeys(t)
  local keys = {}
  for key in pairs(t) do keys[#keys + 1] = key end
  table.sort(keys)
  return keys
end

-- Both shapes of the same bytes agree, and both write the same bytes back.
local function checkBothShapes(what, bytes)
  local inTables = scorlane.eventsbytes(bytes)
  local inColumns = scorlane.eventsbytes(bytes, columns)
  if not inTables then
    check(what .. ": no events in columns either", inColumns == nil, inColumns)
    return
  end
  local asEvents, stray = asTables(inColumns)
  check(what .. ": every value of the columns is an event's", stray == nil, stray)
  local d = F.difference(inTables, asEvents)
  check(what .. ": the columns hold the tables' events", d == nil, d)
  for _, options in ipairs({ {}, { runningstatus = true } }) do
    local fromTables, tablesError = scorlane.write(inTables, options)
    local okColumns, fromColumns = pcall(scorlane.write, inColumns, options)
    check(what .. ": the columns write what the tables write",
          okColumns and fromColumns == fromTables
          or not okColumns and not fromTables and fromColumns:find(tablesError, 1, true),
          okColumns and #fromColumns or fromColumns)
  end
end

-- Every kind, both system-exclusive forms, a raw meta and an absent sequence number.
local everyKind = smf(1, 96, { track(hex(
  "00 90 3c 40  10 80 3c 11  00 a2 3c 05  00 b3 40 7f  00 c4 05  00 d5 22  00 e6 00 40"
  .. "  00 b0 7c 00  00 7e 01 09"
  .. "  00 ff 00 02 00 07  00 ff 00 00  00 ff 01 03 'a' 00 'b'  00 ff 02 01 'c'  00 ff 03 01 'd'"
  .. "  00 ff 04 01 'e'  00 ff 05 01 'f'  00 ff 06 01 'g'  00 ff 07 01 'h'  00 ff 08 01 'i'"
  .. "  00 ff 09 01 'j'  00 ff 0c 01 'k'  00 ff 20 01 0f  00 ff 21 01 02"
  .. "  00 ff 51 03 07 a1 20  00 ff 54 05 41 02 03 04 05  00 ff 58 04 06 03 18 08"
  .. "  00 ff 59 02 fd 01  00 ff 7f 03 00 00 41  00 ff 60 02 01 02"
  .. "  00 f0 03 7e 01 f7  00 f7 02 43 f7  00 ff 2f 00")), track(hex("00 ff 2f 00")) })

do
  checkBothShapes("every kind", everyKind)
  local events = assert(scorlane.eventsbytes(everyKind, columns))
  local first = events[1]
  same("a column per field the track's events have", {
    "bend", "channel", "clocksperclick", "controller", "data", "delta", "denominator", "extra",
    "frames", "hours", "kind", "minor", "minutes", "notated32nds", "notenum", "number",
    "numerator", "port", "pressure", "program", "rate", "seconds", "sharps", "subframes",
    "tempo", "text", "time", "type", "value", "velocity" }, sortedKeys(first))
  same("time, delta and kind have every event", { 32, 32, 32 },
       { #first.time, #first.delta, #first.kind })
  same("a field another kind lacks is a hole", { 64, 17, nil, 9 },
       { first.velocity[1], first.velocity[2], first.velocity[3], first.extra[9] })
  same("an event with no fields of its own still counts", { "endoftrack", 0 },
       { events[2].kind[1], events[2].delta[1] })
  same("a track has no column for a field none of its events has", { "delta", "kind", "time" },
       sortedKeys(events[2]))
end

do  -- Many events whose columns stand past those the stack holds (program, text):
    -- each goes to its column in the list and leaves the stack as it was.
  local many = hex("00 c0 05  00 ff 01 01 'a'"):rep(3000)
  checkBothShapes("many events of late columns", smf(0, 96, { track(hex(
    "00 90 3c 40  00 a0 3c 05  00 b0 40 7f  00 b0 7c 00  00 7e 01 09") .. many
    .. hex("00 ff 2f 00")) }))
end

do  -- A damaged file: the same events, problems and chunks in both shapes.
  checkBothShapes("a cut-off track",
                  smf(0, 96, { track(hex("00 90 3c 40  00 ff 2f 00")):sub(1, -3) }))
  checkBothShapes("a data byte of 200 (written as 127 by both)",
                  smf(0, 96, { track(hex("00 90 c8 40  00 ff 2f 00")) }))
  checkBothShapes("an empty track", smf(1, 96, { track(""), track(hex("00 ff 2f 00")) }))
  local bytes = smf(1, 96, { track(hex("00 ff 2f 00")), "XFIH" .. F.bigEndian(3, 4) .. "abc" })
  checkBothShapes("an unknown chunk", bytes)
  local events, reason = scorlane.eventsbytes("not a MIDI file", columns)
  check("bytes that are no MIDI file give nil and why", events == nil and reason ==
        "the data is not a Standard MIDI File (it does not start with MThd)", reason)
end

do  -- The files of the tests, and the corpus when it is given.
  local dataDir = (arg[0]:match("^(.*)[/\\]") or ".") .. "/../data/"
  local files = { dataDir .. "../../examples/demo.mid", dataDir .. "sysex.mid",
                  dataDir .. "test-c-major-scale.mid", dataDir .. "chinese-lyrics-gbk-bends.mid" }
  for i = 3, #arg do files[#files + 1] = arg[i] end
  for _, path in ipairs(files) do
    local f = assert(io.open(path, "rb"))
    local bytes = f:read("*a")
    f:close()
    checkBothShapes(path:match("[^/\\]+$"), bytes)
    local fromFile = scorlane.events(path, columns)
    local d = F.difference(scorlane.eventsbytes(bytes, columns), fromFile)
    check(path:match("[^/\\]+$") .. ": a file's columns equal its bytes'", not d, d)
  end
end

do  -- Columns a program made: sparse ones, and the time or the delta alone.
  local bytes = assert(scorlane.write({ header = { resolution = 96 }, {
    time = { 0, 96, 192 },
    kind = { "tempo", "noteon", "noteoff" },
    tempo = { 400000 },
    channel = { nil, 1, 1 },
    notenum = { [2] = 60, [3] = 60 },
    velocity = { [2] = 100 },
  }, { delta = { 5 }, kind = { "endoftrack" } } }))
  local events = assert(scorlane.eventsbytes(bytes))
  same("columns a program made", {
    { kind = "tempo", tempo = 400000, time = 0, delta = 0 },
    { kind = "noteon", channel = 1, notenum = 60, velocity = 100, time = 96, delta = 96 },
    { kind = "noteoff", channel = 1, notenum = 60, velocity = 0, time = 192, delta = 96 },
    { kind = "endoftrack", time = 192, delta = 0 },
  }, events[1])
  same("a track with the delta alone", { time = 5, delta = 5, kind = "endoftrack" }, events[2][1])
  local named = assert(scorlane.write({ { { kind = "noteon", time = 0, channel = 0, notenum = 60,
                                            velocity = 1 } } }))
  check("a track in columns beside one of tables", scorlane.write({
    { kind = { "noteon" }, time = { 0 }, channel = { 0 }, notenum = { 60 }, velocity = { 1 } },
  }) == named, "differs")
end

do  -- Errors: where and what, as for the tables.
  local cases = {  -- what, events, message
    { "a column that is no table", { { kind = { "noteon" }, time = { 0 }, channel = 0 } },
      "track 1: the column channel is number, not a table" },
    { "a value missing from a column", { { kind = { "noteon", "noteon" }, time = { 0, 0 },
      channel = { 0, 0 }, notenum = { 60 }, velocity = { 1, 1 } } },
      "track 1, event 2: notenum is nil" },
    { "a kind no kind has", { { kind = { "noteup" }, time = { 0 } } },
      "track 1, event 1: unknown kind 'noteup'" },
    { "a value out of range", { {}, { kind = { "programchange" }, time = { 0 }, channel = { 0 },
      program = { 300 } } }, "track 2, event 1: program 300 is not" },
  }
  for _, case in ipairs(cases) do
    local ok, message = pcall(scorlane.write, case[2])
    check("write refuses " .. case[1], not ok and message:find(case[3], 1, true), message)
  end
  local bad = {  -- options, message
    { { shape = "rows" }, "bad argument #2 to 'eventsbytes' (shape is 'tables' or 'columns', not 'rows')" },
    { { shape = true }, "bad argument #2 to 'eventsbytes' (shape is 'tables' or 'columns', not boolean)" },
    { { shapes = "columns" }, "bad argument #2 to 'eventsbytes' (unknown option 'shapes'; the option is shape)" },
    { "columns", "bad argument #2 to 'eventsbytes' (table of options expected, got string)" },
  }
  for _, case in ipairs(bad) do
    local ok, message = pcall(scorlane.eventsbytes, everyKind, case[1])
    check("eventsbytes refuses the options " .. F.describe(case[1]),
          not ok and message:find(case[2], 1, true), message)
  end
  local ok, message = pcall(scorlane.events, F.missingFile, { shape = "rows" })
  check("events checks its options before the file", not ok and message:find("#2 to 'events'", 1, true), message)
  check("the shape named tables is the default", F.difference(scorlane.eventsbytes(everyKind),
        scorlane.eventsbytes(everyKind, { shape = "tables" })) == nil, "differs")
end

F.finish()
