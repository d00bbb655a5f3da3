-- A chart's stems at a practice speed, their pitch kept: each stem decoded by
-- LÖVE, stretched by a Scorlane stretcher (SoundTouch) and queued on a
-- QueueableSource of its own; all start together, and the clock is the
-- frames of the first stem heard, counted back into the song's seconds.
local scorlane = require("scorlane")

local Stems = {}
Stems.__index = Stems

Stems.FRAMES = 2048   -- per buffer: 46 ms at 44.1 kHz
Stems.BUFFERS = 4
local DECODED_FRAMES = 4096

local function closeAll(stems)
  for _, stem in ipairs(stems) do
    stem.source:stop()
    stem.stretcher:close()
  end
end

--- The stems of `files` (name -> FileData, in `order`) at `speed`, or nil and
-- why (no SoundTouch, a stem LÖVE cannot decode).
function Stems.new(files, order, speed)
  local stems, byName = {}, {}
  for _, name in ipairs(order) do
    local data = files[name]
    if data then
      local decoded, decoder = pcall(love.sound.newDecoder, data, DECODED_FRAMES)
      if not decoded then
        closeAll(stems)
        return nil, name .. ": " .. tostring(decoder)
      end
      local channels, rate = decoder:getChannelCount(), decoder:getSampleRate()
      local stretcher, why = scorlane.stretcher({ channels = channels, rate = rate, speed = speed })
      if not stretcher then
        closeAll(stems)
        return nil, why
      end
      local stem = { name = name, decoder = decoder, stretcher = stretcher, channels = channels, rate = rate,
                     source = love.audio.newQueueableSource(rate, 16, channels, Stems.BUFFERS),
                     sizes = {}, queued = 0, ended = false }
      stems[#stems + 1], byName[name] = stem, stem
    end
  end
  if #stems == 0 then return nil, "no stems" end
  -- onChunk(pointer, bytes), when set, sees every chunk queued (the check mode).
  return setmetatable({ stems = stems, byName = byName, speed = speed, from = 0, playing = false,
                        onChunk = nil }, Stems)
end

-- Queues what one stem's free buffers take: decoded chunks go in until a
-- buffer's worth is ready, or the stem ends and the stretcher is flushed.
local function fill(stem, onChunk)
  local stretcher, source = stem.stretcher, stem.source
  for _ = 1, source:getFreeBufferCount() do
    while stretcher:ready() < Stems.FRAMES and not stem.ended do
      local chunk = stem.decoder:decode()
      if chunk then
        stretcher:put(chunk:getPointer(), chunk:getSize())
      else
        stretcher:flush()
        stem.ended = true
      end
    end
    local pointer, bytes = stretcher:receive(Stems.FRAMES, "pointer")
    if not pointer or bytes == 0 then break end
    if onChunk then onChunk(pointer, bytes) end
    source:queue(pointer, 0, bytes, stem.rate, 16, stem.channels)
    stem.sizes[#stem.sizes + 1] = bytes / (2 * stem.channels)
    stem.queued = stem.queued + bytes / (2 * stem.channels)
  end
end

--- Plays from the song's `seconds` at `speed`: everything queued is dropped.
function Stems:start(seconds, speed)
  self.from, self.speed, self.playing = seconds, speed or self.speed, true
  local sources = {}
  for _, stem in ipairs(self.stems) do
    stem.source:stop()
    stem.stretcher:clear()
    stem.stretcher:speed(self.speed)
    stem.decoder:seek(seconds)
    stem.ended, stem.sizes, stem.queued = false, {}, 0
    fill(stem, self.onChunk)
    sources[#sources + 1] = stem.source
  end
  love.audio.play(sources)
end

--- Tops every stem's queue up; call it every frame.
function Stems:update()
  if not self.playing then return end
  for _, stem in ipairs(self.stems) do
    fill(stem, self.onChunk)
    if not stem.source:isPlaying() and not stem.ended then stem.source:play() end
  end
end

--- The song's seconds heard: the first stem's frames played, at the speed.
function Stems:time()
  local stem = self.stems[1]
  local waiting = Stems.BUFFERS - stem.source:getFreeBufferCount()
  local sizes = stem.sizes
  while #sizes > waiting do table.remove(sizes, 1) end
  local unplayed = -stem.source:tell("samples")
  for _, size in ipairs(sizes) do unplayed = unplayed + size end
  return self.from + (stem.queued - math.max(0, unplayed)) * self.speed / stem.rate
end

--- Whether the first stem is sounding (false without an audio device).
function Stems:isPlaying() return self.stems[1].source:isPlaying() end

function Stems:setVolume(names, volume)
  for _, name in ipairs(names) do
    if self.byName[name] then self.byName[name].source:setVolume(volume) end
  end
end

function Stems:pause()
  self.playing = false
  for _, stem in ipairs(self.stems) do stem.source:pause() end
end

function Stems:close()
  self.playing = false
  closeAll(self.stems)
end

return Stems
