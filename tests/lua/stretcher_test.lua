-- The stretcher, heard by its numbers: a stem at 0.5x and 1.5x keeps its
-- pitch and takes its length divided by the speed; input in any pieces, mono
-- or stereo; a clear for a seek; bad input refused; no SoundTouch, nil and why.
-- Usage: lua stretcher_test.lua LUA_DIR NATIVE_DIR
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath
local here = (arg[0]:match("^(.*)[/\\]") or ".")

local F = dofile(here .. "/fixtures.lua")
local check = F.check
local scorlane = require("scorlane")
local S = dofile(here .. "/sound_fixtures.lua")(scorlane)

-- A library every system has, which is not SoundTouch.
local otherLibrary = package.config:sub(1, 1) == "\\" and "kernel32.dll" or "libm.so.6"
for _, case in ipairs({
  { "a missing SoundTouch", { library = "no-such-soundtouch" }, "no-such-soundtouch could not be loaded (" },
  { "a library that is not SoundTouch", { library = otherLibrary },
    otherLibrary .. " is not SoundTouch's C interface: it has no soundtouch_createInstance" },
}) do
  local made, why = scorlane.stretcher(case[2])
  check("nil and why for " .. case[1], made == nil and type(why) == "string" and why:find(case[3], 1, true),
        tostring(why))
end

local probe, missing = scorlane.stretcher()
if not probe then
  -- Where SoundTouch is not installed, that is what a stretcher says.
  check("no SoundTouch: nil and what to install", missing:find("could not be loaded", 1, true), missing)
  F.finish()
  return
end
probe:close()

-- `seconds` of a sine at `hz`, as 16-bit frames of `channels` channels.
local function tone(hz, seconds, rate, channels)
  local parts = {}
  for i = 0, math.floor(seconds * rate) - 1 do
    local v = math.floor(math.sin(2 * math.pi * hz * i / rate) * 12000 + 0.5) % 65536
    parts[#parts + 1] = string.rep(string.char(v % 256, math.floor(v / 256)), channels)
  end
  return table.concat(parts)
end

-- Everything `input` gives at `speed`, put in pieces of `sizes` frames in turn.
local function stretch(input, options, sizes)
  local s = assert(scorlane.stretcher(options))
  local frameBytes = 2 * (options.channels or 2)
  local out, at, i = {}, 1, 0
  while at <= #input do
    i = i % #sizes + 1
    local piece = input:sub(at, at + sizes[i] * frameBytes - 1)
    assert(s:put(piece))
    at = at + #piece
    out[#out + 1] = s:receive()
  end
  s:flush()
  out[#out + 1] = s:receive()
  s:close()
  return table.concat(out)
end

-- Pitch kept, length divided by the speed, mono and stereo, at two rates.
for _, case in ipairs({ { 440, 44100, 2 }, { 220, 22050, 1 }, { 330, 48000, 2 } }) do
  local hz, rate, channels = case[1], case[2], case[3]
  local input = tone(hz, 1, rate, channels)
  local frames = #input / (2 * channels)
  for _, speed in ipairs({ 0.5, 1.5 }) do
    local out = stretch(input, { rate = rate, channels = channels, speed = speed }, { 4096 })
    local got = #out / (2 * channels)
    local label = string.format("%d Hz, %d channel(s) at %d Hz, at %gx", hz, channels, rate, speed)
    check(label .. ": the length divided by the speed, within 1%",
          math.abs(got / (frames / speed) - 1) < 0.01, got .. " frames against " .. frames / speed)
    local samples = S.left(out, channels)
    -- The middle half: away from where the stretcher starts and ends.
    local heard = S.frequency(samples, math.floor(#samples / 4), math.floor(#samples * 3 / 4), rate)
    check(label .. ": the pitch kept, within 1%", math.abs(heard / hz - 1) < 0.01, heard)
  end
end

-- The same bytes whatever the pieces the input comes in.
do
  local input = tone(440, 1, 44100, 2)
  local whole = stretch(input, { speed = 0.75 }, { 1e6 })
  check("the same bytes in pieces of 1 to 4,097 frames",
        stretch(input, { speed = 0.75 }, { 1, 63, 4097, 500, 2 }) == whole)
end

-- The forms: a pointer out of a player or a stretcher is taken in, and given out.
do
  local input = tone(440, 0.5, 44100, 2)
  local a = assert(scorlane.stretcher({ speed = 1.25 }))
  a:put(input)
  a:flush()
  local pointer, bytes = a:receive(nil, "pointer")
  check("a pointer and its bytes", type(pointer) == "userdata" and bytes > 0 and bytes % 4 == 0, bytes)
  local b = assert(scorlane.stretcher({ speed = 1 }))
  check("a pointer and its size are taken", b:put(pointer, bytes) == true)
  check("receive(frames) gives at most that many", #b:receive(10) == 40)
  check("receive() gives what is ready", b:ready() == 0 or #b:receive() > 0)
  check("empty input is taken", b:put("") == true and b:put(pointer, 0) == true)
  b:clear()
  check("a clear empties it", b:ready() == 0 and b:receive() == "")
  check("speed() gives the speed, and sets it", b:speed() == 1 and b:speed(0.3) == 0.3 and b:speed() == 0.3)
  check("its rate and channels", b:rate() == 44100 and b:channels() == 2)
  a:close()
  b:close()
end

-- After a clear, what comes out is what a new stretcher gives of the same input.
do
  local input = tone(440, 0.5, 44100, 2)
  local s = assert(scorlane.stretcher({ speed = 0.6 }))
  s:put(tone(220, 0.3, 44100, 2))
  s:receive(1000)
  s:clear()
  s:put(input)
  s:flush()
  check("a clear starts it afresh", s:receive() == stretch(input, { speed = 0.6 }, { 1e6 }))
  s:close()
end

-- Bad input: the argument error at the caller's line; a closed stretcher says so.
do
  local s = assert(scorlane.stretcher({ channels = 1 }))
  for _, case in ipairs({
    { "half a frame", function() s:put("abc") end,
      "bad argument #2 to 'put' (whole frames of 2 bytes expected, got 3 bytes)" },
    { "no samples", function() s:put(nil) end, "bad argument #2 to 'put' (string or pointer expected, got nil)" },
    { "a pointer with no size", function()
      local pointer = s:receive(0, "pointer")
      s:put(pointer)
    end,
      "bad argument #3 to 'put' (bytes expected, got no value)" },
    { "negative frames", function() s:receive(-1) end,
      "bad argument #2 to 'receive' (frames 0 or more expected, got -1)" },
    { "another form", function() s:receive(1, "wav") end,
      "bad argument #3 to 'receive' (form is 'string' or 'pointer', not 'wav')" },
    { "a speed out of range", function() s:speed(0) end, "bad argument #2 to 'speed' (speed 0.1-10 expected, got 0)" },
    { "three channels", function() scorlane.stretcher({ channels = 3 }) end,
      "bad argument #1 to 'stretcher' (channels 1-2 expected, got 3)" },
    { "a rate too low", function() scorlane.stretcher({ rate = 10 }) end,
      "bad argument #1 to 'stretcher' (rate 1000-384000 expected, got 10)" },
    { "a rate not whole", function() scorlane.stretcher({ rate = 44100.5 }) end,
      "bad argument #1 to 'stretcher' (whole rate expected, got 44100.5)" },
    { "an unknown option", function() scorlane.stretcher({ tempo = 2 }) end,
      "bad argument #1 to 'stretcher' (unknown option 'tempo'; the options are channels, rate, speed and library)" },
    { "options of another type", function() scorlane.stretcher(5) end,
      "bad argument #1 to 'stretcher' (table of options or nil expected, got number)" },
  }) do
    local ok, message = pcall(case[2])
    check("an error for " .. case[1], not ok and tostring(message):find(case[3], 1, true)
          and tostring(message):find("^[^:]*stretcher_test%.lua:%d+: bad argument") ~= nil, tostring(message))
  end
  s:close()
  local ok, message = pcall(s.put, s, "")
  check("a closed stretcher says so", not ok and message:find("put: the stretcher is closed", 1, true), message)
  s:close()
end

F.finish()
