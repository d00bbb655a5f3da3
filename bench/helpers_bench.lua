-- Times the Lua module's helpers against the load of the same songs, in one
-- process: CPU time (os.clock) of scorlane.load, scorlane.notes and
-- scorlane.window, each after a full garbage collection, summed over a set's
-- files; the best of ROUNDS rounds of each, and helper / load. Also the memory
-- a prepared window keeps, per note (what stays after a full collection).
--   lua5.1 helpers_bench.lua LUA_DIR NATIVE_DIR ROUNDS NAME=FILE[,FILE...] ...
local luaDir, nativeDir, rounds = arg[1], arg[2], tonumber(arg[3])
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. package.cpath
local scorlane = require("scorlane")

local function timed(step, ...)
  collectgarbage("collect")
  local start = os.clock()
  local result = step(...)
  return os.clock() - start, result
end

local function measure(files)
  local best = { load = math.huge, notes = math.huge, window = math.huge }
  local notes, windowBytes = 0, 0
  for round = 1, rounds do
    local first = round == 1
    local spent = { load = 0, notes = 0, window = 0 }
    notes = 0
    for _, file in ipairs(files) do
      local seconds, song = timed(scorlane.load, file)
      spent.load = spent.load + seconds
      for track = 1, #song do notes = notes + #song[track] end
      spent.notes = spent.notes + timed(scorlane.notes, song)
      local seconds, prepared = timed(scorlane.window, song)
      spent.window = spent.window + seconds
      if first then
        collectgarbage("collect")
        local before = collectgarbage("count")
        prepared = nil
        collectgarbage("collect")
        windowBytes = windowBytes + (before - collectgarbage("count")) * 1024
      end
      prepared = nil
    end
    for step, seconds in pairs(spent) do best[step] = math.min(best[step], seconds) end
  end
  return best, notes, windowBytes / notes
end

local engine = jit and jit.version or _VERSION
print(string.format("%-18s %-12s %10s %10s %10s %10s %9s %9s %9s", "lua", "set", "notes", "load ms",
                    "notes ms", "window ms", "notes/ld", "window/ld", "window B/note"))
for i = 4, #arg do
  local name, list = arg[i]:match("^([^=]+)=(.*)$")
  local files = {}
  for file in list:gmatch("[^,]+") do files[#files + 1] = file end
  local best, notes, bytesPerNote = measure(files)
  print(string.format("%-18s %-12s %10d %10.1f %10.1f %10.1f %9.2f %9.2f %9.1f", engine, name, notes,
                      best.load * 1000, best.notes * 1000, best.window * 1000,
                      best.notes / best.load, best.window / best.load, bytesPerNote))
end
