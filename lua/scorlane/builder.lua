-- A small builder of songs from scratch: scorlane.builder([resolution]).
--
--   local song = scorlane.builder(480)
--   local lead = song:track("Lead"):tempo(0, 100):meter(0, 3, 4):program(0, 0, 73)
--   lead:note(0, 0, 67, 96, 480):lyric(0, "Hel")
--   assert(song:save("hello.mid"))
--
-- Events are added in any order; each track's are put in time order when the
-- song is written (events of one tick keep the order they were added in). A
-- note is its note-on and its note-off. Everything else goes through
-- track:add(time, event), in the form scorlane.events gives.

local Song = {}
Song.__index = Song
local Track = {}
Track.__index = Track

--- Adds an event at `time` (ticks). Returns the track, for chaining.
function Track:add(time, event)
  event.time = time
  local events = self.events
  events[#events + 1] = event
  self.order[event] = #events
  return self
end

--- A note of `duration` ticks.
function Track:note(time, channel, notenum, velocity, duration)
  self:add(time, { kind = "noteon", channel = channel, notenum = notenum, velocity = velocity })
  return self:add(time + duration, { kind = "noteoff", channel = channel, notenum = notenum, velocity = 0 })
end

function Track:program(time, channel, program)
  return self:add(time, { kind = "programchange", channel = channel, program = program })
end

function Track:control(time, channel, controller, value)
  return self:add(time, { kind = "controlchange", channel = channel, controller = controller, value = value })
end

--- A tempo in quarter notes per minute, as the nearest whole microseconds per quarter.
function Track:tempo(time, bpm)
  return self:add(time, { kind = "tempo", tempo = math.floor(60000000 / bpm + 0.5) })
end

function Track:meter(time, numerator, denominator)
  return self:add(time, { kind = "timesignature", numerator = numerator, denominator = denominator })
end

function Track:lyric(time, text) return self:add(time, { kind = "lyric", text = text }) end
function Track:marker(time, text) return self:add(time, { kind = "marker", text = text }) end
function Track:text(time, text) return self:add(time, { kind = "text", text = text }) end

--- A new track, named when `name` is given. Tempo and meter belong on the
-- first track, where readers look for them.
function Song:track(name)
  local track = setmetatable({ events = {}, order = {} }, Track)
  self.tracks[#self.tracks + 1] = track
  if name then track:add(0, { kind = "trackname", text = name }) end
  return track
end

--- The song in the form scorlane.write takes.
function Song:events()
  local events = { header = { format = #self.tracks == 1 and 0 or 1, resolution = self.resolution } }
  for number, track in ipairs(self.tracks) do
    local list, order = {}, track.order
    for i, event in ipairs(track.events) do list[i] = event end
    table.sort(list, function(a, b)
      if a.time ~= b.time then return a.time < b.time end
      return order[a] < order[b]
    end)
    events[number] = list
  end
  return events
end

function Song:write(options) return require("scorlane").write(self:events(), options) end
function Song:save(path, options) return require("scorlane").save(self:events(), path, options) end

--- Starts a song of `resolution` ticks per quarter note (480 when not given).
local function builder(resolution)
  return setmetatable({ resolution = resolution or 480, tracks = {} }, Song)
end

return builder
