-- The player, heard by its numbers: silence, pitch, onsets, loudness, bends,
-- mute, seek and repeatability of the sound FluidSynth renders from test
-- songs, on a SoundFont of one sine built here.
-- Usage: lua player_test.lua LUA_DIR NATIVE_DIR [FLUIDSYNTH_LIBRARY]
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
local library = arg[3]
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath
local here = (arg[0]:match("^(.*)[/\\]") or ".")

local F = dofile(here .. "/fixtures.lua")
local check = F.check

local scorlane = require("scorlane")
local S = dofile(here .. "/sound_fixtures.lua")(scorlane, library)
local RATE, sineFont = S.RATE, S.sineFont
local options, song, player, left, seconds = S.options, S.song, S.player, S.left, S.seconds
local rms, peak, frequency, cents, keyFrequency, onset =
  S.rms, S.peak, S.frequency, S.cents, S.keyFrequency, S.onset

-- Silence: exact zeros before the first note, and far below hearing where the
-- song rests.
do
  local p = player(song({ { { 69, 2, 1 }, { 69, 6, 1 } } }))  -- notes at 1 s and 3 s
  local s = left(p:render(seconds(4)))
  check("exact zeros before the first note", peak(s, 1, seconds(1)) == 0, peak(s, 1, seconds(1)))
  local rest = peak(s, seconds(1.6), seconds(2.9))
  check("a rest is far below hearing (under -90 dB)", rest < 10 ^ (-90 / 20), rest)
  check("the notes sound", peak(s, seconds(1.1), seconds(1.4)) > 0.01)
  local quiet = player(song({ {} }, { { { kind = "controlchange", time = 0, channel = 0,
                                           controller = 7, value = 100 } } }))
  check("a song with no notes renders silence", peak(left(quiet:render(4410)), 1, 4410) == 0)
end

-- Pitch: each held key at its frequency, within a cent, also far from the
-- sample's own key.
do
  local keys = { 45, 57, 60, 69, 76, 93 }
  local notes = {}
  for i, key in ipairs(keys) do notes[i] = { key, (i - 1) * 2, 2 } end
  local s = left(player(song({ notes })):render(seconds(#keys)))
  for i, key in ipairs(keys) do
    local from = seconds(i - 1) + seconds(0.1)
    local measured = frequency(s, from, from + seconds(0.7))
    local off = cents(measured, keyFrequency(key))
    check("key " .. key .. " within a cent of " .. keyFrequency(key) .. " Hz", math.abs(off) < 1,
          string.format("%.3f Hz, %.3f cents", measured, off))
  end
end

-- Onsets: each note starts within one buffer (1,024 frames) of its second,
-- across a tempo change; the times are the ones scorlane.timing gives.
do
  local tempo = { { kind = "tempo", time = 960, tempo = 250000 } }  -- 240 bpm from tick 960
  local bytes = song({ { { 69, 0.5, 0.25 }, { 69, 1.5, 0.25 }, { 69, 3, 0.5 }, { 69, 5, 0.5 } } },
                     { tempo })
  local timing = scorlane.timing(assert(scorlane.loadbytes(bytes)))
  local s = left(player(bytes):render(seconds(3)))
  for _, beat in ipairs({ 0.5, 1.5, 3, 5 }) do
    -- Each note starts after the one before has died away.
    local expected = seconds(timing:seconds(beat * 480)) + 1
    local heard = onset(s, expected - 2000, 0.001)
    check("a note at beat " .. beat .. " starts within 1,024 frames of its time",
          heard and heard >= expected and heard - expected < 1024,
          tostring(heard) .. " against " .. expected)
  end
end

-- Loudness follows the density of notes: one note, then a chord of four.
do
  local bytes = song({ { { 57, 0, 2 }, { 57, 2, 2 }, { 64, 2, 2 }, { 69, 2, 2 }, { 76, 2, 2 } } })
  local s = left(player(bytes):render(seconds(2)))
  local one, four = rms(s, seconds(0.2), seconds(0.9)), rms(s, seconds(1.2), seconds(1.9))
  check("four notes are louder than one", four > 1.5 * one, one .. " / " .. four)
end

-- Repeatability: the same bytes run to run and whatever the chunk size.
do
  local bytes = song({ { { 60, 0, 1 }, { 64, 0.5, 1 }, { 67, 1, 2 } }, { { 48, 0.25, 3, 80 } } },
                     { { { kind = "pitchbend", time = 600, channel = 0, value = 10000 } } })
  local whole = player(bytes):render(seconds(2.5))
  check("the same bytes from a second player", player(bytes):render(seconds(2.5)) == whole)
  for _, size in ipairs({ 1, 63, 64, 1000, 1024, 4097 }) do
    local p, parts, left = player(bytes), {}, seconds(2.5)
    while left > 0 do
      local count = math.min(size, left)
      parts[#parts + 1] = p:render(count)
      left = left - count
    end
    check("the same bytes in chunks of " .. size, table.concat(parts) == whole)
  end
  local fromPath = F.writeFile(bytes)
  local file = assert(io.open(F.writeFile(sineFont), "rb"))
  file:close()
  local o = options()
  o.soundfontbytes, o.soundfont = nil, F.writeFile(sineFont)
  check("a path gives what bytes give, for the song and the SoundFont",
        assert(scorlane.player(fromPath, o)):render(seconds(2.5)) == whole)
end

-- Bends follow the song's values at the range of 2. FluidSynth turns pitch
-- into frequency a whole cent at a time, so a bend may land up to a cent low.
do
  local bend = { { kind = "pitchbend", time = 480, channel = 0, value = 8192 + 4096 },
                 { kind = "pitchbend", time = 960, channel = 0, value = 8192 - 8192 } }
  local s = left(player(song({ { { 69, 0, 3 } } }, { bend })):render(seconds(1.5)))
  for _, case in ipairs({ { 0.1, 0 }, { 0.6, 1 }, { 1.1, -2 } }) do
    local measured = frequency(s, seconds(case[1]), seconds(case[1] + 0.35))
    local off = cents(measured, keyFrequency(69 + case[2]))
    check(string.format("a bend of %d semitones sounds within a cent", case[2]), off > -1.05 and off < 1,
          string.format("%.3f Hz, %.3f cents", measured, off))
  end
end

-- Mute: a muted track adds nothing; muting a sounding one silences it within a
-- buffer; a channel likewise; a volume of 0 is silence.
do
  local both = song({ { { 69, 0, 4 } }, { { 76, 0, 4, 90 } } })
  local alone = song({ { { 69, 0, 4 } }, {} })
  local p = player(both)
  p:mute("track", 2)
  check("a track muted from the start adds nothing",
        p:render(seconds(2)) == player(alone):render(seconds(2)))
  p = player(both)
  local before = left(p:render(seconds(1)))
  p:mute("track", 1)
  p:mute("track", 2)
  local after = left(p:render(seconds(1)))
  check("muted tracks go silent within a buffer", peak(after, 1024, #after) < 0.0001,
        peak(after, 1024, #after) .. " after " .. peak(before, 1, #before))
  p:mute("track", 1, false)
  check("an unmuted track sounds again from its next note",
        peak(left(p:render(seconds(1))), 1, seconds(1)) < 0.0001)
  local channels = song({ { { 69, 0, 4 }, { 76, 0, 4, channel = 1 } } })
  p = player(channels)
  p:mute("channel", 1)
  local oneChannel = player(song({ { { 69, 0, 4 } } }))
  check("a muted channel adds nothing", p:render(seconds(1)) == oneChannel:render(seconds(1)))
  p = player(channels)
  p:volume("channel", 0, 0)
  p:volume("channel", 1, 0)
  check("channels at volume 0 are silent", peak(left(p:render(seconds(1))), 1, seconds(1)) == 0)
  p = player(channels)
  p:volume("track", 1, 0.5)
  local half = rms(left(p:render(seconds(1))), seconds(0.2), seconds(0.9))
  local full = rms(left(player(channels):render(seconds(1))), seconds(0.2), seconds(0.9))
  check("a track at half volume is quieter", half < 0.8 * full, half .. " / " .. full)
end

-- Seek restores what the song set before the place: a volume controller and
-- a bend set at the start sound as they do when played through.
do
  local setup = { { kind = "controlchange", time = 0, channel = 0, controller = 7, value = 40 },
                  { kind = "pitchbend", time = 0, channel = 0, value = 8192 + 4096 } }
  local bytes = song({ { { 69, 4, 1 } } }, { setup })  -- the note at 2 s
  local through = player(bytes)
  through:render(seconds(1.5))
  local p = player(bytes)
  p:render(seconds(0.3))
  p:seek(1.5)
  check("seek: the sound from there is the sound played through",
        p:render(seconds(1)) == through:render(seconds(1)))
  check("time after a seek", math.abs(p:time() - 2.5) < 1e-9, p:time())
  p:seek(-3)
  check("a seek before the start goes to the start", p:time() == 0)
  p:seek(1e12)
  local far = peak(left(p:render(1000)), 1, 1000)
  check("a seek far past the end renders silence", far == 0, far)
end

-- The heard time, the length, and the forms of a chunk.
do
  local p = player(song({ { { 69, 0, 1 } } }))
  check("length: the last event's second", math.abs(p:length() - 0.5) < 1e-9, p:length())
  check("tracks and rate", p:tracks() == 1 and p:rate() == RATE)
  check("a chunk of 0 frames is empty", p:render(0) == "")
  p:render(4410)
  check("time: frames rendered less those queued", math.abs(p:time(441) - 0.09) < 1e-9, p:time(441))
  check("time never goes below 0", p:time(1e9) == 0)
  local pointer, bytes = p:render(512, "pointer")
  check("a pointer and its bytes", type(pointer) == "userdata" and bytes == 2048)
  local wav = p:render(100, "wav")
  check("a WAV chunk: header and data", #wav == 444 and wav:sub(1, 4) == "RIFF"
        and wav:sub(9, 16) == "WAVEfmt " and wav:sub(37, 40) == "data")
  local path = F.writeFile("")
  local done, why = scorlane.renderwav(scorlane.eventsbytes(song({ { { 69, 0, 1 } } })), path, options({ tail = 0.5 }))
  check("renderwav writes the whole song and its tail", done == true, why)
  local file = assert(io.open(path, "rb"))
  local written = file:read("*a")
  file:close()
  check("its size: 44 bytes and 1 s of frames", #written == 44 + 4 * RATE, #written)
  done = scorlane.renderwav(scorlane.eventsbytes(song({ { { 69, 0, 1 } } })), path, options({ tail = 0 }))
  file = assert(io.open(path, "rb"))
  written = file:read("*a")
  file:close()
  check("with no tail, the song's length alone", done == true and #written == 44 + 4 * seconds(0.5), #written)
  local noTail = options()
  noTail.tail = nil
  done = scorlane.renderwav(scorlane.eventsbytes(song({ { { 69, 0, 1 } } })), path, noTail)
  file = assert(io.open(path, "rb"))
  written = file:read("*a")
  file:close()
  check("the tail is 2 s unless given", done == true and #written == 44 + 4 * seconds(2.5), #written)
end

-- The forms a song comes in, and a WAV file's header.
do
  local bytes = song({ { { 60, 0, 1 }, { 64, 0.5, 1 } }, { { 67, 0.25, 1, 70 } } })
  local expected = player(bytes):render(seconds(1.5))
  check("a song table plays as its file", assert(scorlane.player(scorlane.loadbytes(bytes), options()))
        :render(seconds(1.5)) == expected)
  check("events play as their file", assert(scorlane.player(scorlane.eventsbytes(bytes), options()))
        :render(seconds(1.5)) == expected)
  local path = F.writeFile("")
  local done, why = scorlane.renderwav(scorlane.eventsbytes(bytes), path, options({ tail = 0.25 }))
  check("renderwav of events", done == true, why)
  local file = assert(io.open(path, "rb"))
  local wav = file:read("*a")
  file:close()
  local function number(at, size)
    local value = 0
    for i = size, 1, -1 do value = value * 256 + wav:byte(at + i - 1) end
    return value
  end
  local frames = seconds(0.75 + 0.25)  -- the last note ends at beat 1.5: 0.75 s
  check("the WAV header: RIFF size, PCM, 2 channels, the rate, 16 bits, the data's size",
        wav:sub(1, 4) == "RIFF" and number(5, 4) == 36 + frames * 4 and wav:sub(9, 16) == "WAVEfmt "
        and number(17, 4) == 16 and number(21, 2) == 1 and number(23, 2) == 2 and number(25, 4) == RATE
        and number(29, 4) == RATE * 4 and number(33, 2) == 4 and number(35, 2) == 16
        and wav:sub(37, 40) == "data" and number(41, 4) == frames * 4 and #wav == 44 + frames * 4,
        string.format("%d bytes", #wav))
  check("the WAV's sound is the player's", wav:sub(45) == expected:sub(1, frames * 4))
  local header = player(bytes):render(10, "wav")
  check("a WAV chunk's header says its own size", header:sub(41, 44) == "\40\0\0\0"
        and header:sub(5, 8) == "\76\0\0\0")
end

-- Where the SoundFont comes from when none is given: SCORLANE_SOUNDFONT, then
-- the usual places; none found is a reason, not an error.
do
  local places = require("scorlane.player")
  local getenv, usual = os.getenv, places.SOUNDFONTS
  local fontPath = F.writeFile(sineFont)
  os.getenv = function(name) if name == "SCORLANE_SOUNDFONT" then return fontPath end return getenv(name) end
  check("SCORLANE_SOUNDFONT first", scorlane.findsoundfont() == fontPath, scorlane.findsoundfont())
  os.getenv = function(name) if name == "SCORLANE_SOUNDFONT" then return F.missingFile end return getenv(name) end
  places.SOUNDFONTS = { F.missingFile, fontPath }
  check("a SCORLANE_SOUNDFONT that is not there is passed over; then the first place found",
        scorlane.findsoundfont() == fontPath, scorlane.findsoundfont())
  os.getenv = function(name) if name == "SCORLANE_SOUNDFONT" then return fontPath end return getenv(name) end
  check("a player with no SoundFont given takes the one found",
        scorlane.playerbytes(song({ { { 69, 0, 1 } } }), { library = library }) ~= nil)
  os.getenv = function(name) if name == "SCORLANE_SOUNDFONT" then return F.missingFile end return getenv(name) end
  places.SOUNDFONTS = { F.missingFile }
  local made, why = scorlane.playerbytes(song({ {} }), { library = library })
  check("no SoundFont found: nil and what to do", made == nil and tostring(why):find("no SoundFont found", 1, true)
        and why:find("csound-soundfont", 1, true), why)
  os.getenv, places.SOUNDFONTS = getenv, usual
end

-- Bad input: clear errors and messages, never a crash.
do
  local bytes = song({ { { 69, 0, 1 } } })
  local p = player(bytes)
  local errors = {
    { "1e9 frames", function() p:render(1e9) end, "bad argument #2 to 'render' (frames 0-16777216 expected, got 1000000000)" },
    { "negative frames", function() p:render(-1) end, "frames 0-16777216 expected, got -1" },
    { "fractional frames", function() p:render(1.5) end, "whole frames expected, got 1.5" },
    { "frames of no number", function() p:render("x") end, "frames expected, got string" },
    { "a form", function() p:render(10, "float") end, "form is 'string', 'pointer' or 'wav'" },
    { "a track the song lacks", function() p:mute("track", 2) end, "no track 2: the song has 1" },
    { "track 0", function() p:mute("track", 0) end, "no track 0" },
    { "channel 16", function() p:volume("channel", 16, 1) end, "bad argument #3 to 'volume' (channel 0-15 expected, got 16)" },
    { "what to mute", function() p:mute("voice", 1) end, "'track' or 'channel' expected" },
    { "a volume below 0", function() p:volume("track", 1, -1) end, "bad argument #4 to 'volume' (volume 0-100 expected, got -1)" },
    { "a NaN seek", function() p:seek(0 / 0) end, "seconds is not a number" },
    { "an unknown option", function() scorlane.playerbytes(bytes, options({ rat = 1 })) end,
      "unknown option 'rat'" },
    { "a rate", function() scorlane.playerbytes(bytes, options({ rate = 100 })) end,
      "rate 8000-96000 expected, got 100" },
    { "a gain", function() scorlane.playerbytes(bytes, options({ gain = "loud" })) end,
      "bad argument #2 to 'playerbytes' (gain expected, got string)" },
    { "two SoundFonts", function() scorlane.playerbytes(bytes, options({ soundfont = "x.sf2" })) end,
      "give one SoundFont" },
    { "no song", function() scorlane.playerbytes(nil, options()) end, "string expected, got nil" },
    { "a song of another type", function() scorlane.player(true, options()) end,
      "bad argument #1 to 'player' (path, events or song table expected, got boolean)" },
    { "options of another type", function() scorlane.player(F.missingFile, 5) end,
      "bad argument #2 to 'player' (table of options or nil expected, got number)" },
    { "a WAV file's path", function() scorlane.renderwav(bytes, 5) end,
      "bad argument #2 to 'renderwav' (string expected, got number)" },
    { "a negative tail", function() scorlane.renderwav(bytes, "x.wav", { tail = -1 }) end,
      "bad argument #3 to 'renderwav' (tail in seconds 0 or more expected, got -1)" },
    { "renderwav's song", function() scorlane.renderwav(true, "x.wav") end,
      "bad argument #1 to 'player' (path, events or song table expected, got boolean)" },
    { "a rate, with a path", function() scorlane.player(F.missingFile, options({ rate = 100 })) end,
      "bad argument #2 to 'player' (rate 8000-96000 expected, got 100)" },
  }
  for _, case in ipairs(errors) do
    local ok, message = pcall(case[2])
    check("an error for " .. case[1], not ok and tostring(message):find(case[3], 1, true),
          tostring(message))
    -- Raised at the line that made the call, as Lua's own functions raise.
    check("the error names the caller's line: " .. case[1],
          tostring(message):find("^[^:]*player_test%.lua:%d+: bad argument") ~= nil, tostring(message))
  end
  -- A library every system has, which is not FluidSynth.
  local otherLibrary = package.config:sub(1, 1) == "\\" and "kernel32.dll" or "libm.so.6"
  -- Each case: what a failed call gives, made into { made, why }.
  local function attempt(...) return { ... } end
  for _, case in ipairs({
    { "bytes that are no MIDI file", attempt(scorlane.playerbytes("hello", options())),
      "not a Standard MIDI File" },
    { "a missing song", attempt(scorlane.player(F.missingFile, options())), F.missingFile },
    { "bytes that are no SoundFont",
      attempt(scorlane.playerbytes(bytes, options({ soundfontbytes = "RIFF" }))),
      "the SoundFont could not be loaded" },
    { "a cut SoundFont",
      attempt(scorlane.playerbytes(bytes, options({ soundfontbytes = sineFont:sub(1, 200) }))),
      "the SoundFont could not be loaded" },
    { "a missing SoundFont file",
      attempt(scorlane.playerbytes(bytes, { soundfont = F.missingFile, library = library })),
      "SoundFont " .. F.missingFile },
    { "a missing FluidSynth",
      attempt(scorlane.playerbytes(bytes, options({ library = "no-such-fluidsynth" }))),
      "no-such-fluidsynth could not be loaded" },
    -- The system's own words follow: a file that is no library is not said
    -- to be missing.
    { "a file that is no library",
      attempt(scorlane.playerbytes(bytes, options({ library = arg[0] }))),
      arg[0] .. " could not be loaded (" },
    { "a library that is not FluidSynth",
      attempt(scorlane.playerbytes(bytes, options({ library = otherLibrary }))),
      otherLibrary .. " is not FluidSynth 2: it has no new_fluid_settings" },
  }) do
    local made, why = case[2][1], case[2][2]
    check("nil and why for " .. case[1], made == nil and type(why) == "string"
          and why:find(case[3], 1, true), tostring(made) .. ", " .. tostring(why))
  end
  local _, missing = scorlane.playerbytes(bytes, options({ library = "no-such-fluidsynth" }))
  local _, notLibrary = scorlane.playerbytes(bytes, options({ library = arg[0] }))
  check("the system says why a library is not loaded",
        missing:match("%((.+)%)$") and notLibrary:match("%((.+)%)$")
        and missing:match("%((.+)%)$") ~= notLibrary:match("%((.+)%)$"),
        tostring(missing) .. " | " .. tostring(notLibrary))
  p:close()
  local ok, message = pcall(p.render, p, 10)
  check("a closed player says so", not ok and message:find("the player is closed", 1, true), message)
  p:close()
  check("closing twice is harmless", true)
end

-- A General MIDI SoundFont, where one is installed: a near-sine instrument
-- within 1% of its key.
local gm = not library and scorlane.findsoundfont()
if gm then
  local program = { { kind = "programchange", time = 0, channel = 0, program = 79 } }  -- ocarina
  local p = assert(scorlane.playerbytes(song({ { { 69, 0, 4 } } }, { program }),
                                        { soundfont = gm, reverb = false, chorus = false }))
  local s = left(p:render(seconds(1.5)))
  local measured = frequency(s, seconds(0.4), seconds(1.4))
  check("a General MIDI ocarina within 1% of 440 Hz (" .. gm .. ")",
        math.abs(measured / 440 - 1) < 0.01, measured)
end

F.finish()
