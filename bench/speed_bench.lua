-- Times practice speed. The player: the same stretch of a song (its first
-- `seconds`, or all of it) rendered at 0.5x, 1x and 2x in the game's chunks of
-- 1,024 frames, so twice as many chunks at 0.5x and half as many at 2x, as
-- CPU time (os.clock, best of `rounds`) per chunk, beside 1x's, and beside
-- the same song with every tempo multiplied by x played at 1x: the same
-- sound, so what is left between those two is the cost of the speed itself. The
-- stretcher: a stem (a song rendered through the player, 44.1 kHz stereo)
-- stretched whole at 0.5x to 2x in the game's pieces, as times real time of
-- the stem and of what comes out.
--   lua5.1 bench/speed_bench.lua LUA_DIR NATIVE_DIR SOUNDFONT ROUNDS SECONDS STEM_SONG NAME=PATH...
local luaDir, nativeDir, soundFont = arg[1], arg[2], arg[3]
local rounds, most, stemSong = tonumber(arg[4]), tonumber(arg[5]), arg[6]
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. package.cpath
local scorlane = require("scorlane")

local FRAMES = 1024
local RATE = 44100
io.stdout:setvbuf("line")

-- CPU seconds to render `chunks` chunks of each of `plays` ({ bytes, speed }),
-- best of the rounds, the plays taking turns in every round so that a change
-- in the machine's pace falls on all of them.
local function renderTimes(plays, chunks)
  local best = {}
  for _ = 1, rounds do
    for i, play in ipairs(plays) do
      local player = assert(scorlane.playerbytes(play[1], { soundfont = soundFont, speed = play[2] }))
      local start = os.clock()
      for _ = 1, chunks do player:render(FRAMES, "pointer") end
      best[i] = math.min(best[i] or math.huge, os.clock() - start)
      player:close()
    end
  end
  return best
end

-- The song of `bytes` with every tempo multiplied by `speed`.
local function faster(bytes, speed)
  local events = scorlane.eventsbytes(bytes)
  local first = events[1]
  if not (first[1] and first[1].kind == "tempo" and first[1].time == 0) then
    table.insert(first, 1, { kind = "tempo", time = 0, delta = 0, tempo = 500000 })
  end
  for _, track in ipairs(events) do
    for _, event in ipairs(track) do
      if event.kind == "tempo" then event.tempo = math.floor(event.tempo / speed + 0.5) end
    end
  end
  return scorlane.write(events)
end

local function readFile(path)
  local file = assert(io.open(path, "rb"))
  local bytes = file:read("*a")
  file:close()
  return bytes
end

print(string.format("%-8s %-8s %6s %8s %9s %8s %10s %7s %14s %9s", "lua", "song", "speed", "song s", "heard s",
                    "chunks", "ms/chunk", "vs 1x", "faster file 1x", "vs that"))
for i = 7, #arg do
  local name, path = arg[i]:match("^([^=]+)=(.+)$")
  local bytes = readFile(path)
  local probe = assert(scorlane.playerbytes(bytes, { soundfont = soundFont }))
  local songSeconds = math.min(most, probe:length())
  probe:close()
  local base
  for _, speed in ipairs({ 1, 0.5, 2 }) do
    local chunks = math.floor(songSeconds / speed * RATE / FRAMES)
    -- At 1x, each speed's chunk count at 1x: the base of "vs 1x".
    local times = renderTimes({ { bytes, speed }, { faster(bytes, speed), 1 } }, chunks)
    local perChunk, same = times[1] / chunks, times[2] / chunks
    if speed == 1 then base = perChunk end
    print(string.format("%-8s %-8s %6.1f %8.1f %9.1f %8d %10.4f %+6.1f%% %14.4f %+8.1f%%",
                        _VERSION:gsub("Lua ", "lua"), name, speed, songSeconds, chunks * FRAMES / RATE, chunks,
                        perChunk * 1000, (perChunk / base - 1) * 100, same * 1000, (perChunk / same - 1) * 100))
  end
end

-- The stem: the whole song rendered at 1x, as 16-bit stereo.
local player = assert(scorlane.player(stemSong, { soundfont = soundFont }))
local stem = player:render(math.floor(player:length() * RATE))
player:close()
local stemSeconds = #stem / 4 / RATE
print()
print(string.format("%-8s %-10s %7s %10s %10s %12s %12s", "lua", "stem", "speed", "stem s", "out s",
                    "x real (in)", "x real (out)"))
for _, speed in ipairs({ 0.5, 0.75, 1.5, 2 }) do
  local best, out = math.huge, 0
  for _ = 1, rounds do
    local stretcher = assert(scorlane.stretcher({ speed = speed }))
    out = 0
    local start = os.clock()
    for at = 1, #stem, 4 * 4096 do
      stretcher:put(stem:sub(at, at + 4 * 4096 - 1))
      local _, bytes = stretcher:receive(nil, "pointer")
      out = out + bytes
    end
    stretcher:flush()
    local _, bytes = stretcher:receive(nil, "pointer")
    out = out + bytes
    best = math.min(best, os.clock() - start)
    stretcher:close()
  end
  local outSeconds = out / 4 / RATE
  print(string.format("%-8s %-10s %7.2f %10.1f %10.1f %12.0f %12.0f", _VERSION:gsub("Lua ", "lua"), "song",
                      speed, stemSeconds, outSeconds, stemSeconds / best, outSeconds / best))
end
