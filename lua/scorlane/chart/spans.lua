-- Spans of ticks that phrase markers cover (star power, solos, forcing, taps),
-- merged where they overlap, and the question whether a tick lies in one.

local S = {}
S.__index = S

--- Spans from `starts` and `ends` (lists of ticks, one pair per marker); an
-- end of `inclusive` covers its own tick.
function S.new(starts, ends, inclusive)
  local order = {}
  for i = 1, #starts do order[i] = i end
  table.sort(order, function(a, b) return starts[a] < starts[b] end)
  local from, to = {}, {}
  for _, i in ipairs(order) do
    local n = #from
    if n > 0 and starts[i] < to[n] then
      if ends[i] > to[n] then to[n] = ends[i] end
    else
      from[n + 1], to[n + 1] = starts[i], ends[i]
    end
  end
  return setmetatable({ from = from, to = to, inclusive = inclusive or false }, S)
end

local NONE = {}

--- Spans of the paired notes of `key` (pairing.lua's notes, indexed by key).
function S.ofKey(notes, key, inclusive)
  local starts, ends = {}, {}
  for i, note in ipairs(notes.byKey[key] or NONE) do
    starts[i], ends[i] = note.tick, note.tick + note.length
  end
  return S.new(starts, ends, inclusive)
end

--- Whether `tick` lies in a span: from its start, up to its end (excluded
-- unless the spans are inclusive).
function S:covers(tick)
  local from = self.from
  local low, high = 1, #from
  if high == 0 or tick < from[1] then return false end
  while low < high do
    local middle = math.floor((low + high + 1) / 2)
    if from[middle] <= tick then low = middle else high = middle - 1 end
  end
  local stop = self.to[low]
  return tick < stop or (self.inclusive and tick == stop) or tick == from[low]
end

--- The spans as a list of { tick, length }.
function S:list()
  local list = {}
  for i, start in ipairs(self.from) do list[i] = { tick = start, length = self.to[i] - start } end
  return list
end

return S
