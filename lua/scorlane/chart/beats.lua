-- A chart's beat lines: from its BEAT track (12 a measure, 13 a beat), or,
-- where it has none, from its time signatures up to the last tick it uses.

-- Lines made from meters stop here: a damaged file's last event may stand
-- billions of ticks away, or its meter have beats shorter than a tick.
local MOST_LINES = 1000000

--- Lines { tick, seconds, measure } from the BEAT track's paired `notes`.
local function fromBeatTrack(notes, tempo)
  local lines = {}
  for _, note in ipairs(notes) do
    if note.key == 12 or note.key == 13 then
      lines[#lines + 1] = { tick = note.tick, seconds = tempo:at(note.tick), measure = note.key == 12 }
    end
  end
  return lines
end

--- Lines from the time signatures of the first track of `events`, at
-- `resolution`, up to `last` (a tick), a million at most; beats are a tick
-- long at least.
local function fromMeters(events, resolution, tempo, last)
  local meters = {}
  for _, event in ipairs(events[1] or {}) do
    if event.kind == "timesignature" and event.numerator > 0 and event.denominator > 0 then
      meters[#meters + 1] = event
    end
  end
  local lines = {}
  local tick, index, numerator, beatTicks, beat = 0, 1, 4, resolution, 0
  while tick <= last and #lines < MOST_LINES do
    local meter = meters[index]
    while meter and meter.time <= tick do  -- a meter starts a new measure
      numerator, beatTicks, beat = meter.numerator, resolution * 4 / meter.denominator, 0
      -- Whole ticks stay integers under Lua 5.3 and later.
      if beatTicks % 1 == 0 then beatTicks = math.floor(beatTicks) end
      if beatTicks < 1 then beatTicks = 1 end
      index = index + 1
      meter = meters[index]
    end
    lines[#lines + 1] = { tick = tick, seconds = tempo:at(tick), measure = beat == 0 }
    beat = (beat + 1) % numerator
    tick = tick + beatTicks
    if meter and tick > meter.time then tick = meter.time end
  end
  return lines
end

return { fromBeatTrack = fromBeatTrack, fromMeters = fromMeters }
