-- The length of a tick, from a song's division (its `resolution`).

local floor = math.floor

--- A function giving seconds per tick at a tempo in bpm, or nil and why the
-- division has no tick length. A metrical division gives ticks per quarter
-- note; a time-code one (top bit set) gives -frames per second and ticks per
-- frame, and its ticks ignore the tempo (-29 stands for 29.97 frames per
-- second).
local function secondsPerTick(resolution)
  if resolution >= 0x8000 then
    local framesPerSecond = 256 - floor(resolution / 256)
    if framesPerSecond == 29 then framesPerSecond = 30000 / 1001 end
    local ticksPerFrame = resolution % 256
    if ticksPerFrame == 0 then return nil, "a time code of 0 ticks per frame has no tick length" end
    local perTick = 1 / (framesPerSecond * ticksPerFrame)
    return function() return perTick end
  end
  if resolution <= 0 then return nil, "a resolution of 0 has no tick length" end
  return function(bpm) return 60 / (bpm * resolution) end
end

return secondsPerTick
