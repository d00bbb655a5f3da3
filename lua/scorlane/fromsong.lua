-- The events that write a song table back: scorlane.fromsong(song).
--
-- load(write(fromsong(song))) equals song: the notes (paired again exactly as
-- they were), the pitch bends in semitones (with the bend range set where one
-- is needed), the tempo map to the reader's cut of three decimals, the meters,
-- the lyrics, markers and texts in their tracks and order, and the track names
-- and ends. The song's tracks must keep their ticks in order: a track whose
-- ticks wrapped past 2^32 has no file that reads back as it.
--
-- The readings it works back from (the bend's halved value and its unit, the
-- meter's denominator, the tempo's cut) are the native reader's, in
-- reader/song_readings.h.

local arguments = require("scorlane.arguments")
local tempoFor = require("scorlane.tempo").tempoFor

local BEND_UNIT = 0.0001220703125  -- a bend value is a fraction of 8192 of the range
local MAX_TICK = 4294967295
local MAX_DELTA = 268435455  -- the most ticks one event can say after the one before

-- What is wrong, at a place of the song ("track 2, note 5", "tempo 3"):
-- raised as a table that fromsong raises again at its caller's line.
local function fail(place, format, ...)
  error({ fromsong = place .. ": " .. string.format(format, ...) }, 0)
end

-- `place` and `index` make the place's name: "track 2, note" and 5.
local function whole(place, index, name, value, low, high)
  if type(value) ~= "number" then
    fail(place .. " " .. index, "%s is %s, not a number", name, type(value))
  end
  if not (value >= low and value <= high) or value ~= math.floor(value) then
    fail(place .. " " .. index, "%s %.14g is not a whole number %.14g-%.14g", name, value, low, high)
  end
end

-- The tempo that reads back as an entry's bpm; there is one for every bpm a file gives.
local function tempoOf(entry, index)
  if type(entry.bpm) == "number" then
    local microseconds = tempoFor(entry.bpm)
    if microseconds then return microseconds end
  end
  fail("tempo " .. index, "no tempo reads as %s bpm", type(entry.bpm) == "number"
       and string.format("%.17g", entry.bpm) or tostring(entry.bpm))
end

-- The power of two of a time-signature denominator: the reader gives 2^(dd mod 32)
-- as a signed 32-bit number.
local function denominatorOf(denom)
  if denom == -2147483648 then return 2 ^ 31 end
  return denom
end

-- The wheel value (high * 128 + low) whose halved reading is `v`: ((high *
-- 256 + low) - 16384) / 2, cut towards zero, with the low byte 0-127 and the
-- high byte 0 to `maxHigh`. Nil when there is none.
local function wheelFor(v, maxHigh)
  local candidates = v >= 0 and { 2 * v, 2 * v + 1 } or { 2 * v, 2 * v - 1 }
  if v == 0 then candidates[3] = -1 end
  for _, y in ipairs(candidates) do
    local x = y + 16384
    local low, high = x % 256, math.floor(x / 256)
    if x >= 0 and low <= 127 and high <= maxHigh then return high * 128 + low end
  end
end

-- A bend range and wheel value that read back as `pitch` semitones: the range
-- in force when it serves, else another from 1 to 127 (0 for a negative zero).
-- Failing those, the bytes of a damaged file, which alone give some values:
-- a range or a high byte of 128-255, which the writer writes as 127.
local function bendFor(pitch, range, place)
  if type(pitch) ~= "number" then fail(place, "pitch is %s, not a number", type(pitch)) end
  if pitch == 0 then
    if 1 / pitch > 0 then return range, wheelFor(0, 127) end
    -- A negative zero: a negative value times a range of 0.
    for v = -1, -128, -1 do
      local wheel = wheelFor(v, 127)
      if wheel then return 0, wheel end
    end
  end
  local product = pitch / BEND_UNIT  -- value times range, a whole number
  local function try(r, maxHigh)
    local v = product / r
    if r > 0 and v == math.floor(v) and v >= -8192 then
      local wheel = wheelFor(v, maxHigh)
      if wheel and v * BEND_UNIT * r == pitch then return wheel end
    end
  end
  for _, maxByte in ipairs({ 127, 255 }) do
    local wheel = try(range, maxByte)
    if wheel then return range, wheel end
    for r = 1, maxByte do
      wheel = try(r, maxByte)
      if wheel then return r, wheel end
    end
  end
  fail(place, "no bend of a range up to 255 reads as %.17g semitones", pitch)
end

-- Items of one track, ordered by tick, then by `order` (what must come first
-- at one tick), then by `seq` (the order they were made in).
local ORDER_NAME, ORDER_MAP, ORDER_TEXT, ORDER_BEND, ORDER_OFF, ORDER_ON, ORDER_END = 1, 2, 3, 4, 5, 6, 8

local function add(items, time, order, event)
  items[#items + 1] = { time, order, #items, event }
end

local function byTick(a, b)
  if a[1] ~= b[1] then return a[1] < b[1] end
  if a[2] ~= b[2] then return a[2] < b[2] end
  return a[3] < b[3]
end

local function addNotes(items, track, number)
  local place = "track " .. number .. ", note"
  for i = 1, #track do
    local note = track[i]
    if type(note) ~= "table" then fail(place .. " " .. i, "a note is a table, not a %s", type(note)) end
    whole(place, i, "channel", note.channel, 0, 15)
    whole(place, i, "notenum", note.notenum, 0, 127)
    whole(place, i, "velocity", note.velocity, 0, 255)
    whole(place, i, "noteon", note.noteon, 0, MAX_TICK)
    whole(place, i, "noteoff", note.noteoff, note.noteon, MAX_TICK)
    local on, off = note.noteon, note.noteoff
    add(items, on, ORDER_ON, { kind = "noteon", channel = note.channel, notenum = note.notenum,
                               velocity = note.velocity })
    -- Notes of one key never overlap in a song: each ends before (or as) the
    -- next starts. A note that ends where it starts ends right after its own
    -- note-on; any other, before the note-ons of its tick.
    local offEvent = { kind = "noteoff", channel = note.channel, notenum = note.notenum, velocity = 0 }
    if off == on then
      add(items, on, ORDER_ON, offEvent)
    else
      add(items, off, ORDER_OFF, offEvent)
    end
  end
end

local function addBends(items, track, number)
  local range = 2
  local place = "track " .. number .. ", bend"
  for i, bend in ipairs(track.pitch) do
    whole(place, i, "time", bend.time, 0, MAX_TICK)
    local r, wheel = bendFor(bend.pitch, range, place .. " " .. i)
    if r ~= range then
      -- Registered parameter 0 (the bend range) through data entry.
      for _, cc in ipairs({ { 101, 0 }, { 100, 0 }, { 6, r } }) do
        add(items, bend.time, ORDER_BEND, { kind = "controlchange", channel = 0,
                                            controller = cc[1], value = cc[2] })
      end
      range = r
    end
    add(items, bend.time, ORDER_BEND, { kind = "pitchbend", channel = 0, value = wheel })
  end
end

local function addMaps(items, song)
  for i, entry in ipairs(song.bpm) do
    whole("tempo", i, "time", entry.time, 0, MAX_TICK)
    add(items, entry.time, ORDER_MAP, { kind = "tempo", tempo = tempoOf(entry, i) })
  end
  for i, entry in ipairs(song.beat) do
    whole("meter", i, "time", entry.time, 0, MAX_TICK)
    whole("meter", i, "beat", entry.beat, 0, 255)
    local denominator = denominatorOf(entry.denom)
    local power = type(denominator) == "number" and denominator >= 1 and math.log(denominator) / math.log(2)
    if not power or 2 ^ math.floor(power + 0.5) ~= denominator then
      fail("meter " .. i, "denom %s is not a power of two", tostring(entry.denom))
    end
    add(items, entry.time, ORDER_MAP, { kind = "timesignature", numerator = entry.beat,
                                        denominator = denominatorOf(entry.denom) })
  end
end

local TEXT_LISTS = { lyric = "lyric", marker = "marker", text = "text" }

-- The track's events in order, each with its time. Where two are further
-- apart than one delta time can say (other events bridged them in the file
-- read), an empty sequencer-specific event, which the song table does not
-- read, bridges them.
local function listOf(items)
  table.sort(items, byTick)
  local list, previous = {}, 0
  for i = 1, #items do
    local time = items[i][1]
    while time - previous > MAX_DELTA do
      previous = previous + MAX_DELTA
      list[#list + 1] = { time = previous, kind = "sequencerspecific", data = "" }
    end
    local event = items[i][4]
    event.time = time
    list[#list + 1] = event
    previous = time
  end
  return list
end

local function fromsongChecked(song)
  local trackItems = {}
  for number = 1, #song do trackItems[number] = {} end
  for list, kind in pairs(TEXT_LISTS) do
    for i, entry in ipairs(song[list]) do
      whole(list, i, "time", entry.time, 0, MAX_TICK)
      if type(entry.text) ~= "string" then fail(list .. " " .. i, "text is %s, not a string", type(entry.text)) end
      local items = type(entry.track) == "number" and trackItems[entry.track + 1]
      if items then add(items, entry.time, ORDER_TEXT, { kind = kind, text = entry.text }) end
    end
  end
  local events = { header = { format = 1, division = song.resolution } }
  for number = 1, #song do
    local track, items = song[number], trackItems[number]
    if type(track.trackname) ~= "string" then
      fail("track " .. number, "trackname is %s, not a string", type(track.trackname))
    end
    if type(track.pitch) ~= "table" then fail("track " .. number, "pitch is %s, not a table", type(track.pitch)) end
    whole("track", number, "trackend", track.trackend, 0, MAX_TICK)
    if track.trackname ~= "" then add(items, 0, ORDER_NAME, { kind = "trackname", text = track.trackname }) end
    if number == 1 then addMaps(items, song) end
    addNotes(items, track, number)
    addBends(items, track, number)
    add(items, track.trackend, ORDER_END, { kind = "endoftrack" })
    events[number] = listOf(items)
  end
  return events
end

--- Turns a song table into the event form of scorlane.write. What no file
-- gives is refused at the caller's line, naming its place in the song:
-- "track 2, note 5: velocity 300 is not a whole number 0-255".
local function fromsong(song)
  arguments.song(song, 1, "fromsong", "fromsong")
  local ok, events = pcall(fromsongChecked, song)
  if ok then return events end
  if type(events) == "table" and events.fromsong then error(events.fromsong, 2) end
  error(events, 0)
end

return fromsong
