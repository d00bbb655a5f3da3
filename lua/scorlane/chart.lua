-- Rhythm-game charts (notes.mid and song.ini) read into what a game plays:
-- scorlane.chart(source [, ini [, options]]). The native module reads the
-- notes and settles the options (chart/ holds every rule of both); here the
-- arguments are checked and song.ini is read.

local arguments = require("scorlane.arguments")
local readSongIni = require("scorlane.chart.songini")
local packs = require("scorlane.chart.packs")

--- The chart of `source` (the events of a notes.mid as scorlane.events gives
-- them, or a path to one; with `bytes`, the file's bytes), read with the text
-- of its song.ini (`ini`; for a path, the song.ini beside it when not given)
-- and `options`, by `native` (the native module's chart). Returns the chart,
-- or nil and the reason the file gives none. Called by scorlane.chart and
-- scorlane.chartbytes, whose caller's line an argument error names.
local function readChart(scorlane, native, source, ini, options, bytes)
  local name = bytes and "chartbytes" or "chart"
  if bytes and type(source) ~= "string" then
    arguments.fail(1, name, "string expected, got " .. type(source), 2)
  elseif type(source) ~= "table" and type(source) ~= "string" then
    arguments.fail(1, name, "events or a path expected, got " .. type(source), 2)
  end
  arguments.optional(ini, "string", 2, name, "the text of a song.ini", 2)
  arguments.optional(options, "table", 3, name, "a table of options", 2)
  if ini == nil and type(source) == "string" and not bytes then
    local folder = source:match("^(.*[/\\])") or ""
    local file = io.open(folder .. "song.ini", "rb")
    if file then
      ini = file:read("*a")
      file:close()
    end
  end
  local settings = readSongIni(ini)
  local data, isBytes = source, bytes
  if type(source) == "table" then
    -- Events in hand are read as the file they make.
    local written, reason = scorlane.write(source)
    if not written then return nil, reason end
    data, isBytes = written, true
  end
  local usePacks = packs.usable()
  -- The chart (with its packs and their constants), or nil and why (and
  -- "options" when the caller's options are at fault).
  local chart, pending, constants = native(data, {
    bytes = isBytes, packs = usePacks, options = options, ini = settings })
  if not chart then
    if constants == "options" then arguments.fail(3, name, pending, 2) end
    return nil, pending
  end
  if usePacks then
    -- Out of memory while unpacking is a chart not read, as in the native module.
    local unpacked, problem = pcall(packs.unpack, pending, constants, chart.options.shape == "columns")
    if not unpacked then
      if problem == "not enough memory" then return nil, problem end
      error(problem, 0)
    end
  end
  chart.settings = settings
  return chart
end

return readChart
