-- Shared by the chart tests: small charts built with the writer. Loaded with
-- dofile once package.path and package.cpath find the module.
local scorlane = require("scorlane")
local C = {}

-- A chart of 480 ticks per quarter note whose track `name` (PART GUITAR unless
-- given) holds `notes`, each { tick, key [, length [, velocity [, channel]]] }
-- (length 60 and channel 0 unless given), and `extra` events, each { tick, event }.
function C.chartOf(notes, extra, options)
  options = options or {}
  local song = scorlane.builder(480)
  local conductor = song:track()
  for _, tempo in ipairs(options.tempos or {}) do conductor:tempo(tempo[1], tempo[2]) end
  local part = song:track(options.name or "PART GUITAR")
  for _, n in ipairs(notes) do
    local length = n[3] or 60
    part:add(n[1], { kind = "noteon", channel = n[5] or 0, notenum = n[2], velocity = n[4] or 100 })
    part:add(n[1] + length, { kind = "noteoff", channel = n[5] or 0, notenum = n[2], velocity = 0 })
  end
  for _, e in ipairs(extra or {}) do part:add(e[1], e[2]) end
  return assert(scorlane.chartbytes(song:write(), options.ini, options.options))
end

-- The expert notes of a chart as { tick, "lanes", kind } rows.
function C.rows(chart, difficulty, part)
  local list = {}
  for i, note in ipairs(chart.parts[part or "guitar"][difficulty or "expert"]) do
    list[i] = { note.tick, table.concat(note.lanes, ","), note.kind }
  end
  return list
end

function C.text(s) return { kind = "text", text = s } end
function C.sysex(difficulty, code, value)
  return { kind = "sysex", data = "PS\0\0" .. string.char(difficulty, code, value, 0xF7) }
end

-- Where a chart read in columns differs from the same chart read as tables,
-- or nil: each table of columns is turned back into its records (a boolean
-- that is false in a record is a hole in its column), and the options'
-- shape is left aside.
local function isColumns(t)
  return type(t) == "table" and type(t.tick) == "table" and type(t.seconds) == "table"
end
local function recordsOf(columns)
  local records = {}
  for i = 1, #columns.tick do records[i] = {} end
  for key, column in pairs(columns) do
    for i, value in pairs(column) do
      if not records[i] then return nil, "column " .. key .. " runs past the records" end
      records[i][key] = value
    end
  end
  return records
end
local function difference(tables, columns, path)
  if isColumns(columns) then
    local records, why = recordsOf(columns)
    if not records then return path .. ": " .. why end
    columns = records
  end
  if type(tables) ~= "table" or type(columns) ~= "table" then
    if tables == columns or (tables == false and columns == nil) then return nil end
    if tables ~= tables and columns ~= columns then return nil end  -- NaN in both
    if math.type and math.type(tables) ~= math.type(columns) then
      return path .. ": " .. tostring(math.type(tables)) .. " in tables, " .. tostring(math.type(columns)) .. " in columns"
    end
    return path .. ": " .. tostring(tables) .. " in tables, " .. tostring(columns) .. " in columns"
  end
  for key, value in pairs(tables) do
    if not (path == "chart.options" and key == "shape") then
      local d = difference(value, columns[key], path .. "." .. tostring(key))
      if d then return d end
    end
  end
  for key in pairs(columns) do
    if tables[key] == nil then return path .. "." .. tostring(key) .. ": only in columns" end
  end
  return nil
end

-- Under LuaJIT the records come packed and Lua unpacks them: each chart is
-- read again as the native module fills it, which must hold the same.
local packs = require("scorlane.chart.packs")
local function filledNatively(read, source, ini, options)
  packs.enabled = false
  local ok, chart = pcall(read, source, ini, options)
  packs.enabled = true
  assert(ok, chart)
  return chart
end

-- From here on, every chart the test reads through scorlane.chart or
-- chartbytes is read in columns too (and under LuaJIT, filled natively too);
-- F is the test's fixtures. Returns a function that checks, once, that each
-- held what its tables held, and the functions as they were (whose argument
-- errors name their caller's line, not this file's).
function C.alsoInColumns(F)
  local check = F.check
  local unwrapped = { chart = scorlane.chart, chartbytes = scorlane.chartbytes }
  local charts, first, packed, firstPacked = 0, nil, 0, nil
  local function wrap(read)
    return function(source, ini, options)
      local tables, reason = read(source, ini, options)
      if tables and not (options and options.shape) then
        local inColumns = { shape = "columns" }
        for key, value in pairs(options or {}) do inColumns[key] = value end
        charts = charts + 1
        local columns = read(source, ini, inColumns)
        first = first or difference(tables, columns, "chart")
        if packs.usable() then
          packed = packed + 1
          firstPacked = firstPacked
            or F.difference(tables, filledNatively(read, source, ini, options), "chart")
            or F.difference(columns, filledNatively(read, source, ini, inColumns), "chart in columns")
        end
      end
      return tables, reason
    end
  end
  scorlane.chart, scorlane.chartbytes = wrap(scorlane.chart), wrap(scorlane.chartbytes)
  return function()
    check(string.format("each of %d charts read in columns holds what its tables hold", charts),
          charts > 0 and first == nil, first or "no chart was read")
    if packs.usable() then
      check(string.format("each of %d charts unpacked in Lua holds what the native module fills", packed),
            packed > 0 and firstPacked == nil, firstPacked or "no chart was read")
    end
  end, unwrapped
end

return C
