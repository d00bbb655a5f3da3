-- The player at a practice speed: a song at speed x sounds as the same song
-- with every tempo multiplied by x, keeps its pitch, changes speed without a
-- seam, and tells the song's seconds heard.
-- Usage: lua player_speed_test.lua LUA_DIR NATIVE_DIR [FLUIDSYNTH_LIBRARY]
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
local library = arg[3]
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath
local here = (arg[0]:match("^(.*)[/\\]") or ".")

local F = dofile(here .. "/fixtures.lua")
local check = F.check

local scorlane = require("scorlane")
local S = dofile(here .. "/sound_fixtures.lua")(scorlane, library)
local RATE, options, song, player, left, seconds = S.RATE, S.options, S.song, S.player, S.left, S.seconds
local onset, frequency = S.onset, S.frequency

-- Notes far enough apart to die away between them, across two tempo changes.
local NOTES = { { 69, 0.5, 0.25 }, { 69, 2, 0.25 }, { 69, 4, 0.5 }, { 69, 7, 0.5 }, { 69, 9.5, 0.5 } }
local TEMPOS = { { 0, 500000 }, { 960, 250000 }, { 2880, 666667 } }  -- 120, 240, 90 bpm

local function tempoEvents(scale)
  local list = {}
  for i, t in ipairs(TEMPOS) do
    list[i] = { kind = "tempo", time = t[1], tempo = math.floor(t[2] / scale + 0.5) }
  end
  return list
end

local ORIGINAL = song({ NOTES }, { tempoEvents(1) })

-- The frame each note of NOTES starts at in `samples`, played at `speed`.
local function onsets(samples, speed)
  local timing = scorlane.timing(assert(scorlane.loadbytes(ORIGINAL)))
  local found = {}
  for i, note in ipairs(NOTES) do
    local expected = seconds(timing:seconds(note[2] * 480) / speed)
    found[i] = onset(samples, expected - 1500, 0.001) or -1
  end
  return found
end

-- At speed x, each note starts where it does in the song with every tempo
-- multiplied by x, played at 1x: within one of FluidSynth's 64-frame blocks
-- (it starts a note at the block after its frame, and a song's frames are
-- whole: at x their rounding spreads to 1 / 2x frames, which may fall across
-- a block's edge).
for _, speed in ipairs({ 0.25, 0.5, 1.5, 2, 3.7 }) do
  local length = seconds(4.5 / speed)  -- the last note starts at 4.33 s of the song
  local atSpeed = onsets(left(player(ORIGINAL, { speed = speed }):render(length)), speed)
  local scaled = onsets(left(player(song({ NOTES }, { tempoEvents(speed) })):render(length)), speed)
  for i = 1, #NOTES do
    check(string.format("at %gx note %d starts as in the song %gx faster", speed, i, speed),
          atSpeed[i] > 0 and math.abs(atSpeed[i] - scaled[i]) <= 64,
          atSpeed[i] .. " against " .. scaled[i])
  end
end

-- The same bytes whatever the chunk sizes, across changes of speed.
do
  local function render(chunks)
    local p = player(ORIGINAL, { speed = 0.5 })
    local out, done = {}, 0
    local changes = { [seconds(1)] = 1.75, [seconds(2.5)] = 0.8 }
    for _, size in ipairs(chunks) do
      out[#out + 1] = p:render(size)
      done = done + size
      if changes[done] then p:speed(changes[done]) end
    end
    return table.concat(out)
  end
  local whole = render({ seconds(1), seconds(1.5), seconds(2) })
  local pieces = {}
  local steps = { 1, 63, 64, 65, 1000, 4097 }
  for _, limit in ipairs({ seconds(1), seconds(1.5), seconds(2) }) do
    local left = limit
    local i = 0
    while left > 0 do
      i = i % #steps + 1
      local size = math.min(steps[i], left)
      pieces[#pieces + 1] = size
      left = left - size
    end
  end
  check("the same bytes in chunks of 1 to 4,097 frames", render(pieces) == whole)
end

-- Pitch kept: a held key's frequency at 0.5x and 2x is 1x's within 1%.
do
  for _, key in ipairs({ 57, 69, 81 }) do
    local bytes = song({ { { key, 0, 16 } } })
    local base = frequency(left(player(bytes):render(seconds(1))), seconds(0.2), seconds(0.9))
    for _, speed in ipairs({ 0.5, 2 }) do
      local heard = frequency(left(player(bytes, { speed = speed }):render(seconds(1))),
                              seconds(0.2), seconds(0.9))
      check(string.format("key %d at %gx keeps its pitch", key, speed),
            base > 0 and math.abs(heard / base - 1) < 0.01, heard .. " against " .. base)
    end
  end
end

-- A change of speed with a note sounding leaves it sounding, sample for
-- sample as without the change, and moves its end.
do
  local bytes = song({ { { 69, 0, 4 } } })  -- 2 s at 120 bpm
  local steady = left(player(bytes):render(seconds(1.5)))
  local p = player(bytes)
  local changed = left(p:render(seconds(0.5)) .. (function()
    p:speed(0.5)
    local a = p:render(seconds(0.5))
    p:speed(2)
    return a .. p:render(seconds(0.5))
  end)())
  local same = true
  for i = 1, #steady do
    if steady[i] ~= changed[i] then same = false break end
  end
  check("a sounding note goes on unchanged through changes of speed", same)
  -- Heard so far: 0.5 + 0.25 + 1 = 1.75 s of the song; the note ends at 2 s,
  -- 0.125 s later at 2x.
  local tail = left(p:render(seconds(0.5)))
  local ends = seconds(0.125)
  check("the note ends where the new speed puts its end",
        math.abs(tail[ends - 200]) > 0 and S.peak(tail, ends + 4000, #tail) < 0.01,
        tostring(tail[ends - 200]) .. " " .. S.peak(tail, ends + 4000, #tail))
end

-- time() is the song's seconds heard: N frames at x are N / rate * x, across
-- changes of speed and seeks; queued frames count at the speed they were
-- rendered at.
do
  local p = player(ORIGINAL, { speed = 0.5 })
  local function near(a, b) return math.abs(a - b) < 1e-9 end
  check("speed() gives the option's speed", p:speed() == 0.5)
  p:render(4410)
  check("0.1 s heard at 0.5x is 0.05 s of the song", near(p:time(), 0.05), p:time())
  check("speed(x) gives the speed it sets", p:speed(2) == 2 and p:speed() == 2)
  p:render(4410)
  check("then 0.1 s at 2x is 0.2 s more", near(p:time(), 0.25), p:time())
  check("queued frames count at the speed they were rendered at",
        near(p:time(4410), 0.05) and near(p:time(6615), 0.025) and near(p:time(2205), 0.15),
        p:time(4410) .. " " .. p:time(6615) .. " " .. p:time(2205))
  p:speed(1.5)
  check("a change of speed alone moves no time", near(p:time(), 0.25) and near(p:time(4410), 0.05))
  p:seek(3)
  check("a seek is to the song's seconds", near(p:time(), 3))
  p:render(441)
  check("after a seek, frames count at the speed in force", near(p:time(), 3.015), p:time())
  check("time never goes below 0", p:time(1e9) == 0)
  -- A seek at speed: the next note sounds as far after the seek as the speed puts it.
  local timing = scorlane.timing(assert(scorlane.loadbytes(ORIGINAL)))
  local third = timing:seconds(4 * 480)
  local q = player(ORIGINAL, { speed = 2 })
  q:seek(third - 0.3)
  local s = left(q:render(seconds(0.5)))
  local heard = onset(s, 1, 0.001)
  check("after a seek at 2x the next note, 0.3 s of the song on, starts 0.15 s later",
        heard and math.abs(heard - seconds(0.15)) <= 64, tostring(heard))
end

-- renderwav at speed: the song's length at that speed, then the tail heard.
do
  local path = F.writeFile("")
  local bytes = song({ { { 69, 0, 2 } } })  -- 1 s
  for _, speed in ipairs({ 0.5, 2 }) do
    local done, why = scorlane.renderwav(scorlane.eventsbytes(bytes), path, options({ speed = speed, tail = 0.5 }))
    local file = assert(io.open(path, "rb"))
    local written = file:read("*a")
    file:close()
    check(string.format("renderwav at %gx: 1 s / %g and the tail", speed, speed),
          done == true and #written == 44 + 4 * seconds(1 / speed + 0.5), tostring(why) .. " " .. #written)
  end
end

-- Bad speeds: the argument error, at the caller's line.
do
  local p = player(ORIGINAL)
  for _, case in ipairs({
    { "too slow", function() p:speed(0.05) end, "bad argument #2 to 'speed' (speed 0.1-10 expected, got 0.05)" },
    { "too fast", function() p:speed(11) end, "bad argument #2 to 'speed' (speed 0.1-10 expected, got 11)" },
    { "not a number", function() p:speed("fast") end, "bad argument #2 to 'speed' (speed expected, got string)" },
    { "NaN", function() p:speed(0 / 0) end, "bad argument #2 to 'speed' (speed 0.1-10 expected, got " },
    { "an option out of range", function() scorlane.playerbytes(ORIGINAL, options({ speed = 20 })) end,
      "bad argument #2 to 'playerbytes' (speed 0.1-10 expected, got 20)" },
    { "an option of another type", function() scorlane.player(ORIGINAL, options({ speed = true })) end,
      "bad argument #2 to 'player' (speed expected, got boolean)" },
  }) do
    local ok, message = pcall(case[2])
    check("an error for a speed " .. case[1], not ok and tostring(message):find(case[3], 1, true)
          and tostring(message):find("^[^:]*player_speed_test%.lua:%d+: bad argument") ~= nil,
          tostring(message))
  end
  check("a failed speed() leaves the speed", p:speed() == 1)
  p:close()
  local ok, message = pcall(p.speed, p, 2)
  check("a closed player's speed says so", not ok and message:find("speed: the player is closed", 1, true), message)
end

F.finish()
