-- The shapes an event list could take, measured: the time to build 1,000,000
-- note events and the Lua memory they keep, in each shape.
--   lua5.1 bench/event_shapes.lua      (luajit the same)
-- Named fields: one table per event, { time, delta, kind, channel, notenum,
-- velocity } by name (what scorlane.events gives). Arrays: one table per event,
-- the same six values by position. Parallel arrays: six lists per track.
local N = 1000000
local kinds = { "noteon", "noteoff" }

local function measure(name, build)
  collectgarbage()
  collectgarbage()
  local before = collectgarbage("count")
  local start = os.clock()
  local kept = build()
  local seconds = os.clock() - start
  collectgarbage()
  local bytes = (collectgarbage("count") - before) * 1024
  print(string.format("%-16s %8.1f ms %8.0f bytes/event", name, seconds * 1000, bytes / N))
  return kept
end

measure("named fields", function()
  local list = {}
  for i = 1, N do
    list[i] = { time = i, delta = 1, kind = kinds[i % 2 + 1], channel = 0, notenum = 60, velocity = 96 }
  end
  return list
end)
measure("arrays", function()
  local list = {}
  for i = 1, N do list[i] = { i, 1, kinds[i % 2 + 1], 0, 60, 96 } end
  return list
end)
measure("parallel arrays", function()
  local time, delta, kind, channel, notenum, velocity = {}, {}, {}, {}, {}, {}
  for i = 1, N do
    time[i], delta[i], kind[i], channel[i], notenum[i], velocity[i] = i, 1, kinds[i % 2 + 1], 0, 60, 96
  end
  return { time, delta, kind, channel, notenum, velocity }
end)
