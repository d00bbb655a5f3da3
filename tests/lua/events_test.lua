-- scorlane.events and scorlane.eventsbytes: every event of a file, with hand-built
-- fixtures for each kind, both system-exclusive forms, running status and damage.
--   lua5.1 events_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local hex, track, smf, check, same = F.hex, F.track, F.smf, F.check, F.same

local scorlane = require("scorlane")

-- The events of one track of bytes, without time and delta unless asked.
local function eventsOf(bytes, keepTimes)
  local events = assert(scorlane.eventsbytes(bytes), "no events")
  local list = {}
  for i, event in ipairs(events[1] or {}) do
    local copy = {}
    for k, v in pairs(event) do
      if keepTimes or (k ~= "time" and k ~= "delta") then copy[k] = v end
    end
    list[i] = copy
  end
  return list, events
end

local function problemsOf(events)
  local list = {}
  for i, problem in ipairs(events.problems) do
    list[i] = { problem.kind, problem.track, problem.offset }
  end
  return list
end

-- Channel messages -------------------------------------------------------------

do
  local list = eventsOf(smf(0, 96, { track(hex(
    "00 90 3c 40  00 3e 00  00 83 3c 11  00 a2 3c 05  00 b3 40 7f  00 c4 05  00 d5 22"
    .. "  00 e6 00 40  00 7f 7f  00 e0 00 00  00 ff 2f 00")) }))
  same("channel messages, velocity 0 kept and running status expanded", {
    { kind = "noteon", channel = 0, notenum = 60, velocity = 64 },
    { kind = "noteon", channel = 0, notenum = 62, velocity = 0 },
    { kind = "noteoff", channel = 3, notenum = 60, velocity = 17 },
    { kind = "keypressure", channel = 2, notenum = 60, pressure = 5 },
    { kind = "controlchange", channel = 3, controller = 64, value = 127 },
    { kind = "programchange", channel = 4, program = 5 },
    { kind = "channelpressure", channel = 5, pressure = 34 },
    { kind = "pitchbend", channel = 6, value = 8192, bend = 0 },
    { kind = "pitchbend", channel = 6, value = 16383, bend = 8191 },
    { kind = "pitchbend", channel = 0, value = 0, bend = -8192 },
    { kind = "endoftrack" },
  }, list)
end

do  -- While omni is off, a mono-mode message takes one byte more: it is kept.
  local list = eventsOf(smf(0, 96, { track(hex("00 b0 7c 00  00 7e 01 09  00 ff 2f 00")) }))
  same("mono mode while omni is off keeps its extra byte", {
    { kind = "controlchange", channel = 0, controller = 124, value = 0 },
    { kind = "controlchange", channel = 0, controller = 126, value = 1, extra = 9 },
    { kind = "endoftrack" },
  }, list)
end

-- Meta events and system exclusive ------------------------------------------------

do
  local list = eventsOf(smf(1, 96, { track(hex(
    "00 ff 00 02 00 07  00 ff 00 00  00 ff 01 03 'a' 00 'b'  00 ff 02 01 'c'  00 ff 03 01 'd'"
    .. "  00 ff 04 01 'e'  00 ff 05 01 'f'  00 ff 06 01 'g'  00 ff 07 01 'h'  00 ff 08 01 'i'"
    .. "  00 ff 09 01 'j'  00 ff 0c 01 'k'  00 ff 20 01 0f  00 ff 21 01 02"
    .. "  00 ff 51 03 07 a1 20  00 ff 54 05 41 02 03 04 05  00 ff 58 04 06 03 18 08"
    .. "  00 ff 59 02 fd 01  00 ff 59 02 02 00  00 ff 7f 03 00 00 41  00 ff 60 02 01 02"
    .. "  00 ff 51 02 07 a1  00 ff 59 02 00 02  00 ff 59 02 08 00  00 f0 03 7e 01 f7  00 f7 02 43 f7"
    .. "  00 ff 2f 00")) }))
  same("every meta kind and both system-exclusive forms", {
    { kind = "sequencenumber", number = 7 },
    { kind = "sequencenumber" },
    { kind = "text", type = 1, text = "a\0b" },
    { kind = "copyright", text = "c" },
    { kind = "trackname", text = "d" },
    { kind = "instrumentname", text = "e" },
    { kind = "lyric", text = "f" },
    { kind = "marker", text = "g" },
    { kind = "cuepoint", text = "h" },
    { kind = "programname", text = "i" },
    { kind = "devicename", text = "j" },
    { kind = "text", type = 12, text = "k" },
    { kind = "channelprefix", channel = 15 },
    { kind = "port", port = 2 },
    { kind = "tempo", tempo = 500000 },
    { kind = "smpteoffset", rate = 29.97, hours = 1, minutes = 2, seconds = 3, frames = 4,
      subframes = 5 },
    { kind = "timesignature", numerator = 6, denominator = 8, clocksperclick = 24,
      notated32nds = 8 },
    { kind = "keysignature", sharps = -3, minor = true },
    { kind = "keysignature", sharps = 2, minor = false },
    { kind = "sequencerspecific", data = "\0\0A" },
    { kind = "meta", type = 0x60, data = "\1\2" },
    -- Known types of another length, or another mode byte: raw, so nothing is lost.
    { kind = "meta", type = 0x51, data = "\7\161" },
    { kind = "meta", type = 0x59, data = "\0\2" },
    { kind = "meta", type = 0x59, data = "\8\0" },
    { kind = "sysex", data = "\126\1\247" },
    { kind = "sysexescape", data = "\67\247" },
    { kind = "endoftrack" },
  }, list)
end

do  -- Times: absolute ticks and deltas; a data byte after a meta or system
  -- exclusive is read as a delta time, which the next event's delta includes.
  local list, events = eventsOf(smf(0, 96, { track(hex(
    "00 90 3c 40  81 00 ff 01 01 'x'  10 30  90 3e 40  05 f0 01 f7  20 90 40 40"
    .. "  00 ff 2f 00")) }), true)
  same("ticks and deltas", {
    { 0, 0 }, { 128, 128 }, { 128 + 16 + 48, 64 }, { 197, 5 }, { 229, 32 }, { 229, 0 },
  }, (function()
    local t = {}
    for i, e in ipairs(list) do t[i] = { e.time, e.delta } end
    return t
  end)())
  same("the data byte after a meta is a problem", { { "nostatus", 1, 22 + 11 } },
       problemsOf(events))
end

do  -- Ticks wrap at 2^32, as the song table's do: 17 deltas of 2^28 - 1.
  local list = eventsOf(smf(0, 96, { track(hex("ff ff ff 7f 90 3c 40")
                                           .. hex("ff ff ff 7f 3c 40"):rep(16)) }), true)
  same("ticks wrap at 2^32", { 4294967280, 268435455, 268435439, 268435455 },
       { list[16].time, list[16].delta, list[17].time, list[17].delta })
end

-- The header --------------------------------------------------------------------

do
  local _, events = eventsOf(smf(1, 480, { track(hex("00 ff 2f 00")) }))
  same("header with ticks per quarter",
       { format = 1, trackcount = 1, division = 480, resolution = 480 }, events.header)
  _, events = eventsOf(smf(0, 0xE728, { track(hex("00 ff 2f 00")) }))
  same("header with a time code", { format = 0, trackcount = 1, division = 0xE728, fps = 25,
                                    ticksperframe = 40 }, events.header)
  _, events = eventsOf(smf(0, 0xE350, { track(hex("00 ff 2f 00")) }))
  check("29.97 fps reads as 29", events.header.fps == 29, events.header.fps)
end

-- Chunks and damage ---------------------------------------------------------------

local endOfTrack = track(hex("00 ff 2f 00"))
local damageCases = {  -- what, bytes, tracks' event counts, problems {kind, track, offset}
  { "a complete file", smf(1, 96, { endOfTrack, endOfTrack }), { 1, 1 }, {} },
  { "an event cut off by the end of the file",
    smf(0, 96, { track(hex("00 90 3c 40  00 ff 2f 00")):sub(1, -3) }), { 1 },
    { { "chunkpastend", 1, 14 }, { "cutoff", 1, 26 }, { "noendoftrack", 1, 14 } } },
  { "a chunk length past the end of the file",
    smf(0, 96, { "MTrk" .. F.bigEndian(100, 4) .. hex("00 ff 2f 00") }), { 1 },
    { { "chunkpastend", 1, 14 } } },
  { "no end of track", smf(0, 96, { track(hex("00 90 3c 40")) }), { 1 },
    { { "noendoftrack", 1, 14 } } },
  { "a data byte before any status", smf(0, 96, { track(hex("00 3c  ff 2f 00")) }), { 1 },
    { { "nostatus", 1, 23 } } },
  { "a system status byte", smf(0, 96, { track(hex("00 f4  00 ff 2f 00")) }), { 1 },
    { { "systemstatus", 1, 23 } } },
  { "fewer track chunks than declared",
    "MThd" .. F.bigEndian(6, 4) .. hex("00 01 00 03 00 60") .. endOfTrack, { 1 },
    { { "trackcount", nil, 10 } } },
  { "stray bytes before a track",
    smf(1, 96, { endOfTrack, hex("00 00") .. endOfTrack }),
    { 1, 1 }, { { "straybytes", 2, 26 } } },
  { "a negative chunk length",
    smf(1, 96, { "MTrk" .. hex("ff ff ff ff"), endOfTrack }), { 0, 1 },
    { { "negativelength", 1, 14 }, { "noendoftrack", 1, 14 } } },
  { "bytes after the last chunk", smf(0, 96, { endOfTrack }) .. hex("00 00 01"), { 1 },
    { { "junk", nil, 26 } } },
  { "a data byte of 128 or more in a note", smf(0, 96, { track(hex("00 90 c8 40  00 ff 2f 00")) }),
    { 2 }, { { "databyte", 1, 23 } } },
  { "a tempo of 0", smf(0, 96, { track(hex("00 ff 51 03 00 00 00  00 ff 2f 00")) }), { 2 },
    { { "zerotempo", 1, 23 } } },
  { "a delta time of four continuation bytes",
    smf(0, 96, { track(hex("ff ff ff ff 00  ff 2f 00")) }), { 1 },
    { { "overlong", 1, 22 } } },
}
for _, case in ipairs(damageCases) do
  local what, bytes, counts, problems = case[1], case[2], case[3], case[4]
  local events = scorlane.eventsbytes(bytes)
  if not events then
    check(what .. ": events", false, "no events")
  else
    local got = {}
    for i, list in ipairs(events) do got[i] = #list end
    same(what .. ": events per track", counts, got)
    same(what .. ": problems", problems, problemsOf(events))
  end
end

do  -- A chunk of another type is kept whole, with its place among the tracks.
  local bytes = smf(1, 96, { endOfTrack, "XFIH" .. F.bigEndian(3, 4) .. "abc", endOfTrack })
  bytes = bytes:gsub("^(MThd....%z\1%z)\3", "%1\2")  -- two tracks declared
  local events = assert(scorlane.eventsbytes(bytes))
  same("an unknown chunk", { { tag = "XFIH", data = "abc", after = 1 } }, events.chunks)
  check("an unknown chunk is no track", #events == 2 and #events.problems == 0, #events)
end

-- Entry points ---------------------------------------------------------------------

do
  local dataDir = (arg[0]:match("^(.*)[/\\]") or ".") .. "/../data/"
  for _, name in ipairs({ "../../examples/demo.mid", "sysex.mid", "test-c-major-scale.mid",
                          "chinese-lyrics-gbk-bends.mid" }) do
    local path = dataDir .. name
    local f = assert(io.open(path, "rb"))
    local bytes = f:read("*a")
    f:close()
    local fromFile, fromBytes = scorlane.events(path), scorlane.eventsbytes(bytes)
    check("events of a file equal those of its bytes: " .. name,
          fromFile and F.difference(fromFile, fromBytes) == nil, F.difference(fromFile, fromBytes))
  end
  for _, case in ipairs({ { "", "the data is empty" },
                          { "not a MIDI file", "the data is not a Standard MIDI File (it does not start with MThd)" },
                          { "MThd", "the data is too short for a Standard MIDI File (4 bytes; its header alone takes 14)" },
                          { hex("4d 54 68 64 00 00 00 06 00"), "the data is too short for a Standard MIDI File (9 bytes; its header alone takes 14)" } }) do
    local events, reason = scorlane.eventsbytes(case[1])
    check("no events of bytes that are not a MIDI file, and why: " .. F.describe(case[1]),
          events == nil and reason == case[2], reason)
  end
  local events, reason = scorlane.events(F.missingFile)
  check("no events of a missing file, and why", events == nil
        and reason == F.missingFile .. ": No such file or directory", reason)
  events, reason = scorlane.events(F.directory)
  check("no events of a folder, and why", events == nil
        and reason == F.directory .. ": is a folder, not a file", reason)
  for _, call in ipairs({ { "events", 42, "number" }, { "eventsbytes", nil, "nil" },
                          { "eventsbytes", {}, "table" } }) do
    local ok, message = pcall(scorlane[call[1]], call[2])
    check(call[1] .. " of a " .. call[3] .. " raises an argument error", not ok and
          message:find("bad argument #1 to '" .. call[1] .. "' (string expected, got " .. call[3]
                       .. ")", 1, true), message)
  end
end

if math.type then  -- Lua 5.3 and later: whole numbers are integers.
  local list = eventsOf(smf(0, 96, { track(hex("00 90 3c 40  00 ff 51 03 07 a1 20")) }), true)
  check("whole numbers are integers", math.type(list[1].time) == "integer"
        and math.type(list[1].notenum) == "integer" and math.type(list[2].tempo) == "integer",
        math.type(list[1].time))
end

F.finish()
