-- scorlane.write, save, fromsong and the builder: round trips, bad input, saves.
--   lua5.1 writer_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR [MIDI files to round-trip...]
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local hex, track, smf, check, same = F.hex, F.track, F.smf, F.check, F.same

local scorlane = require("scorlane")

local function readAll(path)
  local f = assert(io.open(path, "rb"))
  local data = f:read("*a")
  f:close()
  return data
end

-- Events as written and read back, without the problems list (a written file has none).
local function reread(events, options)
  return assert(scorlane.eventsbytes(scorlane.write(events, options)), "written bytes give no events")
end

-- Round trips -----------------------------------------------------------------------

local dataDir = (arg[0]:match("^(.*)[/\\]") or ".") .. "/../data/"
local files = { dataDir .. "../../examples/demo.mid", dataDir .. "chinese-lyrics-gbk-bends.mid",
                dataDir .. "chinese-lyrics-utf8.mid", dataDir .. "sysex.mid",
                dataDir .. "test-c-major-scale.mid" }
for i = 3, #arg do files[#files + 1] = arg[i] end

local sameBytes, sameBytesEitherWay, complete, songs = 0, 0, 0, 0
for _, path in ipairs(files) do
  local name = path:match("[^/\\]+$")
  local bytes = readAll(path)
  local events = scorlane.eventsbytes(bytes)
  if events and #events.problems == 0 then
    complete = complete + 1
    local plain, running = scorlane.write(events), scorlane.write(events, { runningstatus = true })
    local d = F.difference(events, scorlane.eventsbytes(plain))
    check("events(write(e)) equals e: " .. name, d == nil, d)
    d = F.difference(events, scorlane.eventsbytes(running))
    check("with running status too: " .. name, d == nil, d)
    check("running status takes no more bytes: " .. name, #running <= #plain, #running .. " > " .. #plain)
    if plain == bytes then sameBytes = sameBytes + 1 end
    if plain == bytes or running == bytes then sameBytesEitherWay = sameBytesEitherWay + 1 end
  end
  local song = scorlane.loadbytes(bytes)
  if song then
    songs = songs + 1
    local ok, back = pcall(function() return scorlane.loadbytes(scorlane.write(scorlane.fromsong(song))) end)
    local d
    if ok then d = F.difference(song, back) else d = tostring(back) end
    check("load(write(fromsong(song))) equals song: " .. name, d == nil, d)
  end
end
print(string.format("round trips: %d complete files of %d; byte for byte %d (plain), %d (plain or "
                    .. "running status); %d songs", complete, #files, sameBytes, sameBytesEitherWay, songs))

do  -- Random songs: every bend value, bend ranges, tempos, meters, texts and notes
  -- at shared ticks, read into a table and written back from it.
  math.randomseed(7)
  for round = 1, 40 do
    local events = { header = { format = 1, resolution = 96 } }
    for t = 1, math.random(1, 4) do
      local list, time = {}, 0
      for _ = 1, math.random(0, 80) do
        time = time + (math.random() < 0.4 and 0 or math.random(0, 200))
        local r, event = math.random(), nil
        if r < 0.4 then
          event = { kind = "noteon", channel = math.random(0, 15), notenum = math.random(40, 50),
                    velocity = math.random(0, 127) }
        elseif r < 0.6 then
          event = { kind = "noteoff", channel = math.random(0, 15), notenum = math.random(40, 50) }
        elseif r < 0.75 then
          event = { kind = "pitchbend", channel = 0, value = math.random(0, 16383) }
        elseif r < 0.8 then
          event = { kind = "controlchange", channel = 0, controller = ({ 6, 38, 100, 101 })[math.random(4)],
                    value = math.random(0, 24) }
        elseif r < 0.85 then
          event = { kind = "tempo", tempo = math.random(1, 16777215) }
        elseif r < 0.9 then
          event = { kind = "timesignature", numerator = math.random(1, 12), denominator = 2 ^ math.random(0, 5) }
        else
          event = { kind = ({ "lyric", "marker", "text" })[math.random(3)], text = "t" .. math.random(99) }
        end
        event.time = time
        list[#list + 1] = event
      end
      events[t] = list
    end
    local song = assert(scorlane.loadbytes(scorlane.write(events)))
    local back = scorlane.loadbytes(scorlane.write(scorlane.fromsong(song)))
    local d = F.difference(song, back)
    if d then
      check("random song " .. round .. " comes back from its table", false, d)
      break
    end
  end
  check("random songs come back from their tables", true)
end

-- What the writer decides ------------------------------------------------------------

do  -- Deltas come from the ticks: time wins over delta; delta counts where time is absent.
  local back = reread({ { { time = 10, delta = 99, kind = "tempo", tempo = 500000 },
                          { delta = 5, kind = "endoftrack" } } })
  same("time wins, delta counts without one", { { 10, 10 }, { 15, 5 } },
       { { back[1][1].time, back[1][1].delta }, { back[1][2].time, back[1][2].delta } })
  -- Ticks that wrapped at 2^32, as a reader gives them, are taken where the delta says so.
  local long = {}
  for k = 1, 16 do long[k] = { time = k * 0x0FFFFFFF, kind = "port", port = 1 } end
  long[17] = { time = 50, delta = 66, kind = "endoftrack" }
  back = reread({ long })
  same("ticks that wrapped", { 4294967280, 50, 66 }, { back[1][16].time, back[1][17].time, back[1][17].delta })
  local ok, message = pcall(scorlane.write, { { long[1], { time = 50, kind = "endoftrack" } } })
  check("a tick before the last without the delta of a wrap raises", not ok and
        tostring(message):find("time 50 is before the previous event's 268435455", 1, true), message)
end

do  -- A track without an end gets one at its last tick; one with an end keeps it.
  local back = reread({ { { time = 7, kind = "noteon", channel = 0, notenum = 60, velocity = 9 } },
                        { { time = 0, kind = "endoftrack" }, { time = 3, kind = "lyric", text = "a" } } })
  same("an end of track is added only where there is none",
       { "noteon", "endoftrack", 7, "endoftrack", "lyric" },
       { back[1][1].kind, back[1][2].kind, back[1][2].time, back[2][1].kind, back[2][2].kind })
  same("defaults: format 1 for two tracks, 480 ticks per quarter",
       { format = 1, trackcount = 2, division = 480, resolution = 480 }, back.header)
end

do  -- Running status is left out after a channel message of the same status only.
  local events = { { { time = 0, kind = "noteon", channel = 0, notenum = 60, velocity = 1 },
                     { time = 0, kind = "noteon", channel = 0, notenum = 61, velocity = 1 },
                     { time = 0, kind = "lyric", text = "x" },
                     { time = 0, kind = "noteon", channel = 0, notenum = 62, velocity = 1 },
                     { time = 0, kind = "endoftrack" } } }
  same("running status bytes", hex("00 90 3c 01  00 3d 01  00 ff 05 01 'x'  00 90 3e 01  00 ff 2f 00"),
       scorlane.write(events, { runningstatus = true }):sub(23))
  same("without the option every status is written",
       hex("00 90 3c 01  00 90 3d 01  00 ff 05 01 'x'  00 90 3e 01  00 ff 2f 00"),
       scorlane.write(events):sub(23))
end

do  -- Chunks of other types go back after their tracks; a time code stays a time code.
  local back = reread({ header = { fps = 25, ticksperframe = 40 },
                        { { time = 0, kind = "endoftrack" } },
                        chunks = { { tag = "XFIH", data = "abc", after = 0 }, { tag = "Junk", data = "", after = 1 } } })
  same("chunks and a time code", { { tag = "XFIH", data = "abc", after = 0 }, { tag = "Junk", data = "", after = 1 } },
       back.chunks)
  same("time code header", { format = 0, trackcount = 1, division = 0xE728, fps = 25, ticksperframe = 40 },
       back.header)
end

-- Bad input ----------------------------------------------------------------------------

local function one(event) return { { event } } end
local note = function(fields)
  local event = { time = 0, kind = "noteon", channel = 0, notenum = 60, velocity = 64 }
  for k, v in pairs(fields) do event[k] = v end
  return event
end
local errorCases = {  -- what, events, message
  { "a key out of range", { {}, { note({}), note({ notenum = 300 }) } },
    "track 2, event 2: notenum 300 is not 0-127" },
  { "a channel out of range", one(note({ channel = 16 })), "track 1, event 1: channel 16 is not 0-15" },
  { "a velocity not a whole number", one(note({ velocity = 1.5 })), "velocity 1.5 is not 0-127" },
  { "a field of the wrong type", one(note({ notenum = "60" })), "notenum is string, not a number" },
  { "a missing field", one({ time = 0, kind = "programchange", channel = 1 }), "program is nil, not a number" },
  { "ticks going backwards", { { note({ time = 10 }), note({ time = 5 }) } },
    "track 1, event 2: time 5 is before the previous event's 10" },
  { "a tempo above three bytes", one({ time = 0, kind = "tempo", tempo = 16777216 }),
    "tempo 16777216 is not 0-16777215" },
  { "a channel prefix above a byte", one({ time = 0, kind = "channelprefix", channel = 256 }),
    "channel 256 is not 0-255" },
  { "a text that is not a string", one({ time = 0, kind = "lyric", text = 5 }), "text is number, not a string" },
  { "an unknown kind", one({ time = 0, kind = "noteonn" }), "track 1, event 1: unknown kind 'noteonn'" },
  { "a kind that is not a string", one({ time = 0 }), "kind is nil, not a string" },
  { "an event that is not a table", { { 42 } }, "track 1, event 1: not a table" },
  { "bend and value that disagree", one({ time = 0, kind = "pitchbend", channel = 0, value = 0, bend = 0 }),
    "value 0 and bend 0 disagree" },
  { "an extra byte while omni is on", one({ time = 0, kind = "controlchange", channel = 0, controller = 126,
                                            value = 1, extra = 0 }), "extra is written only" },
  { "a denominator that is no power of two",
    one({ time = 0, kind = "timesignature", numerator = 3, denominator = 6 }), "denominator is not a power of two" },
  { "a key signature of eight sharps", one({ time = 0, kind = "keysignature", sharps = 8 }), "sharps 8 is not -7-7" },
  { "a header field out of range", { header = { resolution = 40000 }, {} }, "header: resolution 40000 is not 0-32767" },
  { "a chunk without a tag", { {}, chunks = { { data = "" } } }, "chunk 1: tag is not 4 printable characters other than MTrk" },
  { "a chunk after a track that is not there", { {}, chunks = { { tag = "XFIH", data = "", after = 2 } } },
    "chunk 1: after is not a whole number 0-1" },
  { "a chunk whose length and data spell a track tag",
    { {}, chunks = { { tag = "XFIH", data = "Trk" .. ("\0"):rep(0x4D - 3), after = 0 } } },
    "chunk 1 would be read as a track chunk" },
  { "a chunk tagged as a track", { {}, chunks = { { tag = "MTrk", data = "" } } }, "other than MTrk" },
  { "not a table", 42, "bad argument #1 to 'write' (table expected, got number)" },
  { "a number among the tracks", { header = {}, {}, 5, {} }, "track 2 is number, not a table" },
  { "a string after the tracks", { {}, {}, "x" }, "track 3 is string, not a table" },
  { "a track after a gap", { {}, [3] = {} }, "track 2 is missing, yet there is an entry 3" },
  { "a misspelt option", { {} }, "bad argument #2 to 'write' (unknown option 'runingstatus'; the option is runningstatus)",
    { runingstatus = true } },
  { "an option that is not a table", { {} }, "bad argument #2 to 'write' (table of options expected, got boolean)", true },
}
for _, case in ipairs(errorCases) do
  local ok, message = pcall(scorlane.write, case[2], case[4])
  check("error: " .. case[1], not ok and tostring(message):find(case[3], 1, true), message)
end
do  -- Refusals and bad arguments of write and save raise at the caller's line.
  local path = os.tmpname()
  local cases = {
    { "a refused event", function() scorlane.write(one(note({ notenum = 300 }))) end,
      "track 1, event 1: notenum 300 is not 0-127" },
    { "a refused event saved", function() scorlane.save(one(note({ notenum = 300 })), path) end,
      "track 1, event 1: notenum 300 is not 0-127" },
    { "events that are no table", function() scorlane.write(5) end,
      "bad argument #1 to 'write' (table expected, got number)" },
    { "a path that is no string", function() scorlane.save({ {} }, 42) end,
      "bad argument #2 to 'save' (string expected, got number)" },
    { "a misspelt option", function() scorlane.save({ {} }, path, { runingstatus = true }) end,
      "bad argument #3 to 'save' (unknown option 'runingstatus'; the option is runningstatus)" },
  }
  for _, case in ipairs(cases) do
    local ok, message = pcall(case[2])
    check("raised at the caller's line: " .. case[1], not ok
          and tostring(message):find("^[^:]*writer_test%.lua:%d+: " .. case[3]:gsub("%p", "%%%0") .. "$") ~= nil,
          message)
  end
  os.remove(path)
  -- The native module hands a refusal over as fields, which the builder reads.
  local core = require("scorlane.core")
  local bytes, sentence, refusal = core.write({ {}, { note({}), note({ velocity = 300 }) } })
  same("a refusal's fields", { nil, "track 2, event 2: velocity 300 is not 0-127",
                               { track = 2, event = 2, field = "velocity", message = "velocity 300 is not 0-127" } },
       { bytes, sentence, refusal })
end

do  -- Data bytes of 128-255, which only a damaged file gives, are written as 127.
  local function first(event)
    local back = reread({ { event } })[1][1]
    back.time, back.delta = nil, nil
    return back
  end
  local cases = {  -- event, what reads back
    { { kind = "noteon", channel = 1, notenum = 200, velocity = 204 },
      { kind = "noteon", channel = 1, notenum = 127, velocity = 127 } },
    { { kind = "noteoff", channel = 0, notenum = 60, velocity = 130 },
      { kind = "noteoff", channel = 0, notenum = 60, velocity = 127 } },
    { { kind = "keypressure", channel = 0, notenum = 128, pressure = 255 },
      { kind = "keypressure", channel = 0, notenum = 127, pressure = 127 } },
    { { kind = "controlchange", channel = 0, controller = 130, value = 144 },
      { kind = "controlchange", channel = 0, controller = 127, value = 127 } },
    { { kind = "programchange", channel = 2, program = 255 }, { kind = "programchange", channel = 2, program = 127 } },
    { { kind = "channelpressure", channel = 0, pressure = 144 }, { kind = "channelpressure", channel = 0, pressure = 127 } },
    -- A high byte of 128-255 (value = high * 128 + low): 127 and the same low byte.
    { { kind = "pitchbend", channel = 0, value = 200 * 128 + 22 },
      { kind = "pitchbend", channel = 0, value = 127 * 128 + 22, bend = 127 * 128 + 22 - 8192 } },
    { { kind = "pitchbend", channel = 0, bend = 24575 },
      { kind = "pitchbend", channel = 0, value = 16383, bend = 8191 } },
  }
  for _, case in ipairs(cases) do
    case[1].time = 0
    same("written as 127: " .. case[1].kind, case[2], first(case[1]))
  end
  for _, event in ipairs({ note({ notenum = 256 }), note({ velocity = -1 }),
                           { time = 0, kind = "pitchbend", channel = 0, value = 32768 } }) do
    check("a value no reader gives still raises: " .. event.kind, not pcall(scorlane.write, one(event)))
  end
  -- A damaged file: a velocity of 204 and a bend whose high byte is 0x80; its
  -- song and its events are written, and read back equal but for those bytes.
  local damaged = smf(0, 96, { track(hex("00 90 3c cc 60 80 3c 00 00 e0 16 80 10 ff 2f 00")) })
  local song = assert(scorlane.loadbytes(damaged))
  local back = assert(scorlane.loadbytes(scorlane.write(scorlane.fromsong(song))))
  same("the velocity as 127", 127, back[1][1].velocity)
  same("the bend as its high byte of 127", (127 * 256 + 22 - 16384) / 2 * 2 / 8192,
       back[1].pitch[1].pitch)
  back[1][1].velocity, back[1].pitch = song[1][1].velocity, song[1].pitch
  same("the rest as it was", song, back)
  local events = assert(scorlane.eventsbytes(damaged))
  local eventsBack = reread(events)
  same("events: the bend's high byte as 127", 127 * 128 + 22, eventsBack[1][3].value)
  -- Metas a damaged file gives are written back as they are: a tempo of 0,
  -- a channel prefix above 15.
  local metas = smf(1, 96, { track(hex("00 ff 51 03 00 00 00  00 ff 20 01 c8  00 ff 2f 00")) })
  same("a tempo of 0 and a channel prefix of 200, written back", metas,
       scorlane.write(assert(scorlane.eventsbytes(metas))))
end

do  -- Keys that are no track numbers are other things a list may carry: not refused.
  local ok = pcall(scorlane.write, { {}, problems = {}, [0] = 5, [1.5] = 5, [-1] = 5, name = "x" })
  check("keys other than track numbers pass", ok)
  local path = os.tmpname()
  local ok2, message = pcall(scorlane.save, { {} }, path, { runingstatus = true })
  os.remove(path)
  check("save refuses a misspelt option as argument #3", not ok2 and tostring(message):find(
        "bad argument #3 to 'save' (unknown option 'runingstatus'", 1, true), message)
end

do  -- A system-exclusive message longer than a length can say would make the file unreadable.
  local ok, message = pcall(scorlane.write, one({ time = 0, kind = "sysex", data = ("\0"):rep(0x10000000) }))
  check("error: system exclusive too long for a file",
        not ok and tostring(message):find("data of 268435456 bytes is longer than a file can say", 1, true), message)
end

-- Saving --------------------------------------------------------------------------------

do
  local path = os.tmpname()
  local song = scorlane.events(files[1])
  check("save returns true", scorlane.save(song, path) == true)
  same("save writes what write gives", scorlane.write(song), readAll(path))
  -- Bad input raises, and the file stays as it was.
  local ok = pcall(scorlane.save, one(note({ notenum = 300 })), path)
  check("save of bad input raises and leaves the file", not ok and readAll(path) == scorlane.write(song))
  local saved, message = scorlane.save(song, F.missingFile)
  check("save into a missing folder: nil and a message", saved == nil and type(message) == "string"
        and message:find("missing.mid", 1, true), message)
  os.remove(path)
  local ok2, message2 = pcall(scorlane.save, song, 42)
  check("save to a number raises", not ok2 and tostring(message2):find("bad argument #2 to 'save'", 1, true), message2)
end

-- The builder, as the manual shows it --------------------------------------------------

do
  local path = os.tmpname()
  local song = scorlane.builder(480)
  local lead = song:track("Lead"):tempo(0, 100):meter(0, 3, 4):program(0, 0, 73)
  for i, key in ipairs({ 67, 69, 71 }) do lead:note((i - 1) * 480, 0, key, 96, 480) end
  lead:lyric(0, "Hel"):lyric(480, "lo "):lyric(960, "you")
  assert(song:save(path))
  local loaded = scorlane.load(path)
  os.remove(path)
  same("a built song loads back", { 3, 100, 3, 4, "lo ", "Lead", 1440, 0, 960, 1440 },
       { #loaded[1], loaded.bpm[1].bpm, loaded.beat[1].beat, loaded.beat[1].denom, loaded.lyric[2].text,
         loaded[1].trackname, loaded[1].trackend, loaded[1][1].noteon, loaded[1][3].noteon, loaded[1][3].noteoff })
end

do  -- The events fromsong gives for a small song, worked out by hand: a bend of 3
    -- semitones needs a range of 4 (3 is one wheel step short of it).
  local song = { resolution = 96, bpm = { { time = 0, bpm = 120 } }, beat = { { time = 0, beat = 3, denom = 4 } },
                 lyric = { { time = 0, text = "La", track = 0 } }, marker = {}, text = {},
                 { trackname = "Lead", trackend = 200, pitch = { { time = 10, pitch = 3.0 } },
                   { channel = 1, noteon = 0, noteoff = 96, notenum = 60, velocity = 100 } } }
  same("fromsong of a small song", {
    header = { format = 1, division = 96 },
    { { time = 0, kind = "trackname", text = "Lead" }, { time = 0, kind = "tempo", tempo = 500000 },
      { time = 0, kind = "timesignature", numerator = 3, denominator = 4 }, { time = 0, kind = "lyric", text = "La" },
      { time = 0, kind = "noteon", channel = 1, notenum = 60, velocity = 100 },
      { time = 10, kind = "controlchange", channel = 0, controller = 101, value = 0 },
      { time = 10, kind = "controlchange", channel = 0, controller = 100, value = 0 },
      { time = 10, kind = "controlchange", channel = 0, controller = 6, value = 4 },
      { time = 10, kind = "pitchbend", channel = 0, value = 14336 },
      { time = 96, kind = "noteoff", channel = 1, notenum = 60, velocity = 0 },
      { time = 200, kind = "endoftrack" } },
  }, scorlane.fromsong(song))
end

do  -- Tempos at the reader's edges and bends at the wheel's: each song comes back.
  local function songOf(events) return assert(scorlane.loadbytes(scorlane.write({ events }))) end
  for _, tempo in ipairs({ 1, 27, 28, 29, 499999, 500000, 16777214, 16777215 }) do
    local song = songOf({ { time = 0, kind = "tempo", tempo = tempo }, { time = 1, kind = "endoftrack" } })
    local back = songOf(scorlane.write and scorlane.fromsong(song)[1])
    same("tempo of " .. tempo .. " microseconds comes back", song.bpm, back.bpm)
  end
  -- Notes further apart than one delta time can say: a controller bridged them
  -- in the file; the song table has no event there, and fromsong bridges them.
  local far = 268435455 + 1000
  local apart = songOf({
    { time = 0, kind = "noteon", channel = 0, notenum = 60, velocity = 90 },
    { time = 1, kind = "noteoff", channel = 0, notenum = 60 },
    { time = math.floor(far / 2), kind = "controlchange", channel = 0, controller = 7, value = 100 },
    { time = far, kind = "noteon", channel = 0, notenum = 62, velocity = 90 },
    { time = far + 1, kind = "noteoff", channel = 0, notenum = 62 } })
  same("notes further apart than a delta time come back", apart,
       scorlane.loadbytes(scorlane.write(scorlane.fromsong(apart))))
  -- A meter of 2^31 as its denominator: the reader gives it as a signed number.
  local song = songOf({ { time = 0, kind = "timesignature", numerator = 3, denominator = 2 ^ 31 },
                        { time = 1, kind = "endoftrack" } })
  same("a denominator of 2^31 comes back", { -2147483648, song.beat },
       { song.beat[1].denom, songOf(scorlane.fromsong(song)[1]).beat })
  -- Values no file gives: fromsong says so, at the line that called it.
  local function fromsongError(changes)
    local made = songOf({ { time = 1, kind = "endoftrack" } })
    for k, v in pairs(changes) do made[k] = v end
    if changes.pitch then made[1].pitch, made.pitch = changes.pitch, nil end
    if changes.notes then made[1][1], made.notes = changes.notes[1], nil end
    local ok, message = pcall(function()
      local events = scorlane.fromsong(made)  -- this line is the position of the error
      return events
    end)
    return not ok and tostring(message) or "no error"
  end
  local function note(changes)
    local made = { channel = 0, notenum = 60, velocity = 100, noteon = 0, noteoff = 1 }
    for k, v in pairs(changes) do made[k] = v end
    return { made }
  end
  for _, case in ipairs({
    { { bpm = { { time = 0, bpm = 100.0001 } } }, "tempo 1: no tempo reads as 100.0001 bpm" },
    { { bpm = { { time = 0, bpm = 120 }, { time = -1, bpm = 120 } } },
      "tempo 2: time -1 is not a whole number 0-4294967295" },
    { { pitch = { { time = 0, pitch = 0.00001 } } },
      "track 1, bend 1: no bend of a range up to 255 reads as 1.0000000000000001e-05 semitones" },
    { { pitch = { { time = 0, pitch = "up" } } }, "track 1, bend 1: pitch is string, not a number" },
    { { notes = note({ velocity = 300 }) }, "track 1, note 1: velocity 300 is not a whole number 0-255" },
    { { notes = note({ channel = 16 }) }, "track 1, note 1: channel 16 is not a whole number 0-15" },
    { { notes = note({ notenum = 60.5 }) }, "track 1, note 1: notenum 60.5 is not a whole number 0-127" },
    { { notes = note({ noteoff = false }) }, "track 1, note 1: noteoff is boolean, not a number" },
    { { notes = note({ noteon = 5, noteoff = 4 }) }, "track 1, note 1: noteoff 4 is not a whole number 5-4294967295" },
    { { beat = { { time = 0, beat = 4, denom = 3 } } }, "meter 1: denom 3 is not a power of two" },
    { { lyric = { { time = 0, track = 0, text = 5 } } }, "lyric 1: text is number, not a string" },
  }) do
    local message = fromsongError(case[1])
    check("error: " .. case[2], message:find("writer_test.lua:%d+: " .. case[2]:gsub("[%.%-]", "%%%0")), message)
  end
  -- Wheel values (high, low bytes) at both ends, at the centre and beside it,
  -- under ranges of 2, 12, 127 and 0 (a negative value times 0 is a negative zero).
  for _, range in ipairs({ 2, 12, 127, 0 }) do
    local events = { { time = 0, kind = "controlchange", channel = 0, controller = 101, value = 0 },
                     { time = 0, kind = "controlchange", channel = 0, controller = 100, value = 0 },
                     { time = 0, kind = "controlchange", channel = 0, controller = 6, value = range } }
    for i, wheel in ipairs({ 0, 1, 127, 8191, 8192, 8193, 16255, 16256, 16383 }) do
      events[#events + 1] = { time = i, kind = "pitchbend", channel = 0, value = wheel }
    end
    events[#events + 1] = { time = 20, kind = "endoftrack" }
    local song = songOf(events)
    local back = songOf(scorlane.fromsong(song)[1])
    local signs, backSigns = {}, {}
    for i, bend in ipairs(song[1].pitch) do
      signs[i], backSigns[i] = 1 / bend.pitch, 1 / back[1].pitch[i].pitch
    end
    same("bends at the wheel's edges under a range of " .. range, song[1].pitch, back[1].pitch)
    same("and their zeros' signs", signs, backSigns)
  end
end

do  -- The builder: format 0 for one track, 1 for more; 480 ticks per quarter unless
    -- told; a tempo as whole microseconds that read back as the bpm given (7 bpm:
    -- 8,571,428, although 8,571,429 is nearer); a note's off of velocity 0;
    -- the track name at tick 0; events of one tick in the order they were added.
  local one = scorlane.builder()
  one:track("Solo"):lyric(5, "b"):lyric(5, "c"):note(5, 2, 64, 70, 10):lyric(0, "a"):tempo(0, 7)
  same("one track", {
    header = { format = 0, resolution = 480 },
    { { time = 0, kind = "trackname", text = "Solo" }, { time = 0, kind = "lyric", text = "a" },
      { time = 0, kind = "tempo", tempo = 8571428 },
      { time = 5, kind = "lyric", text = "b" }, { time = 5, kind = "lyric", text = "c" },
      { time = 5, kind = "noteon", channel = 2, notenum = 64, velocity = 70 },
      { time = 15, kind = "noteoff", channel = 2, notenum = 64, velocity = 0 } },
  }, one:events())
  local two = scorlane.builder(96)
  two:track()
  two:track()
  same("two tracks", { format = 1, resolution = 96 }, two:events().header)
end

F.finish()
