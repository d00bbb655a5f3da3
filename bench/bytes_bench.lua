-- Loads from bytes against loads from a path, and the write against the loads,
-- as a script sees them: CPU time of each call in one process, the calls of a
-- round taking turns at going first, a full collection before each; medians.
-- The events in columns, and their write, against the events in tables.
--   lua5.1 bench/bytes_bench.lua NATIVE_DIR ROUNDS file.mid...   (luajit the same)
package.cpath = assert(arg[1]) .. "/?.so;" .. package.cpath
local core = require("scorlane.core")
local rounds = tonumber(arg[2])
local inColumns = { shape = "columns" }
local files = {}
for i = 3, #arg do
  local f = assert(io.open(arg[i], "rb"))
  files[#files + 1] = { path = arg[i], bytes = f:read("*a") }
  f:close()
end

local steps = {
  { "load", function(file) return core.load(file.path) end },
  { "loadbytes", function(file) return core.loadbytes(file.bytes) end },
  { "events", function(file) return core.events(file.path) end },
  { "eventsbytes", function(file) return core.eventsbytes(file.bytes) end },
  { "write", function(file) return core.write(file.events) end },
  { "columns", function(file) return core.eventsbytes(file.bytes, inColumns) end },
  { "writecolumns", function(file) return core.write(file.events) end },
}

local times = {}
for _, step in ipairs(steps) do times[step[1]] = {} end
for round = 1, rounds do
  local totals = {}
  for _, file in ipairs(files) do
    for k = 0, #steps - 1 do
      local name, call = steps[(k + round) % #steps + 1][1], steps[(k + round) % #steps + 1][2]
      if name == "write" then file.events = core.eventsbytes(file.bytes) end
      if name == "writecolumns" then file.events = core.eventsbytes(file.bytes, inColumns) end
      collectgarbage()
      collectgarbage()
      local start = os.clock()
      local result = call(file)
      totals[name] = (totals[name] or 0) + os.clock() - start
      assert(result, name)
      result, file.events = nil, nil
    end
  end
  for name, total in pairs(totals) do table.insert(times[name], total) end
end
local function median(list)
  table.sort(list)
  local n = #list
  return n % 2 == 1 and list[(n + 1) / 2] or (list[n / 2] + list[n / 2 + 1]) / 2
end
local m = {}
for name, list in pairs(times) do m[name] = median(list) * 1000 end
local interpreter = jit and "luajit" or "lua5.1"
print(string.format("%-7s %6s %9s %11s %6s %9s %11s %6s %9s %6s %6s %9s %6s %9s %6s", "lua", "files",
                    "load ms", "loadbytes", "ratio", "events", "eventsbytes", "ratio", "write",
                    "w/load", "w/evts", "columns", "c/eb", "wcolumns", "wc/w"))
print(string.format("%-7s %6d %9.1f %11.1f %6.3f %9.1f %11.1f %6.3f %9.1f %6.3f %6.3f %9.1f %6.3f %9.1f %6.3f",
                    interpreter, #files, m.load, m.loadbytes, m.loadbytes / m.load, m.events,
                    m.eventsbytes, m.eventsbytes / m.events, m.write, m.write / m.load,
                    m.write / m.events, m.columns, m.columns / m.eventsbytes, m.writecolumns,
                    m.writecolumns / m.write))
