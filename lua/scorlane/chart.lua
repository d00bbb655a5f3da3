-- Rhythm-game charts (notes.mid and song.ini) read into what a game plays:
-- scorlane.chart(source [, ini [, options]]). The native module reads the
-- notes; here the arguments are checked, song.ini is read and the options
-- settled.

local arguments = require("scorlane.arguments")
local readSongIni = require("scorlane.chart.songini")
local settleOptions = require("scorlane.chart.options")
local packs = require("scorlane.chart.packs")

-- What song.ini's value says of a switch: 1 on, -1 off, 0 nothing.
local function switch(value)
  if value == "1" or value == "true" then return 1 end
  if value == "0" or value == "false" then return -1 end
  return 0
end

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
  local settled, eighthNoteHopo = settleOptions(options, settings)
  if not settled then arguments.fail(3, name, eighthNoteHopo, 2) end
  local data, isBytes = source, bytes
  if type(source) == "table" then
    -- Events in hand are read as the file they make.
    local written, reason = scorlane.write(source)
    if not written then return nil, reason end
    data, isBytes = written, true
  end
  local columns = settled.shape == "columns"
  local chart, hopoThreshold, sustainCutoff, pending, constants = native(
    data, isBytes, settled.hopoThreshold, settled.sustainCutoff,
    settled.starPowerNote == "auto" and 0 or settled.starPowerNote, settled.chordSnap,
    settled.chordFretStrum, switch(settings.pro_drums), switch(settings.five_lane_drums),
    eighthNoteHopo, columns, packs.usable())
  if not chart then return nil, hopoThreshold end
  if pending then
    -- Out of memory while unpacking is a chart not read, as in the native module.
    local unpacked, problem = pcall(packs.unpack, pending, constants, columns)
    if not unpacked then
      if problem == "not enough memory" then return nil, problem end
      error(problem, 0)
    end
  end
  -- The thresholds not given hang on the file's resolution.
  settled.hopoThreshold = settled.hopoThreshold or hopoThreshold
  settled.sustainCutoff = settled.sustainCutoff or sustainCutoff
  chart.settings, chart.options = settings, settled
  return chart
end

return readChart
