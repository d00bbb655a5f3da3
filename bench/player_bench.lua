-- Times the player: songs rendered whole at 44.1 kHz stereo in the game's
-- chunks of 1,024 frames (CPU time, os.clock), as a multiple of real time and
-- as the cost of one chunk on a game's frame, beside the load of the same
-- song; and the memory the synthesizer takes (the process's resident size
-- before and after a player is made), beside the SoundFont's size.
--   lua5.1 bench/player_bench.lua LUA_DIR NATIVE_DIR SOUNDFONT NAME=PATH...
-- A name ending in ! plays with FluidSynth's polyphony capped at 64 voices.
local luaDir, nativeDir, soundFont = arg[1], arg[2], arg[3]
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. package.cpath
local scorlane = require("scorlane")

local FRAMES = 1024
io.stdout:setvbuf("line")

local function residentBytes()
  local file = io.open("/proc/self/statm", "r")
  if not file then return 0 end
  local _, resident = file:read("*n", "*n")
  file:close()
  return resident * 4096
end

local function fileSize(path)
  local file = assert(io.open(path, "rb"))
  local size = file:seek("end")
  file:close()
  return size
end

local function bestLoad(path)
  local best = math.huge
  for _ = 1, 3 do
    collectgarbage("collect")
    local start = os.clock()
    assert(scorlane.load(path))
    best = math.min(best, os.clock() - start)
  end
  return best
end

print(string.format("%-10s %-8s %9s %9s %11s %10s %12s %12s %10s %9s", "lua", "song", "seconds",
                    "load ms", "render s", "x real", "ms/chunk", "worst chunk", "synth MB", "font MB"))
for i = 4, #arg do
  local name, path = arg[i]:match("^([^=]+)=(.+)$")
  local capped = name:sub(-1) == "!"
  local load = bestLoad(path)
  collectgarbage("collect")
  local before = residentBytes()
  local player = assert(scorlane.player(path, { soundfont = soundFont, polyphony = capped and 64 or nil }))
  local length = player:length()
  local chunks = math.ceil(length * player:rate() / FRAMES)
  local worst, start = 0, os.clock()
  for _ = 1, chunks do
    local chunkStart = os.clock()
    player:render(FRAMES, "pointer")
    worst = math.max(worst, os.clock() - chunkStart)
  end
  local rendered = os.clock() - start
  local synth = residentBytes() - before
  player:close()
  print(string.format("%-10s %-8s %9.1f %9.1f %11.2f %10.0f %12.3f %12.3f %10.1f %9.1f", _VERSION:gsub("Lua ", "lua"),
                      name, length, load * 1000, rendered, length / rendered, rendered / chunks * 1000,
                      worst * 1000, synth / 2 ^ 20, fileSize(soundFont) / 2 ^ 20))
end
