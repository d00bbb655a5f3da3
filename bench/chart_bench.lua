-- Times scorlane.chart against the load of the same files, in one process:
-- CPU time (os.clock) of scorlane.load(path) and scorlane.chart(path), its
-- records as tables and as columns ({shape = "columns"}), each after a full
-- garbage collection, summed over a set's files; the best of ROUNDS rounds,
-- and chart / load.
--   lua5.1 bench/chart_bench.lua LUA_DIR NATIVE_DIR ROUNDS [CHARTS_DIR]
-- The sets: a 100,000-note chart made here with the writer (every part of
-- every difficulty of a 5-fret guitar, drums and vocals), and the charts
-- under CHARTS_DIR (Debian's Frets-on-Fire songs: /usr/share/games/fretsonfire).
local luaDir, nativeDir, rounds, chartsDir = arg[1], arg[2], tonumber(arg[3]), arg[4]
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. package.cpath
local scorlane = require("scorlane")

-- A chart of `notes` notes: guitar chords and single notes with forcing and
-- star power, drums with toms, and vocals with syllables.
local function bigChart(notes)
  local song = scorlane.builder(480)
  local tempo = song:track("TEMPO")
  tempo:tempo(0, 120):meter(0, 4, 4)
  local guitar, drums, vocals = song:track("PART GUITAR"), song:track("PART DRUMS"), song:track("PART VOCALS")
  local each = math.floor(notes / 3 / 4)
  for d, base in ipairs({ 60, 72, 84, 96 }) do
    for i = 0, each - 1 do
      local tick = i * 120
      guitar:note(tick, 0, base + i % 5, 100, i % 7 == 0 and 480 or 60)
      drums:note(tick, 0, base + i % 5, 100, 30)
      if d == 1 then vocals:note(tick, 0, 40 + i % 40, 100, 100):lyric(tick, i % 3 == 0 and "la-" or "la") end
    end
  end
  for i = 0, each * 120, 3840 do guitar:note(i, 0, 116, 100, 960):note(i + 1920, 0, 101, 100, 240) end
  local path = os.tmpname()
  assert(song:save(path))
  return path
end

local COLUMNS = { shape = "columns" }

local function timed(step, ...)
  collectgarbage("collect")
  local start = os.clock()
  local result = step(...)
  return os.clock() - start, result
end

local function measure(name, files)
  local best = { load = math.huge, chart = math.huge, columns = math.huge }
  local notes = 0
  for _ = 1, rounds do
    local spent = { load = 0, chart = 0, columns = 0 }
    notes = 0
    for _, file in ipairs(files) do
      spent.load = spent.load + timed(scorlane.load, file)
      local chartSeconds, chart = timed(scorlane.chart, file)
      spent.chart = spent.chart + chartSeconds
      spent.columns = spent.columns + timed(scorlane.chart, file, nil, COLUMNS)
      for _, part in pairs(chart.parts) do
        for _, d in ipairs({ "easy", "medium", "hard", "expert" }) do notes = notes + #(part[d] or {}) end
        notes = notes + #(part.notes or {})
      end
    end
    for key, value in pairs(spent) do if value < best[key] then best[key] = value end end
  end
  print(string.format("%-18s %-18s %6d %9d %9.1f %9.1f %9.1f %8.3f %8.3f", jit and jit.version or _VERSION,
                      name, #files, notes, best.load * 1e3, best.chart * 1e3, best.columns * 1e3,
                      best.chart / best.load, best.columns / best.load))
end

print(string.format("%-18s %-18s %6s %9s %9s %9s %9s %8s %8s", "lua", "set", "files", "notes",
                    "load ms", "tables ms", "cols ms", "tab/load", "col/load"))
local big = bigChart(100000)
measure("100k-note chart", { big })
os.remove(big)
if chartsDir then
  local files = {}
  local list = io.popen('find "' .. chartsDir .. '" -name notes.mid | sort')
  for line in list:lines() do files[#files + 1] = line end
  list:close()
  if #files > 0 then measure("real charts", files) end
end
