-- Seconds of a chart's ticks, from the exact tempos of its first track (a
-- chart's tempo map): no rounding of bpm, unlike the song table's.

local M = {}
M.__index = M

--- The tempo map of `events` (scorlane.events' lists) at `resolution` ticks
-- per quarter note. Tempo changes at one tick: the last one holds. A file
-- timed in frames (a header with `fps` and `ticksperframe`) has no tempo:
-- its ticks are fixed fractions of a second (29 frames per second are 29.97).
function M.new(events, resolution)
  local header = events.header or {}
  if not header.resolution and header.fps and (header.ticksperframe or 0) > 0 then
    local fps = header.fps == 29 and 30000 / 1001 or header.fps
    return setmetatable({ ticks = { 0 }, seconds = { 0 }, rates = { 1 / (fps * header.ticksperframe) } }, M)
  end
  local perTick = 0.5 / resolution  -- 120 bpm until the first tempo
  local ticks, seconds, rates = { 0 }, { 0 }, { perTick }
  for _, event in ipairs(events[1] or {}) do
    if event.kind == "tempo" and event.tempo > 0 then
      local n = #ticks
      local rate = event.tempo / 1e6 / resolution
      if event.time == ticks[n] then
        rates[n] = rate
      else
        ticks[n + 1], seconds[n + 1], rates[n + 1] =
          event.time, seconds[n] + (event.time - ticks[n]) * rates[n], rate
      end
    end
  end
  return setmetatable({ ticks = ticks, seconds = seconds, rates = rates }, M)
end

--- The seconds at `tick`.
function M:at(tick)
  local ticks = self.ticks
  local low, high = 1, #ticks
  while low < high do  -- the last change at or before the tick
    local middle = math.floor((low + high + 1) / 2)
    if ticks[middle] <= tick then low = middle else high = middle - 1 end
  end
  return self.seconds[low] + (tick - ticks[low]) * self.rates[low]
end

return M
