-- The song heard: a Scorlane player rendering into LÖVE's queue of audio
-- buffers, topped up every frame, and the time being heard, which the game
-- takes as its clock. Where FluidSynth or a SoundFont is missing, new gives
-- nil and why, and the game goes on silently.
local scorlane = require("scorlane")

local Sound = {}
Sound.__index = Sound

Sound.RATE = 44100
Sound.FRAMES = 1024   -- per buffer: 23 ms
Sound.BUFFERS = 4     -- queued at most: 93 ms of latency

-- A SoundFont packed in the game (soundfont.sf2 beside main.lua, inside the
-- .love), else one the system has.
-- Returns the player's options, and where the SoundFont comes from.
local function soundFontOptions()
  if love.filesystem.getInfo("soundfont.sf2") then
    return { soundfontbytes = love.filesystem.read("soundfont.sf2") }, "soundfont.sf2 in the game"
  end
  return {}, scorlane.findsoundfont()
end

--- A sound of the song in `bytes`, or nil and why there is none.
function Sound.new(bytes)
  if not love.audio then return nil, "LÖVE's audio module is off" end
  local options, soundFont = soundFontOptions()
  local player, why = scorlane.playerbytes(bytes, options)
  if not player then return nil, why end
  local made, source = pcall(love.audio.newQueueableSource, Sound.RATE, 16, 2, Sound.BUFFERS)
  if not made then
    player:close()
    return nil, "no audio output: " .. tostring(source)
  end
  return setmetatable({ player = player, source = source, soundFont = soundFont, muted = {},
                        playing = false, dry = 0, chunks = 0, onChunk = nil }, Sound)
end

-- Frames queued and not yet heard: the full buffers, less what the one
-- playing has already played.
function Sound:queuedFrames()
  local full = Sound.BUFFERS - self.source:getFreeBufferCount()
  if full <= 0 then return 0 end
  return math.max(0, full * Sound.FRAMES - self.source:tell("samples"))
end

--- The seconds being heard.
function Sound:time()
  return self.player:time(self:queuedFrames())
end

--- Tops the queue up, and keeps it playing; call it every frame.
function Sound:update()
  if not self.playing then return end
  local source = self.source
  local free = source:getFreeBufferCount()
  -- Every buffer free while playing: the queue ran dry since the last frame.
  if free == Sound.BUFFERS and self.chunks > 0 then self.dry = self.dry + 1 end
  for _ = 1, free do
    local pointer, bytes = self.player:render(Sound.FRAMES, "pointer")
    if not pointer then break end
    if self.onChunk then self.onChunk(pointer, bytes) end
    source:queue(pointer, 0, bytes, Sound.RATE, 16, 2)
    self.chunks = self.chunks + 1
  end
  if not source:isPlaying() then source:play() end
end

--- Starts (or goes on) from `seconds`.
function Sound:start(seconds)
  self.source:stop()  -- drops what was queued
  self.player:seek(seconds)
  self.playing = true
  self.chunks = 0
  self:update()
end

function Sound:pause()
  self.playing = false
  self.source:pause()
end

--- Plays on at `speed` (1 the song's own), from the next chunk rendered:
-- what is queued plays out at the speed it was rendered at.
function Sound:setSpeed(speed)
  self.player:speed(speed)
end

--- Mutes or unmutes track `track`.
function Sound:setTrackMuted(track, muted)
  if self.muted[track] == muted then return end
  self.muted[track] = muted
  self.player:mute("track", track, muted)
end

--- Mutes or unmutes track `track`; returns whether it is muted now.
function Sound:toggleTrack(track)
  self:setTrackMuted(track, not self.muted[track])
  return self.muted[track]
end

function Sound:close()
  self.source:stop()
  self.player:close()
end

return Sound
