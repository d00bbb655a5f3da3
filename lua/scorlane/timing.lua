-- Ticks to seconds and back, and bars and beats, from a song's tempo and meter
-- maps: scorlane.timing(song).

local lastAtOrBefore = require("scorlane.search").lastAtOrBefore
local secondsPerTick = require("scorlane.timebase")
local arguments = require("scorlane.arguments")

local floor, ceil, max, type = math.floor, math.ceil, math.max, type
local numberExpected = arguments.numberExpected

local DEFAULT_BPM = 120
local DEFAULT_NUMERATOR, DEFAULT_DENOMINATOR = 4, 4

local Timing = {}
Timing.__index = Timing

-- Seconds at a tick, unchecked: what the helpers call in their own loops
-- (a window's search calls it some hundred times a query).
local function secondsAt(timing, tick)
  local s = max(1, lastAtOrBefore(timing.segmentTicks, tick))
  return timing.segmentSeconds[s] + (tick - timing.segmentTicks[s]) * timing.segmentPerTick[s]
end
Timing.secondsAt = secondsAt

--- Seconds from the start of the song at `tick`.
function Timing:seconds(tick)
  if type(tick) ~= "number" then numberExpected(1, "seconds", tick) end
  return secondsAt(self, tick)
end

--- The tick at `seconds` from the start of the song (fractional ticks included).
function Timing:ticks(seconds)
  if type(seconds) ~= "number" then numberExpected(1, "ticks", seconds) end
  local s = max(1, lastAtOrBefore(self.segmentSeconds, seconds))
  return self.segmentTicks[s] + (seconds - self.segmentSeconds[s]) / self.segmentPerTick[s]
end

--- Seconds of many ticks at once: of list[i][field], or of list[i] itself when
-- no field is given, into `out` (a new list when not given), which it returns.
-- Each tick takes a step along the tempo map from the tick before, so sorted
-- ticks cost one walk; only a tick that jumps back, or past the next tempo
-- change, starts a binary search. The values are exactly timing:seconds's.
function Timing:secondsList(list, field, out)
  if type(list) ~= "table" then arguments.fail(1, "secondsList", "table expected, got " .. type(list), 1) end
  arguments.optional(out, "table", 3, "secondsList", "table", 1)
  out = out or {}
  local ticks, seconds, perTick = self.segmentTicks, self.segmentSeconds, self.segmentPerTick
  local huge = math.huge
  local s = 1
  local segmentTick, nextTick = ticks[1], ticks[2] or huge
  for i = 1, #list do
    local tick = list[i]
    if field then tick = tick[field] end
    if tick >= nextTick or tick < segmentTick then
      if tick >= nextTick and (ticks[s + 2] or huge) > tick then
        s = s + 1
      else
        s = max(1, lastAtOrBefore(ticks, tick))
      end
      segmentTick, nextTick = ticks[s], ticks[s + 1] or huge
    end
    out[i] = seconds[s] + (tick - segmentTick) * perTick[s]
  end
  return out
end

--- The tempo in beats per minute at `tick` (120 before the first tempo entry;
-- a time-code song has none, and gives nil).
function Timing:bpm(tick)
  if type(tick) ~= "number" then numberExpected(1, "bpm", tick) end
  return self.segmentBpm[max(1, lastAtOrBefore(self.segmentTicks, tick))]
end

--- Bar and beat at `tick`, both counted from 1, and the ticks into that beat.
-- A meter change starts a new bar, also when it falls inside one.
function Timing:barbeat(tick)
  if type(tick) ~= "number" then numberExpected(1, "barbeat", tick) end
  local meter = self.meters[max(1, lastAtOrBefore(self.meterTicks, tick))]
  local into = tick - meter.tick
  local bars = floor(into / meter.barTicks)
  local inBar = into - bars * meter.barTicks
  local beats = floor(inBar / meter.beatTicks)
  return meter.bar + bars, beats + 1, inBar - beats * meter.beatTicks
end

--- The tick where bar `bar` (counted from 1) starts.
function Timing:barTick(bar)
  if type(bar) ~= "number" then numberExpected(1, "barTick", bar) end
  local meter = self.meters[max(1, lastAtOrBefore(self.meters, bar, "bar"))]
  return meter.tick + (bar - meter.bar) * meter.barTicks
end

-- Tempo segments as parallel lists: tick where each starts, seconds there,
-- seconds per tick within it, and its tempo (nil under a time code).
local function tempoSegments(song)
  local perTick, problem = secondsPerTick(song.resolution)
  if not perTick then error("scorlane.timing: " .. problem, 3) end
  local timeCode = song.resolution >= 0x8000
  local ticks, seconds, perTicks = { 0 }, { 0 }, { perTick(DEFAULT_BPM) }
  local bpms = { not timeCode and DEFAULT_BPM or nil }
  local n = 1
  for _, change in ipairs(song.bpm) do
    if change.time <= ticks[n] then
      -- Several tempos at one tick: the last one holds.
      perTicks[n] = perTick(change.bpm)
    else
      seconds[n + 1] = seconds[n] + (change.time - ticks[n]) * perTicks[n]
      n = n + 1
      ticks[n], perTicks[n] = change.time, perTick(change.bpm)
    end
    if not timeCode then bpms[n] = change.bpm end
  end
  return ticks, seconds, perTicks, bpms
end

-- Meter segments; entries of 0 beats or a denominator below 1 are skipped.
local function meterSegments(song)
  local quarter = song.resolution < 0x8000 and song.resolution or 1
  local function meter(tick, bar, numerator, denominator)
    local beatTicks = quarter * 4 / denominator
    return { tick = tick, bar = bar, numerator = numerator, denominator = denominator,
             beatTicks = beatTicks, barTicks = beatTicks * numerator }
  end
  local meters = { meter(0, 1, DEFAULT_NUMERATOR, DEFAULT_DENOMINATOR) }
  local meterTicks = { 0 }
  for _, change in ipairs(song.beat) do
    local last = meters[#meters]
    if change.beat > 0 and change.denom > 0 then
      if change.time <= last.tick then
        meters[#meters] = meter(last.tick, last.bar, change.beat, change.denom)
      else
        local bars = ceil((change.time - last.tick) / last.barTicks)
        meters[#meters + 1] = meter(change.time, last.bar + bars, change.beat, change.denom)
        meterTicks[#meters] = change.time
      end
    end
  end
  return meters, meterTicks
end

--- Prepares the tempo and meter maps of a loaded song for the conversions
-- above: linear time now, logarithmic time per conversion. Before the first
-- tempo entry the tempo is 120 bpm; before the first meter, 4/4.
local function prepareTiming(song)
  arguments.song(song, 1, "timing", "timing")
  local segmentTicks, segmentSeconds, segmentPerTick, segmentBpm = tempoSegments(song)
  local meters, meterTicks = meterSegments(song)
  return setmetatable({ segmentTicks = segmentTicks, segmentSeconds = segmentSeconds,
                        segmentPerTick = segmentPerTick, segmentBpm = segmentBpm, meters = meters,
                        meterTicks = meterTicks }, Timing)
end

return prepareTiming
