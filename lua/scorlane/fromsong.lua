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

-- The tempo that reads back as an entry's bpm; there is one for every bpm a file gives.
local function tempoOf(bpm)
  local microseconds = tempoFor(bpm)
  if microseconds then return microseconds end
  error(string.format("no tempo reads as %.17g bpm", bpm), 4)  -- at the caller of fromsong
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
local function bendFor(pitch, range)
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
  error(string.format("no bend of a range up to 255 reads as %.17g semitones", pitch), 4)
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

local function addNotes(items, track)
  for i = 1, #track do
    local note = track[i]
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

local function addBends(items, track)
  local range = 2
  for _, bend in ipairs(track.pitch) do
    local r, wheel = bendFor(bend.pitch, range)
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
  for _, entry in ipairs(song.bpm) do
    add(items, entry.time, ORDER_MAP, { kind = "tempo", tempo = tempoOf(entry.bpm) })
  end
  for _, entry in ipairs(song.beat) do
    add(items, entry.time, ORDER_MAP, { kind = "timesignature", numerator = entry.beat,
                                        denominator = denominatorOf(entry.denom) })
  end
end

local TEXT_LISTS = { lyric = "lyric", marker = "marker", text = "text" }

--- Turns a song table into the event form of scorlane.write.
local function fromsong(song)
  arguments.song(song, 1, "fromsong", "fromsong")
  local trackItems = {}
  for number = 1, #song do trackItems[number] = {} end
  for list, kind in pairs(TEXT_LISTS) do
    for _, entry in ipairs(song[list]) do
      local items = trackItems[entry.track + 1]
      if items then add(items, entry.time, ORDER_TEXT, { kind = kind, text = entry.text }) end
    end
  end
  local events = { header = { format = 1, division = song.resolution } }
  for number = 1, #song do
    local track, items = song[number], trackItems[number]
    if track.trackname ~= "" then add(items, 0, ORDER_NAME, { kind = "trackname", text = track.trackname }) end
    if number == 1 then addMaps(items, song) end
    addNotes(items, track)
    addBends(items, track)
    add(items, track.trackend, ORDER_END, { kind = "endoftrack" })
    table.sort(items, byTick)
    local list = {}
    for i = 1, #items do
      local event = items[i][4]
      event.time = items[i][1]
      list[i] = event
    end
    events[number] = list
  end
  return events
end

return fromsong
