-- The conventions chart games disagree on, settled for one chart: the
-- caller's options first, then the chart's song.ini, then the defaults of the
-- newest open games.

local KNOWN = {
  hopoThreshold = "number", sustainCutoff = "number", starPowerNote = "any",
  chordSnap = "number", chordFretStrum = "boolean",
}

-- A song.ini value as a number, or nil.
local function number(settings, key)
  return tonumber(settings[key] or "")
end

--- The options for a chart of `resolution` ticks per quarter note; an error
-- message (second result) for an option that is unknown or of the wrong type.
local function settleOptions(given, settings, resolution)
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
  options.hopoThreshold = given.hopoThreshold or number(settings, "hopo_frequency")
    or (settings.eighthnote_hopo == "1" or settings.eighthnote_hopo == "true")
       and math.floor(resolution / 2) + 1
    or math.floor(resolution / 3) + 1
  -- Sustains shorter than this are plain notes.
  options.sustainCutoff = given.sustainCutoff or number(settings, "sustain_cutoff_threshold")
    or math.floor(resolution / 3)
  -- Star power on 116, or on 103 ("auto": 103 only where the track has no 116).
  local iniStar = number(settings, "multiplier_note") or number(settings, "star_power_note")
  options.starPowerNote = given.starPowerNote or (iniStar == 103 and 103) or "auto"
  if options.starPowerNote ~= "auto" and options.starPowerNote ~= 103
      and options.starPowerNote ~= 116 then
    return nil, "option starPowerNote is 116, 103 or \"auto\", not " .. tostring(options.starPowerNote)
  end
  -- Gems up to this many ticks after a chord's first one join it (0: only at one tick).
  options.chordSnap = given.chordSnap or 0
  -- A single note whose fret was part of the chord before is a strum.
  if given.chordFretStrum == nil then options.chordFretStrum = true
  else options.chordFretStrum = given.chordFretStrum end
  return options
end

return settleOptions
