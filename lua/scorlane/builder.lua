-- A small builder of songs from scratch: scorlane.builder([resolution]).
--
--   local song = scorlane.builder(480)
--   local lead = song:track("Lead"):tempo(0, 100):meter(0, 3, 4):program(0, 0, 73)
--   lead:note(0, 0, 67, 96, 480):lyric(0, "Hel")
--   local bytes = song:write()            -- or song:save(path)
--
-- Every method checks its arguments when it is called and raises at the
-- caller's line, in the caller's units. Events are added in any order; each
-- track's are put in time order when the song is written: at one tick, the
-- ends of notes that started earlier come first, then the events in the order
-- they were added. A note is its note-on and its note-off. Tempo and meter
-- go to the first track, whichever track they are called on: readers take
-- the tempo and meter maps from the first track only. Everything else goes
-- through track:add(time, event), in the form scorlane.events gives.

local arguments = require("scorlane.arguments")
local tempo = require("scorlane.tempo")

local LAST_TICK = 4294967295          -- ticks are unsigned 32-bit numbers
local MIN_BPM, MAX_BPM = 3.5763, 60000000  -- 16,777,215 to 1 microseconds per quarter

local Song = {}
Song.__index = Song
local Track = {}
Track.__index = Track

local number, fail = arguments.number, arguments.fail

-- Each check raises at the line that called the method. A method counts its
-- arguments as Lua does for a method call: `time` is argument #1.
local function check(method, index, value, what, low, high)
  number(value, index, method, what, low, high, true, 2)
end

local function checkTime(method, time)
  number(time, 1, method, "time in ticks", 0, LAST_TICK, true, 2)
end

local function checkChannel(method, channel)
  number(channel, 2, method, "channel", 0, 15, true, 2)
end

-- Counts a call of `method` on `track`, for errors that name it; returns its number.
local function newCall(track, method)
  track.calls = track.calls + 1
  track.methodOf[track.calls] = method
  return track.calls
end

-- Records an event added by a call (a number of `track`'s newCall), for the
-- order it keeps and for errors that name the call. Returns the track.
local function record(track, time, event, call)
  event.time = time
  local events = track.events
  events[#events + 1] = event
  track.order[event] = #events
  track.callOf[event] = call
  return track
end

--- Adds an event at `time` (ticks) in the form scorlane.events gives
-- ({kind = "controlchange", channel = 0, controller = 7, value = 100}). Its
-- fields are checked when the song is written. Returns the track, for chaining.
function Track:add(time, event)
  checkTime("add", time)
  if type(event) ~= "table" then fail(2, "add", "event table expected, got " .. type(event), 1) end
  return record(self, time, event, newCall(self, "add"))
end

--- A note of `duration` ticks: channel 0-15, notenum 0-127, velocity 1-127
-- (a note-on of velocity 0 would end a note, not start one).
function Track:note(time, channel, notenum, velocity, duration)
  checkTime("note", time)
  checkChannel("note", channel)
  check("note", 3, notenum, "notenum", 0, 127)
  check("note", 4, velocity, "velocity", 1, 127)
  check("note", 5, duration, "duration in ticks", 0, LAST_TICK - time)
  local call = newCall(self, "note")
  record(self, time, { kind = "noteon", channel = channel, notenum = notenum, velocity = velocity }, call)
  local off = { kind = "noteoff", channel = channel, notenum = notenum, velocity = 0 }
  -- Ends before what else happens at its tick: a note of the same key starting
  -- there, added earlier, must not be the one it ends.
  if duration > 0 then self.endsFirst[off] = true end
  return record(self, time + duration, off, call)
end

--- A program change: channel 0-15, program 0-127 (General MIDI's numbers minus 1).
function Track:program(time, channel, program)
  checkTime("program", time)
  checkChannel("program", channel)
  check("program", 3, program, "program", 0, 127)
  return record(self, time, { kind = "programchange", channel = channel, program = program },
                newCall(self, "program"))
end

--- A control change: channel 0-15, controller 0-127 (7 volume, 10 pan, 64
-- sustain ...), value 0-127.
function Track:control(time, channel, controller, value)
  checkTime("control", time)
  checkChannel("control", channel)
  check("control", 3, controller, "controller", 0, 127)
  check("control", 4, value, "value", 0, 127)
  return record(self, time, { kind = "controlchange", channel = channel, controller = controller,
                              value = value }, newCall(self, "control"))
end

--- A tempo in quarter notes per minute (3.5763 to 60,000,000), on the first
-- track. Written as the microseconds per quarter note that read back as
-- `bpm` (90 reads back as 90, not 89.999), or the nearest when no whole
-- number does (a bpm of more than three decimals).
function Track:tempo(time, bpm)
  checkTime("tempo", time)
  number(bpm, 2, "tempo", "bpm", MIN_BPM, MAX_BPM, false, 1)
  local first = self.song.tracks[1]
  record(first, time, { kind = "tempo", tempo = tempo.nearestTempo(bpm) }, newCall(first, "tempo"))
  return self
end

--- A time signature on the first track: numerator 1-255 beats of 1/denominator
-- notes, the denominator a power of two from 1 to 2^31 (4 for quarter notes).
function Track:meter(time, numerator, denominator)
  checkTime("meter", time)
  check("meter", 2, numerator, "numerator", 1, 255)
  check("meter", 3, denominator, "denominator", 1, 2 ^ 31)
  local odd = denominator
  while odd % 2 == 0 do odd = odd / 2 end
  if odd ~= 1 then
    fail(3, "meter", string.format("denominator a power of two expected, got %d", denominator), 1)
  end
  local first = self.song.tracks[1]
  record(first, time, { kind = "timesignature", numerator = numerator, denominator = denominator },
         newCall(first, "meter"))
  return self
end

local function textMethod(kind)
  return function(self, time, text)
    checkTime(kind, time)
    if type(text) ~= "string" then fail(2, kind, "string expected, got " .. type(text), 1) end
    return record(self, time, { kind = kind, text = text }, newCall(self, kind))
  end
end

--- A lyric syllable, a marker, a text: track:lyric(time, text) and so on.
Track.lyric = textMethod("lyric")
Track.marker = textMethod("marker")
Track.text = textMethod("text")

--- A new track, named when `name` (a string) is given; returns it.
function Song:track(name)
  arguments.optional(name, "string", 1, "track", "track name", 1)
  local track = setmetatable({ song = self, events = {}, order = {},
                               endsFirst = {}, calls = 0, callOf = {}, methodOf = {} }, Track)
  self.tracks[#self.tracks + 1] = track
  if name then
    track.events[1] = { kind = "trackname", text = name, time = 0 }
    track.order[track.events[1]] = 1
  end
  return track
end

-- Orders one track's events for writing: by tick; at one tick, the ends of
-- notes that started earlier first, then in the order they were added.
local function sortedEvents(track)
  local list, order, endsFirst = {}, track.order, track.endsFirst
  for i, event in ipairs(track.events) do list[i] = event end
  table.sort(list, function(a, b)
    if a.time ~= b.time then return a.time < b.time end
    local aEnds, bEnds = endsFirst[a] == true, endsFirst[b] == true
    if aEnds ~= bEnds then return aEnds end
    return order[a] < order[b]
  end)
  return list
end

--- The song in the form scorlane.write takes.
function Song:events()
  local events = { header = { format = #self.tracks == 1 and 0 or 1, resolution = self.resolution } }
  for number, track in ipairs(self.tracks) do events[number] = sortedEvents(track) end
  return events
end

-- A writer's refusal in the builder's terms: its track and event name an
-- event of the list events() made; this names the track and the call that
-- added it ("track 2 (Bass), call 7, note at tick 960: ..."). `sentence` is
-- the writer's own, for a refusal of no event.
local function explain(self, events, sentence, refusal)
  local track = refusal.track and self.tracks[refusal.track]
  local event = track and refusal.event and events[refusal.track][refusal.event]
  local call = event and track.callOf[event]
  if not call then return sentence end
  local name = track.events[1].kind == "trackname" and " (" .. track.events[1].text .. ")" or ""
  return string.format("track %d%s, call %d, %s at tick %.14g: %s", refusal.track, name, call,
                       track.methodOf[call], event.time, refusal.message)
end

-- Runs the writer's `method` (write or save, which give a refusal as nil,
-- its sentence and its fields) on the song's events; a refusal names the
-- builder's calls, at the line that called write or save.
local function run(self, method, ...)
  local events = self:events()
  local result, message, refusal = self.writer[method](events, ...)
  if refusal then error(explain(self, events, message, refusal), 3) end
  return result, message
end

--- The bytes of the song as a Standard MIDI File (scorlane.write), or nil and
-- "not enough memory".
function Song:write(options)
  local bytes, message = run(self, "write", options)
  return bytes, message
end

--- The song saved as a file (scorlane.save): true, or nil and a message.
function Song:save(path, options)
  local saved, message = run(self, "save", path, options)
  return saved, message
end

--- Makes scorlane.builder for the writer's `write` and `save` (which give
-- what they cannot write as nil, its sentence and its fields: track, event,
-- field, message): builder([resolution]) starts a song of `resolution` ticks
-- per quarter note, 1-32767 (480 when not given).
local function makeBuilder(write, save)
  local writer = { write = write, save = save }
  return function(resolution)
    if resolution ~= nil then number(resolution, 1, "builder", "resolution", 1, 32767, true, 1) end
    return setmetatable({ resolution = resolution or 480, tracks = {}, writer = writer }, Song)
  end
end

return makeBuilder
