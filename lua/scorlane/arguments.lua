-- Argument checks of the helpers: a wrong argument raises at the caller's line
-- and names itself, as Lua's own functions do ("bad argument #1 to 'timing'
-- (song table expected, got string)"), instead of failing later deep inside a
-- helper with an arithmetic error on a nil.

local A = {}

-- Raises the argument error. `level` counts from the helper's caller as 1.
local function fail(index, functionName, message, level)
  error(string.format("bad argument #%d to '%s' (%s)", index, functionName, message), level + 2)
end
A.fail = fail

-- The fields each use of a song reads, with their types, in the order checked.
local SONG_FIELDS = {
  timing = { "resolution", "number", "bpm", "table", "beat", "table" },
  notes = {},
  lyrics = { "resolution", "number", "bpm", "table", "beat", "table", "lyric", "table", "text", "table" },
  fromsong = { "resolution", "number", "bpm", "table", "beat", "table", "lyric", "table",
               "marker", "table", "text", "table" },
}

--- Checks that `song` is a song table as scorlane.load gives it, with what
-- `use` (a key of SONG_FIELDS) reads; its tracks must be tables. `level`: 1
-- (the default) when the helper checking was called by the user directly.
function A.song(song, index, functionName, use, level)
  level = (level or 1) + 1
  if type(song) ~= "table" then
    fail(index, functionName, "song table expected, got " .. type(song), level)
  end
  local fields = SONG_FIELDS[use]
  for i = 1, #fields, 2 do
    local field, kind = fields[i], fields[i + 1]
    if type(song[field]) ~= kind then
      fail(index, functionName, string.format("song table expected: its %s is %s, not a %s", field,
                                              type(song[field]), kind), level)
    end
  end
  for k = 1, #song do
    if type(song[k]) ~= "table" then
      fail(index, functionName, string.format("song table expected: its track %d is %s, not a table",
                                              k, type(song[k])), level)
    end
  end
end

--- Raises "number expected" for argument `index` of a method, at the line
-- that called the method; for the methods called every frame, which check
-- their arguments' type only, inline, and call this when it is wrong.
function A.numberExpected(index, method, value)
  fail(index, method, "number expected, got " .. type(value), 2)
end

--- Checks that `value` is nil or of type `kind`, naming `what` it should be.
function A.optional(value, kind, index, functionName, what, level)
  if value ~= nil and type(value) ~= kind then
    fail(index, functionName, string.format("%s or nil expected, got %s", what, type(value)),
         (level or 1) + 1)
  end
end

local function show(value)
  if type(value) == "number" then return string.format("%.14g", value) end
  return tostring(value)
end

--- Checks that `value` is a number within [low, high], and whole when `whole`
-- is true: "velocity 0-127 expected, got 300" (the words of every range, in
-- C++ too: CheckNumberIn). A `high` of math.huge is "0 or more".
function A.number(value, index, functionName, what, low, high, whole, level)
  level = (level or 1) + 1
  if type(value) ~= "number" then
    fail(index, functionName, string.format("%s expected, got %s", what, type(value)), level)
  end
  if whole and value % 1 ~= 0 and value == value then
    fail(index, functionName, string.format("whole %s expected, got %s", what, show(value)), level)
  end
  if not (value >= low and value <= high) then
    local range = high == math.huge and show(low) .. " or more" or show(low) .. "-" .. show(high)
    fail(index, functionName, string.format("%s %s expected, got %s", what, range, show(value)), level)
  end
end

return A
