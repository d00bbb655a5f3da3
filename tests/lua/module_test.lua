-- require("scorlane") and its timing helpers, with figures worked out by hand.
-- Run with the native module scorlane/core in NATIVE_MODULE_DIR, and with the
-- plain library alone there.
--   lua5.1 module_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
package.path = luaDir .. "/?.lua;" .. package.path
-- The native folder, added as the examples and the game add theirs.
local cpathBefore = package.cpath
require("scorlane.cpath").addFolders(nativeDir)

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local hex, track, smf, check, same = F.hex, F.track, F.smf, F.check, F.same

local scorlane = require("scorlane")

-- The module --------------------------------------------------------------

do  -- Folders go in front of package.cpath under the platform's library names, once.
  local sep = package.config:sub(1, 1)
  local ext = sep == "\\" and "dll" or "so"
  same("the native folder in front", nativeDir:gsub("[/\\]+$", "") .. sep .. "?." .. ext .. ";" .. cpathBefore,
       package.cpath)
  local saved = package.cpath
  local cpath = require("scorlane.cpath")
  cpath.addFolders("a/b/", nil, "", "c\\")
  cpath.addFolders("a/b")
  same("each folder once, trailing separators dropped, nil and empty skipped",
       "a/b" .. sep .. "?." .. ext .. ";c" .. sep .. "?." .. ext .. ";" .. saved, package.cpath)
  package.cpath = saved
end

-- With the native module, bytes are read in place; without it, through a file.
local inPlace = scorlane.nativePath:find("core", 1, true) ~= nil
check("load is the native module's own function, or a wrapper of the plain library's",
      (debug.getinfo(scorlane.load, "S").what == "C") == inPlace, scorlane.nativePath)
if not inPlace then
  for _, name in ipairs({ "events", "eventsbytes", "write", "save", "decoder", "chart", "chartbytes" }) do
    -- Raised at the caller's line, as an argument error is.
    local ok, message = pcall(function()
      local result = scorlane[name]("x")  -- not a tail call: this line is the caller's position
      return result
    end)
    check(name .. " without the native module says what it needs, where it was called",
          not ok and message:find("module_test.lua:%d+: scorlane%." .. name ..
                                  " needs the native module scorlane/core"), message)
  end
end
do  -- A file or a string that gives no song gives nil and why, in the same words
  -- with the plain library, except where only the native reader can tell.
  local head = "MThd" .. F.bigEndian(6, 4) .. F.bigEndian(1, 2) .. F.bigEndian(2, 2) .. F.bigEndian(96, 2)
  local oneTrackOfTwo = head .. track(hex("00 ff 2f 00"))
  local cases = {
    { "missing", F.missingFile, nil, "^no%-such%-folder/missing%.mid: No such file or directory$" },
    { "empty", F.writeFile(""), "", ": is empty$" },
    { "too short", F.writeFile("MThd\0\0"), "MThd\0\0",
      ": is too short for a Standard MIDI File %(6 bytes; its header alone takes 14%)$" },
    { "not MIDI", F.writeFile("RIFF....RMID"), "RIFF....RMID",
      ": is not a Standard MIDI File %(it does not start with MThd%)$" },
    { "a track missing", F.writeFile(oneTrackOfTwo), oneTrackOfTwo,
      inPlace and ": is a damaged Standard MIDI File %(its header declares 2 track chunks, and fewer are there%)$"
             or ": is a damaged Standard MIDI File" },
    { "a folder", F.directory, nil, inPlace and "^%.: is a folder, not a file$" or "^%.: " },
  }
  for _, case in ipairs(cases) do
    local name, path, data, pattern = case[1], case[2], case[3], case[4]
    local song, reason = scorlane.load(path)
    check("load, " .. name .. ": nil and why", song == nil and reason
          and reason:sub(1, #path + 2) == path .. ": " and reason:find(pattern), reason)
    if data then
      song, reason = scorlane.loadbytes(data)
      check("loadbytes, " .. name .. ": nil and why", song == nil and reason
            and reason:find("^the data " .. pattern:sub(3)), reason)
    end
  end
  local song, reason = scorlane.load(nil)
  check("load of no name: nil and why", song == nil and reason == "a file name is a string, not nil", reason)
  song, reason = scorlane.load(42)
  check("load of a number: the file of that name", song == nil and reason == "42: No such file or directory",
        reason)
end

do  -- A native library built for another Lua is refused, naming both versions.
  local library = F.writeFile("not a library")
  local marker = library .. ".lua-version"
  local file = assert(io.open(marker, "wb"))
  file:write("Lua 9.9\n")
  file:close()
  package.loaded.scorlane = nil
  local savedCpath = package.cpath
  package.cpath = library  -- a template without "?" names this file for any module
  local ok, message = pcall(require, "scorlane")
  package.cpath = savedCpath
  package.loaded.scorlane = scorlane
  os.remove(marker)
  check("a library of another Lua is refused with both versions named, without a position", not ok and
        tostring(message):find("^scorlane: " .. library:gsub("%p", "%%%0") .. " was built for Lua 9%.9, and this is "
                               .. _VERSION:gsub("%p", "%%%0")), message)
  -- The plain library is checked too: a template that names it alone.
  local base = F.writeFile("")
  local plain, plainMarker = base .. "scorlane", base .. "scorlane.lua-version"
  for path, text in pairs({ [plain] = "not a library", [plainMarker] = "Lua 9.8" }) do
    local f = assert(io.open(path, "wb"))
    f:write(text)
    f:close()
  end
  package.loaded.scorlane = nil
  package.cpath = base .. "?"
  ok, message = pcall(require, "scorlane")
  package.cpath = savedCpath
  package.loaded.scorlane = scorlane
  os.remove(plain)
  os.remove(plainMarker)
  check("a plain library of another Lua is refused too", not ok and
        tostring(message):find("scorlane: " .. plain .. " was built for Lua 9.8", 1, true), message)
end

do  -- A native library that cannot be found names the paths tried.
  package.loaded.scorlane = nil
  local savedCpath = package.cpath
  package.cpath = "nowhere/?.so"
  local ok, message = pcall(require, "scorlane")
  package.cpath = savedCpath
  package.loaded.scorlane = scorlane
  check("missing native library", not ok and tostring(message):find("nowhere/scorlane.so", 1, true),
        message)
end

-- require("scorlane") again with another package.cpath: its error, or the module.
local function requireWith(cpath)
  package.loaded.scorlane = nil
  local savedCpath = package.cpath
  package.cpath = cpath
  -- Called from a Lua function, as a script calls it: the messages must carry no
  -- position of this caller's either.
  local ok, result = pcall(function()
    local module = require("scorlane")
    return module
  end)
  package.cpath = savedCpath
  package.loaded.scorlane = scorlane
  return ok, result
end

do  -- The search names every file tried, the native module's under its folder, in
    -- a message of its own (no position of the module's prefixed).
  local ok, message = requireWith("nowhere/?.so;elsewhere/?.dll")
  message = tostring(message)
  check("not found: the message starts with what happened", not ok and
        message:find("^scorlane: native library not found along package.cpath:"), message)
  local sep = package.config:sub(1, 1)
  for _, tried in ipairs({ "nowhere/scorlane" .. sep .. "core.so", "elsewhere/scorlane" .. sep .. "core.dll",
                           "nowhere/scorlane.so", "elsewhere/scorlane.dll" }) do
    check("not found: names " .. tried, message:find("'" .. tried .. "'", 1, true), message)
  end
end

do  -- A library that cannot be opened, or bound: each says so. The files are
    -- text, named as libraries: "?" in a template of a temporary name of our own.
  local ext = package.config:sub(1, 1) == "\\" and "dll" or "so"
  local base = os.tmpname()
  os.remove(base)
  local function writeText(path)
    local file = io.open(path, "wb")
    if not file then return false end
    file:write("not a library")
    file:close()
    return true
  end
  if writeText(base .. "-scorlane." .. ext) then
    local ok, message = requireWith(base .. "-?." .. ext)
    check("a plain library that cannot be bound", not ok and
          tostring(message):find("^scorlane: cannot bind Scorlane in '"), message)
    os.remove(base .. "-scorlane." .. ext)
  end
  -- The native module lives in a folder scorlane/, made here where a shell can.
  if ext == "so" and os.execute("mkdir -p '" .. base .. "/scorlane'") then
    writeText(base .. "/scorlane/core.so")
    local ok, message = requireWith(base .. "/?.so")
    check("a native module that cannot be opened", not ok and
          tostring(message):find("^scorlane: cannot open '.*scorlane/core%.so'"), message)
    os.remove(base .. "/scorlane/core.so")
    os.remove(base .. "/scorlane")
    os.remove(base)
  end
end

do  -- Every function the module documents is there.
  local names = { "load", "loadbytes", "events", "eventsbytes", "write", "save", "fromsong", "builder",
                  "timing", "notes", "window", "lyrics", "utf8", "decoder" }
  local missing = {}
  for _, name in ipairs(names) do
    if type(scorlane[name]) ~= "function" then missing[#missing + 1] = name end
  end
  same("every documented function", {}, missing)
end

do  -- Arrays made at their final size: empty, whatever the counts asked for.
  local arrays = require("scorlane.arrays")
  local makers = { arrays.new }
  if inPlace then
    local core = package.loadlib(scorlane.nativePath, "luaopen_scorlane_core")()
    makers[2] = function(count) return core.newtable(count, 0) end
    for _, counts in ipairs({ { "x", {} }, { -5, 2 ^ 40 }, { 0 / 0, 3.5 } }) do
      local made = core.newtable(counts[1], counts[2])
      check("newtable of odd counts is an empty table", type(made) == "table" and next(made) == nil)
    end
  end
  for _, make in ipairs(makers) do
    local made = make(1000)
    check("an array made at its size is empty", type(made) == "table" and next(made) == nil and #made == 0)
    for i = 1, 1000 do made[i] = i end
    check("and takes its entries", #made == 1000)
  end
end

-- Timing ----------------------------------------------------------------------

-- 480 ticks per quarter; 120 bpm at 0, 60 bpm at 960, 240 bpm at 1920.
-- Meters: 4/4 at 0, 3/4 at 3840 (bar 3), 6/8 at 6720 (bar 5).
local conductor = track(hex("00 ff 51 03 07 a1 20  00 ff 58 04 04 02 18 08"
    .. "  87 40 ff 51 03 0f 42 40"              -- +960: 1000000 us
    .. "  87 40 ff 51 03 03 d0 90"              -- +960: 250000 us
    .. "  8f 00 ff 58 04 03 02 18 08"           -- +1920 = 3840
    .. "  96 40 ff 58 04 06 03 18 08"           -- +2880 = 6720
    .. "  00 ff 2f 00"))
local song = scorlane.load(F.writeFile(smf(1, 480, { conductor })))
local timing = scorlane.timing(song)

local secondsCases = {  -- tick, seconds
  { 0, 0 }, { 480, 0.5 }, { 960, 1.0 }, { 1440, 2.0 }, { 1920, 3.0 }, { 2400, 3.25 }, { 3840, 4.0 },
}
for _, case in ipairs(secondsCases) do
  check("seconds at tick " .. case[1], timing:seconds(case[1]) == case[2], timing:seconds(case[1]))
  check("ticks at " .. case[2] .. " s", timing:ticks(case[2]) == case[1], timing:ticks(case[2]))
end
check("ticks at 2.5 s", timing:ticks(2.5) == 1680, timing:ticks(2.5))
check("ticks at 3.125 s", timing:ticks(3.125) == 2160, timing:ticks(3.125))

local barCases = {  -- tick, bar, beat, ticks into the beat
  { 0, 1, 1, 0 }, { 1919, 1, 4, 479 }, { 1920, 2, 1, 0 }, { 3840, 3, 1, 0 },
  { 3840 + 1440 + 480 + 10, 4, 2, 10 }, { 6720, 5, 1, 0 }, { 6720 + 250, 5, 2, 10 },
  { 6720 + 1440, 6, 1, 0 },
}
for _, case in ipairs(barCases) do
  same("bar and beat at tick " .. case[1], { case[2], case[3], case[4] }, { timing:barbeat(case[1]) })
end

same("tempo at ticks", { 120, 120, 60, 60, 240 },
     { timing:bpm(-1), timing:bpm(959), timing:bpm(960), timing:bpm(1919), timing:bpm(100000) })
same("bar starts", { 0, 1920, 3840, 5280, 6720, 8160 },
     { timing:barTick(1), timing:barTick(2), timing:barTick(3), timing:barTick(4), timing:barTick(5),
       timing:barTick(6) })

do  -- No tempo map: 120 bpm. No meter map: 4/4. A meter change mid-bar starts a bar.
  local plain = scorlane.load(F.writeFile(smf(0, 96, {
    track(hex("60 ff 58 04 03 02 18 08  00 ff 2f 00")) })))
  local t = scorlane.timing(plain)
  check("120 bpm by default", t:seconds(96) == 0.5, t:seconds(96))
  same("a meter change mid-bar starts a bar", { 2, 1, 0 }, { t:barbeat(96) })
  same("4/4 before the first meter", { 1, 1, 95 }, { t:barbeat(95) })
end

do  -- The first tempo comes later: 120 bpm until then.
  local late = scorlane.load(F.writeFile(smf(0, 100, {
    track(hex("64 ff 51 03 0f 42 40  00 ff 2f 00")) })))
  local t = scorlane.timing(late)
  check("120 bpm before the first tempo", t:seconds(100) == 0.5, t:seconds(100))
  check("the later tempo", t:seconds(200) == 1.5, t:seconds(200))
end

-- Notes in time order, and the notes sounding in a window ---------------------

local twoTracks = scorlane.load(F.writeFile(smf(1, 480, {
  track(hex("00 ff 2f 00")),                                        -- 120 bpm throughout
  track(hex("00 90 3c 40  83 60 3c 00  00 3e 40  83 60 3e 00")),   -- 60: 0-480, 62: 480-960
  track(hex("00 90 30 40  87 40 30 00  00 90 32 40  00 32 00")),   -- 48: 0-960, 50: 960-960
})))
do
  local notes, tracks = scorlane.notes(twoTracks)
  local keys = {}
  for i, note in ipairs(notes) do keys[i] = note.notenum end
  same("notes merged in time order", { 60, 48, 62, 50 }, keys)
  same("their tracks", { 2, 3, 2, 3 }, tracks)
  check("the song's own note tables", notes[1] == twoTracks[2][1], "a copy")
end

do
  local window = scorlane.window(twoTracks)
  local function keysSounding(from, to)
    local notes = window:sounding(from, to)
    local keys = {}
    for i, note in ipairs(notes) do keys[i] = note.notenum end
    return keys
  end
  same("window at the start", { 60, 48 }, keysSounding(0, 0.1))
  same("window across a note boundary", { 60, 48, 62 }, keysSounding(0.4, 0.6))
  same("a note ending at the window start is over", { 48, 62 }, keysSounding(0.5, 0.6))
  same("a zero-length note inside the window", { 50 }, keysSounding(1.0, 1.1))
  same("past the end", {}, keysSounding(2, 3))
end

-- Songs from strings -------------------------------------------------------------

do
  local dataDir = (arg[0]:match("^(.*)[/\\]") or ".") .. "/../data/"
  local files = { dataDir .. "../../examples/demo.mid" }
  for _, name in ipairs({ "chinese-lyrics-gbk-bends.mid", "chinese-lyrics-utf8.mid",
                          "sysex.mid", "test-c-major-scale.mid" }) do
    files[#files + 1] = dataDir .. name
  end
  -- Every file loadbytes writes, to check that none is left.
  local written = {}
  local open = io.open
  io.open = function(path, mode)
    if mode == "wb" then written[#written + 1] = path end
    return open(path, mode)
  end
  local function readAll(path)
    local f = assert(open(path, "rb"))
    local data = f:read("*a")
    f:close()
    return data
  end
  for _, path in ipairs(files) do
    local fromFile = scorlane.load(path)
    local fromBytes = scorlane.loadbytes(readAll(path))
    check("loadbytes gives load's table: " .. path:match("[^/\\]+$"),
          fromFile and F.difference(fromFile, fromBytes) == nil, F.difference(fromFile, fromBytes))
  end
  for _, bytes in ipairs({ "", "not a MIDI file", "MThd" }) do
    local song, reason = scorlane.loadbytes(bytes)
    check("loadbytes of other bytes gives nil and why: " .. F.describe(bytes),
          song == nil and type(reason) == "string" and reason:find("^the data "), reason)
  end
  for _ = 1, 200 do scorlane.loadbytes(readAll(files[1])) end
  io.open = open
  local left = 0
  for _, path in ipairs(written) do
    local f = open(path, "rb")
    if f then
      f:close()
      left = left + 1
    end
  end
  if inPlace then
    check("loadbytes writes no file", #written == 0, #written)
  else
    check("loadbytes leaves no file", #written >= 208 and left == 0, left .. " of " .. #written)
  end

  local ok, message = pcall(function()
    local song = scorlane.loadbytes(42)  -- the error's position: this line, the caller's
    return song
  end)
  check("loadbytes of a number raises an argument error at the caller's line",
        not ok and message:find("module_test.lua:%d+: bad argument #1 to 'loadbytes' %(string expected, got number%)"),
        message)
  if not inPlace then  -- the temporary file's failures
    local tmpname = os.tmpname
    os.tmpname = function() error("no names left") end
    local song, failure = scorlane.loadbytes(readAll(files[1]))
    os.tmpname = tmpname
    check("no temporary name: nil and a message", song == nil and failure:find("no names left", 1, true),
          failure)
    if package.config:sub(1, 1) == "/" then
      os.tmpname = function() return F.missingFile end
      song, failure = scorlane.loadbytes(readAll(files[1]))
      os.tmpname = tmpname
      check("an unwritable temporary file: nil and a message",
            song == nil and failure:find("cannot write a temporary file", 1, true), failure)
    end
  end
end

do  -- The fallback through a temporary file removes it on every path: a load that
    -- gives a song, no song, or raises; a file that cannot be opened or written.
  local makeLoadbytes = require("scorlane.loadbytes")
  local open, paths = io.open, {}
  local function exists(path)
    local f = open(path, "rb")
    if f then f:close() end
    return f ~= nil
  end
  -- io.open, recording the files opened for writing; `failure` makes it fail
  -- ("open") or gives a file whose writes fail ("write").
  local failure
  io.open = function(path, mode)
    if mode ~= "wb" then return open(path, mode) end
    paths[#paths + 1] = path
    local file = open(path, mode)  -- made, as os.tmpname makes it on POSIX
    if failure == "open" then
      if file then file:close() end
      return nil, path .. ": Permission denied"
    elseif failure == "write" then
      return { write = function() return nil, "No space left on device" end,
               close = function() return file:close() end }
    end
    return file
  end
  local loads = {
    { "a song", function(path)
      local file = open(path, "rb")
      local bytes = file:read("*a")
      file:close()  -- Windows removes no file that is open
      return { bytes = bytes }
    end },
    { "no song", function() end },
    { "a raise", function() error("load failed", 0) end },
  }
  local results = {}
  for _, case in ipairs(loads) do
    local ok, song = pcall(makeLoadbytes(case[2]), "MThd")
    results[#results + 1] = { case[1], ok, ok and song and song.bytes or (not ok and song) or nil }
  end
  failure = "open"
  results[#results + 1] = { "open", makeLoadbytes(loads[1][2])("MThd") }
  failure = "write"
  results[#results + 1] = { "write", makeLoadbytes(loads[1][2])("MThd") }
  io.open = open
  same("what the fallback gives", {
    { "a song", true, "MThd" }, { "no song", true }, { "a raise", false, "load failed" },
    { "open", nil, "scorlane.loadbytes: cannot write a temporary file: " .. paths[4] .. ": Permission denied" },
    { "write", nil, "scorlane.loadbytes: cannot write a temporary file: No space left on device" },
  }, results)
  local left = {}
  for _, path in ipairs(paths) do
    if exists(path) then left[#left + 1] = path end
  end
  same("no temporary file left", {}, left)
end

do  -- On Windows the temporary file goes to the folder TEMP (or TMP) names, under a
    -- name of its own per call (os.tmpname names a file in the drive's root), or
    -- is os.tmpname's without either. Tried here with Windows' package.config, and
    -- the environment and the files stood in for.
  local config, getenv, tmpname, open, remove = package.config, os.getenv, os.tmpname, io.open, os.remove
  package.loaded["scorlane.loadbytes"] = nil
  package.config = "\\\n;\n?\n!\n-\n"
  local makeLoadbytes = require("scorlane.loadbytes")
  package.config = config
  package.loaded["scorlane.loadbytes"] = nil
  local env, existing, written, removed = {}, {}, {}, {}
  os.getenv = function(name) return env[name] end
  os.tmpname = function() return "\\s1v4." end
  io.open = function(path, mode)
    if mode == "rb" then return existing[path] and { close = function() end } or nil end
    written[#written + 1] = path
    return { write = function() return true end, close = function() return true end }
  end
  os.remove = function(path) removed[#removed + 1] = path end
  local loadbytes = makeLoadbytes(function(path) return { path = path } end)
  env.TEMP = "C:\\Users\\me\\AppData\\Local\\Temp\\"
  local first, second = loadbytes("a").path, loadbytes("b").path
  env.TEMP, env.TMP = nil, "D:\\tmp"
  local fromTmp = loadbytes("c").path
  env.TMP = ""
  local fromTmpname = loadbytes("d").path
  env.TMP = "D:\\tmp"
  existing[loadbytes("e").path] = true     -- a name taken: the next one is tried
  local afterTaken = loadbytes("f").path
  os.getenv, os.tmpname, io.open, os.remove = getenv, tmpname, open, remove
  check("in TEMP, trailing separators dropped",
        first:find("^C:\\Users\\me\\AppData\\Local\\Temp\\scorlane%-s1v4%-%x+%-%d+%-%d+%.mid$"), first)
  check("a name of its own per call", first ~= second, first)
  check("in TMP without TEMP", fromTmp:find("^D:\\tmp\\scorlane%-"), fromTmp)
  same("os.tmpname's name without either", "\\s1v4.", fromTmpname)
  check("a taken name is passed over", not existing[afterTaken] and afterTaken:find("^D:\\tmp\\scorlane%-"),
        afterTaken)
  same("each file written is removed", written, removed)
end

F.finish()
