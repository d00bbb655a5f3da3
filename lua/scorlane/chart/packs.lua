-- Under LuaJIT, the native module leaves a chart's big lists of records
-- packed (in a block of doubles and bytes) and they are unpacked here: Lua code
-- the JIT compiler turns into machine code fills tables several times faster
-- than the C API can, one value at a time. Elsewhere (PUC Lua, or LuaJIT with
-- its compiler off) the native module fills them itself.
--
-- A pack holds each record in turn: its numbers as doubles, then its small
-- values as bytes, the record padded to a multiple of 8 bytes. Its
-- description, "<types>|<key> <key> ...", gives each key's type: n a double,
-- u a small whole number, b a boolean (1 or 0), c one of the constants by
-- index (0 for none), l a chord's lanes as bits. Each description gets its own
-- function, made once, whose loop names every key outright: the compiler then
-- knows each table's shape.

-- `enabled` false has the native module fill the tables everywhere: the tests
-- compare the two ways.
local M = { enabled = true }

local hasJit, jit = pcall(require, "jit")
local hasFfi, ffi = pcall(require, "ffi")
local hasNew, newTable = pcall(require, "table.new")

--- Whether the records are best unpacked here: LuaJIT with its compiler on.
function M.usable()
  return M.enabled and hasJit and hasFfi and hasNew and (jit.status()) == true
end

if not (hasJit and hasFfi and hasNew) then return M end

local band, lshift = require("bit").band, require("bit").lshift

-- A new list of the lanes whose bits are set.
local function lanesOf(bits)
  local list, n = {}, 0
  for lane = 0, 7 do
    if band(bits, lshift(1, lane)) ~= 0 then
      n = n + 1
      list[n] = lane
    end
  end
  return list
end

-- The list of lanes of `bits` that every chord of those lanes shares.
local function sharedLanes(shared, bits)
  local list = shared[bits]
  if not list then
    list = lanesOf(bits)
    shared[bits] = list
  end
  return list
end

-- Each value's expression, by type, from the double d[at] or the byte u[at].
local valueOf = {
  n = function(at) return "d[" .. at .. "]" end,
  u = function(at) return "u[" .. at .. "]" end,
  b = function(at) return "u[" .. at .. "] ~= 0" end,
  c = function(at) return "constants[u[" .. at .. "]]" end,
  l = function(at) return "u[" .. at .. "]" end,
}

-- The types and keys of a description, and for each key the expression of
-- its value in the record from double d[dn] and byte u[un], and the record's
-- size in doubles.
local function parse(description)
  local types, names = description:match("^(%a+)|(.*)$")
  local keys = {}
  for key in names:gmatch("%S+") do keys[#keys + 1] = key end
  assert(#keys == #types, "a pack description of as many types as keys")
  local doubles = select(2, types:gsub("n", "n"))
  local values, nextDouble, nextByte = {}, 0, doubles * 8
  for k = 1, #keys do
    local kind = types:sub(k, k)
    if kind == "n" then
      values[k] = valueOf.n("dn + " .. nextDouble)
      nextDouble = nextDouble + 1
    else
      values[k] = valueOf[kind]("un + " .. nextByte)
      nextByte = nextByte + 1
    end
  end
  return types, keys, values, math.ceil(nextByte / 8)
end

-- Source of the function that fills a list with a table per record.
local function tablesSource(types, keys, values, size)
  local fields = {}
  for k, key in ipairs(keys) do
    local value = values[k]
    if types:sub(k, k) == "l" then value = "lanesOf(" .. value .. ")" end
    fields[k] = string.format("[%q] = %s", key, value)
  end
  return string.format([[
local cast, lanesOf = ...
return function(pack, count, list, constants)
  local d, u = cast("const double *", pack), cast("const uint8_t *", pack)
  for i = 1, count do
    local dn = (i - 1) * %d
    local un = dn * 8
    list[i] = { %s }
  end
end]], size, table.concat(fields, ", "))
end

-- Source of the function that fills a table of columns: a hole where a
-- boolean is false or a constant is none.
local function columnsSource(types, keys, values, size)
  local made, stores, named = {}, {}, {}
  for k, key in ipairs(keys) do
    local kind, value = types:sub(k, k), values[k]
    made[k] = string.format("local c%d = %s", k, kind == "b" and "{}" or "newTable(count, 0)")
    if kind == "b" then
      stores[k] = string.format("if %s then c%d[i] = true end", value, k)
    elseif kind == "l" then
      stores[k] = string.format("local l%d = %s\n    c%d[i] = shared[l%d] or sharedLanes(shared, l%d)",
                                k, value, k, k, k)
    else
      stores[k] = string.format("c%d[i] = %s", k, value)
    end
    named[k] = string.format("columns[%q] = c%d", key, k)
  end
  return string.format([[
local cast, newTable, sharedLanes = ...
return function(pack, count, columns, constants, shared)
  local d, u = cast("const double *", pack), cast("const uint8_t *", pack)
  %s
  for i = 1, count do
    local dn = (i - 1) * %d
    local un = dn * 8
    %s
  end
  %s
end]], table.concat(made, "\n  "), size, table.concat(stores, "\n    "), table.concat(named, "\n  "))
end

local loadSource = loadstring or load
local fillers = { [false] = {}, [true] = {} }

local function fillerOf(description, columns)
  local fill = fillers[columns][description]
  if not fill then
    local source = (columns and columnsSource or tablesSource)(parse(description))
    if columns then
      fill = assert(loadSource(source, "=scorlane.chart.packs"))(ffi.cast, newTable, sharedLanes)
    else
      fill = assert(loadSource(source, "=scorlane.chart.packs"))(ffi.cast, lanesOf)
    end
    fillers[columns][description] = fill
  end
  return fill
end

--- Fills the tables of `pending` (the native module's list of packs: list,
-- pack, count, description, and again) from their packs, as a list of tables
-- or, with `columns`, a table of columns; `constants` are the strings the
-- packs name.
function M.unpack(pending, constants, columns)
  local shared = {}  -- the lists of lanes the chords of a chart share, by bits
  for i = 1, #pending, 4 do
    fillerOf(pending[i + 3], columns)(pending[i + 1], pending[i + 2], pending[i], constants, shared)
  end
end

return M
