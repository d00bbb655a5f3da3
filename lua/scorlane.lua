-- scorlane: load Standard MIDI Files into Lua tables, and work with their time.
--
--   local scorlane = require("scorlane")
--   local song = scorlane.load("song.mid")       -- the native Scorlane function itself
--   local timing = scorlane.timing(song)
--   print(timing:seconds(song[2][1].noteon))
--
-- This file finds the native module scorlane/core (core.so or core.dll)
-- along package.cpath, or else the plain library (scorlane.so or scorlane.dll)
-- and its one function, Scorlane. The helpers, in the folder scorlane/ beside
-- it, are plain Lua working on the table Scorlane returns; they never change it.

local M = {}

local searchPath = require("scorlane.cpath").search
local reason = require("scorlane.reason")

-- The build leaves beside each native library the Lua it was built for
-- ("Lua 5.4"). A library of another Lua is refused here, naming both: the
-- loader would say only that a symbol is missing, or open it and crash.
local function refuseOtherLua(path)
  local file = io.open(path .. ".lua-version", "rb")
  if not file then return end
  local builtFor = (file:read("*l") or ""):gsub("%s+$", "")
  file:close()
  if builtFor == "" or builtFor == _VERSION then return end
  local version = _VERSION:match("%d+%.%d+") or _VERSION
  error(string.format("scorlane: %s was built for %s, and this is %s: build it for %s "
                      .. "(scripts/demo.sh --lua %s builds build-lua%s/)", path, builtFor, _VERSION,
                      _VERSION, version, version), 3)
end

-- The native module scorlane/core (core.so or core.dll) gives the song table
-- and the event lists, from files and from bytes read in place. Without it,
-- the plain library scorlane.so (scorlane.dll) gives the song table alone.
local corePath, coreTried = searchPath("scorlane.core", package.cpath)
local core
if corePath then
  refuseOtherLua(corePath)
  local open, openError = package.loadlib(corePath, "luaopen_scorlane_core")
  if not open then
    error("scorlane: cannot open '" .. corePath .. "': " .. tostring(openError), 2)
  end
  core = open()
end

local nativePath, native = corePath, core and core.load
if not core then
  local tried
  nativePath, tried = searchPath("scorlane", package.cpath)
  if not nativePath then
    error("scorlane: native library not found along package.cpath:" .. coreTried .. tried, 2)
  end
  refuseOtherLua(nativePath)
  local bindError
  native, bindError = package.loadlib(nativePath, "Scorlane")
  if not native then
    error("scorlane: cannot bind Scorlane in '" .. nativePath .. "': " .. tostring(bindError), 2)
  end
end

-- Stands in for the functions that only the native module gives.
local function needsCore(name)
  return function()
    error("scorlane." .. name .. " needs the native module scorlane/core along package.cpath ("
          .. nativePath .. " is the plain library)", 2)
  end
end

--- Loads a MIDI file: the result table, or nil and the reason
-- ("x.mid: No such file or directory"). The native module's load; the plain
-- library's Scorlane gives no reason, so one is looked for here.
M.load = core and core.load or function(path)
  local song = native(path)
  if song then return song end
  return nil, reason.ofFile(path)
end
--- Where the native library was found: scorlane/core, or the plain library.
M.nativePath = nativePath

--- Loads a MIDI file held in a string: what load gives for a file of those
-- bytes. The native module reads the string in place; without it the bytes go
-- through a temporary file (scorlane/loadbytes.lua).
M.loadbytes = core and core.loadbytes or require("scorlane.loadbytes")(native, reason.ofData)

--- Every event of a MIDI file, and of one held in a string.
M.events = core and core.events or needsCore("events")
M.eventsbytes = core and core.eventsbytes or needsCore("eventsbytes")
--- The bytes of a MIDI file made from events, and such a file saved whole.
-- The native module gives what it cannot write as nil, the sentence and its
-- fields; here the sentence is raised at the caller's line.
M.write, M.save = needsCore("write"), needsCore("save")
if core then
  function M.write(events, options)
    local bytes, message, refusal = core.write(events, options)
    if refusal then error(message, 2) end
    return bytes, message
  end
  function M.save(events, path, options)
    local saved, message, refusal = core.save(events, path, options)
    if refusal then error(message, 2) end
    return saved, message
  end
end
--- The events that write a song table back (scorlane/fromsong.lua).
M.fromsong = require("scorlane.fromsong")
--- A small builder of songs from scratch (scorlane/builder.lua), writing
-- through the native module's write and save, whose refusals it explains.
M.builder = require("scorlane.builder")(core and core.write or M.write, core and core.save or M.save)

--- Prepares a song's tempo and meter maps: seconds, ticks and bars (scorlane/timing.lua).
M.timing = require("scorlane.timing")
--- Every note in time order, and their tracks (scorlane/notes.lua).
if core then
  require("scorlane.arrays").useNative(core.newtable)
  require("scorlane.natives").use(core)
end
M.notes = require("scorlane.notes")
--- Prepares a song for queries of the notes sounding in a window of seconds
-- (scorlane/window.lua).
M.window = require("scorlane.window")
--- A rhythm-game chart (notes.mid, song.ini) as lanes a game plays
-- (scorlane/chart.lua): from its events or a path, or from its bytes.
local readChart = require("scorlane.chart")
M.chart, M.chartbytes = needsCore("chart"), needsCore("chartbytes")
if core then
  function M.chart(source, ini, options)
    local chart, reason = readChart(M, core.chart, source, ini, options, false)
    return chart, reason
  end
  function M.chartbytes(data, ini, options)
    local chart, reason = readChart(M, core.chart, data, ini, options, true)
    return chart, reason
  end
end
--- Songs heard through FluidSynth (scorlane/player.lua): a player of a path,
-- events or song table, or of bytes, and a song rendered into a WAV file.
local player = require("scorlane.player")
M.player, M.playerbytes, M.renderwav = needsCore("player"), needsCore("playerbytes"), needsCore("renderwav")
if core then
  function M.player(source, options)
    local made, why = player.player(M, core, source, options, false, 2)
    return made, why
  end
  function M.playerbytes(data, options)
    local made, why = player.player(M, core, data, options, true, 2)
    return made, why
  end
  function M.renderwav(source, path, options)
    local done, why = player.renderwav(M, core, source, path, options)
    return done, why
  end
end
M.findsoundfont = player.findSoundFont
--- A stem (16-bit frames) at another speed with its pitch kept, through
-- SoundTouch: the native module's stretcher as it stands.
M.stretcher = core and core.stretcher or needsCore("stretcher")
--- A song's lyrics as display lines (scorlane/lyrics.lua).
M.lyrics = require("scorlane.lyrics")
--- A text as valid UTF-8 (scorlane/utf8.lua).
M.utf8 = require("scorlane.utf8")
--- A function decoding texts of a legacy encoding ("shift_jis", "gbk",
-- "windows-1251" ...) to UTF-8, for utf8 and lyrics, through the platform's
-- converters: decoder(name) gives it, or nil and a message.
M.decoder = needsCore("decoder")
if core then
  local characters = require("scorlane.characters")
  -- Remembers each decoder's encoding, so that lyrics reads the marks of a
  -- double-byte encoding where its characters start (scorlane/characters.lua).
  M.decoder = function(name)
    local decode, message = core.decoder(name)
    if decode then characters.remember(decode, name) end
    return decode, message
  end
end

return M
