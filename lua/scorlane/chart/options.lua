-- The conventions chart games disagree on, settled for one chart: the
-- caller's options first, then the chart's song.ini, then the defaults of the
-- newest open games.

local KNOWN = {
  hopoThreshold = "number", sustainCutoff = "number", starPowerNote = "any",
  chordSnap = "number", chordFretStrum = "boolean", shape = "string",
}

-- A song.ini value as a number, or nil.
local function number(settings, key)
  return tonumber(settings[key] or "")
end

--- The options for a chart, and whether song.ini asks for eighth-note HOPOs;
-- or nil and an error message for an option that is unknown or of the wrong
-- type. The thresholds neither given nor in song.ini are left out: their
-- defaults hang on the file's resolution, which the native reader knows.
local function settleOptions(given, settings)
  given = given or {}
  for key, value in pairs(given) do
    local kind = KNOWN[key]
    if not kind then return nil, "unknown option '" .. tostring(key) .. "'" end
    if kind ~= "any" and type(value) ~= kind then
      return nil, "option " .. key .. " is " .. type(value) .. ", not a " .. kind
    end
  end
  local options = {}
  -- A single note starting within this many ticks of the one before is a HOPO.
  -- By default resolution / 3 + 1; with eighthnote_hopo, resolution / 2 + 1.
  options.hopoThreshold = given.hopoThreshold or number(settings, "hopo_frequency")
  local eighthNoteHopo = settings.eighthnote_hopo == "1" or settings.eighthnote_hopo == "true"
  -- Sustains shorter than this are plain notes; by default resolution / 3.
  options.sustainCutoff = given.sustainCutoff or number(settings, "sustain_cutoff_threshold")
  -- Star power on 116, or on 103 ("auto": 103 only where the track has no 116).
  local iniStar = number(settings, "multiplier_note") or number(settings, "star_power_note")
  options.starPowerNote = given.starPowerNote or (iniStar == 103 and 103) or "auto"
  if options.starPowerNote ~= "auto" and options.starPowerNote ~= 103
      and options.starPowerNote ~= 116 then
    return nil, "option starPowerNote is 116, 103 or \"auto\", not " .. tostring(options.starPowerNote)
  end
  -- Gems up to this many ticks after a chord's first one join it (0: only at one tick).
  options.chordSnap = given.chordSnap or 0
  -- Each list of records as a list of tables, or as one table of columns.
  options.shape = given.shape or "tables"
  if options.shape ~= "tables" and options.shape ~= "columns" then
    return nil, "option shape is 'tables' or 'columns', not '" .. options.shape .. "'"
  end
  -- A single note whose fret was part of the chord before is a strum.
  if given.chordFretStrum == nil then options.chordFretStrum = true
  else options.chordFretStrum = given.chordFretStrum end
  return options, eighthNoteHopo
end

return settleOptions
