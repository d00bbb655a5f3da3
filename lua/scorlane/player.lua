-- Songs heard: a player renders a song through FluidSynth in chunks a host's
-- audio queue takes, in step with the seconds the other helpers give
-- (scorlane.player, scorlane.playerbytes, scorlane.renderwav).

local arguments = require("scorlane.arguments")

local P = {}

-- Where systems keep a General MIDI SoundFont, in the order tried after the
-- SCORLANE_SOUNDFONT environment variable.
P.SOUNDFONTS = {
  "/usr/share/sounds/sf2/default-GM.sf2",
  "/usr/share/sounds/sf2/FluidR3_GM.sf2",
  "/usr/share/sounds/sf2/sf_GMbank.sf2",
  "/usr/share/sounds/sf2/TimGM6mb.sf2",
  "/usr/share/soundfonts/default.sf2",
  "/usr/share/soundfonts/FluidR3_GM.sf2",
  "soundfont.sf2",
}

local function readable(path)
  local file = io.open(path, "rb")
  if not file then return false end
  file:close()
  return true
end

--- The first SoundFont found of SCORLANE_SOUNDFONT and P.SOUNDFONTS, or nil.
function P.findSoundFont()
  local chosen = os.getenv("SCORLANE_SOUNDFONT")
  if chosen and chosen ~= "" and readable(chosen) then return chosen end
  for _, path in ipairs(P.SOUNDFONTS) do
    if readable(path) then return path end
  end
  return nil
end

-- The options the native player takes: the caller's, less the keys only the
-- Lua side reads, with a SoundFont found when none is given. Nil and why when
-- there is none.
local LUA_ONLY = { tail = true }
local function nativeOptions(options, index, functionName, level)
  if options == nil then options = {} end
  if type(options) ~= "table" then
    arguments.fail(index, functionName, "table of options or nil expected, got " .. type(options), level)
  end
  local copy = {}
  for key, value in pairs(options) do
    if not LUA_ONLY[key] then copy[key] = value end
  end
  if copy.soundfont == nil and copy.soundfontbytes == nil then
    copy.soundfont = P.findSoundFont()
    if not copy.soundfont then
      return nil, "no SoundFont found: give soundfont = a path or soundfontbytes = its bytes, "
                  .. "set SCORLANE_SOUNDFONT, or install one (Debian: apt-get install csound-soundfont)"
    end
  elseif type(copy.soundfont) == "string" and copy.soundfontbytes == nil then
    local file, openError = io.open(copy.soundfont, "rb")
    if not file then return nil, "SoundFont " .. openError end
    file:close()
  end
  return copy
end

-- The bytes of a song given as a table: an event list as events gives it, or
-- a song table as load gives it.
local function bytesOf(scorlane, song)
  if type(song.resolution) == "number" then song = scorlane.fromsong(song) end
  return scorlane.write(song)
end

-- Calls the native `make`, raising its argument errors again at the caller's
-- line, `level` above this function, as the Lua side's own are.
local function callNative(level, make, ...)
  local ok, made, why = pcall(make, ...)
  if not ok then error((tostring(made):gsub("^.-:%d+: ", "")), level + 1) end
  return made, why
end

--- A player of `source`: a path, the events of a song, or its song table.
-- Nil and why when FluidSynth, the SoundFont or the song cannot be had.
-- `level`: where the caller to blame for a wrong argument is (2: the caller
-- of the function that called this one).
function P.player(scorlane, core, source, options, isBytes, level)
  local functionName = isBytes and "playerbytes" or "player"
  local kind = type(source)
  if kind ~= "string" and (isBytes or kind ~= "table") then
    arguments.fail(1, functionName, (isBytes and "string" or "path, events or song table")
                   .. " expected, got " .. kind, level)
  end
  local native, why = nativeOptions(options, 2, functionName, level + 1)
  if not native then return nil, why end
  if kind == "table" then source = bytesOf(scorlane, source) end
  -- Not tail calls: the levels counted must stand on every Lua.
  local made
  if isBytes or kind == "table" then
    made, why = callNative(level + 1, core.playerbytes, source, native)
  else
    made, why = callNative(level + 1, core.player, source, native)
  end
  return made, why
end

local function littleEndian(value, bytes)
  local out = {}
  for i = 1, bytes do
    out[i] = string.char(value % 256)
    value = math.floor(value / 256)
  end
  return table.concat(out)
end

local WAV_CHUNK = 65536  -- frames rendered per call

--- Renders `source` whole into the WAV file `path` (16-bit stereo), at
-- `options.speed` (1 unless given), with `options.tail` seconds heard (2 unless
-- given) after its last event for the sound to die away. Returns true, or nil
-- and why.
function P.renderwav(scorlane, core, source, path, options)
  if type(path) ~= "string" then arguments.fail(2, "renderwav", "string expected, got " .. type(path), 2) end
  local tail = type(options) == "table" and options.tail or 2
  arguments.number(tail, 3, "renderwav", "tail in seconds", 0, math.huge, false, 2)
  local player, why = P.player(scorlane, core, source, options, false, 3)
  if not player then return nil, why end
  local rate = player:rate()
  local frames = math.floor((player:length() / player:speed() + tail) * rate + 0.5)
  local file, openError = io.open(path, "wb")
  if not file then
    player:close()
    return nil, openError
  end
  local bytes = frames * 4
  file:write("RIFF", littleEndian(36 + bytes, 4), "WAVEfmt ", littleEndian(16, 4), littleEndian(1, 2),
             littleEndian(2, 2), littleEndian(rate, 4), littleEndian(rate * 4, 4), littleEndian(4, 2),
             littleEndian(16, 2), "data", littleEndian(bytes, 4))
  local left = frames
  while left > 0 do
    local count = math.min(left, WAV_CHUNK)
    local ok, writeError = file:write(player:render(count))
    if not ok then
      file:close()
      player:close()
      return nil, writeError
    end
    left = left - count
  end
  player:close()
  local closed, closeError = file:close()
  if not closed then return nil, closeError end
  return true
end

return P
