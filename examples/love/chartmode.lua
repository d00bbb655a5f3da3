-- The game's chart mode: a rhythm-game chart (scorlane.chart) played on a
-- highway of five frets (six on 6-fret parts) or drum pads, judged from the
-- keyboard (judge.lua), with the chart's audio stems in step when there are
-- some: a miss silences the part's stem until the next hit. Without stems the
-- part sounds through the synthesizer (chartsound.lua), and a miss mutes it.
--
-- At a practice speed (up and down) the synthesizer changes speed itself,
-- and the stems play through stretchers (stretchedstems.lua), their pitch
-- kept; without SoundTouch they play at 100% only, and the screen says why.
--
-- Keys: frets A S D F G (6-fret: A S D F G H), strum Return or J, star power
-- K; drums: kick Space, pads A S D F G. Tab: next part, 1-4: difficulty,
-- P: pause, R: restart, up/down: speed.

local Judge = require("judge")
local ChartSound = require("chartsound")
local Speed = require("speed")
local StretchedStems = require("stretchedstems")

local M = {}
M.__index = M

local WIDTH = 960
local TOP, HIT_Y = 112, 560
local PIXELS_PER_SECOND = 320
local LANE_WIDTH = 72
local DIFFICULTIES = { "easy", "medium", "hard", "expert" }
-- The parts offered, in this order, when the chart has them.
local PARTS = { "guitar", "bass", "rhythm", "keys", "guitarcoop", "drums", "guitarghl", "bassghl",
                "rhythmghl", "guitarcoopghl", "keysghl" }
-- The stems of a part: a miss silences them until the next hit.
local PART_STEMS = {
  guitar = { "guitar" }, guitarcoop = { "guitar" }, guitarghl = { "guitar" }, guitarcoopghl = { "guitar" },
  bass = { "bass", "rhythm" }, bassghl = { "bass", "rhythm" }, rhythm = { "rhythm" }, rhythmghl = { "rhythm" },
  keys = { "keys" }, keysghl = { "keys" }, drums = { "drums", "drums_1", "drums_2", "drums_3", "drums_4" },
}
-- The stems a chart folder may hold, which LÖVE plays itself.
M.STEM_NAMES = { "song", "guitar", "rhythm", "bass", "keys", "drums", "drums_1", "drums_2", "drums_3",
                 "drums_4", "vocals", "crowd" }
local FRET_KEYS = { a = 1, s = 2, d = 3, f = 4, g = 5, h = 6 }
local DRUM_KEYS = { space = 0, a = 1, s = 2, d = 3, f = 4, g = 5 }
local COLOURS = {
  [0] = { 0.70, 0.40, 0.95 },                       -- open, or the kick
  { 0.20, 0.85, 0.30 }, { 0.95, 0.25, 0.25 }, { 0.98, 0.88, 0.20 },
  { 0.25, 0.50, 0.98 }, { 0.98, 0.60, 0.15 }, { 0.60, 0.60, 0.65 },
}
local SIX_COLOURS = { [0] = COLOURS[0], { 0.92, 0.92, 0.92 }, { 0.92, 0.92, 0.92 }, { 0.92, 0.92, 0.92 },
                      { 0.25, 0.25, 0.28 }, { 0.25, 0.25, 0.28 }, { 0.25, 0.25, 0.28 } }
local DRUM_COLOURS = { [0] = COLOURS[0], COLOURS[2], COLOURS[3], COLOURS[4], COLOURS[1], COLOURS[5] }
local STAR = { 0.55, 0.95, 1.00 }
M.COLOURS, M.HIT_Y, M.PIXELS_PER_SECOND, M.LANE_WIDTH = COLOURS, HIT_Y, PIXELS_PER_SECOND, LANE_WIDTH

--- A chart mode for `chart`, called `name`, with `stems` (stem name -> a LÖVE
-- Source, possibly none) and the files they play (stem name -> FileData).
function M.new(chart, name, stems, stemFiles)
  local self = setmetatable({ chart = chart, name = name, stems = stems or {}, stemFiles = stemFiles or {},
                              parts = {}, now = 0, paused = false, difficulty = 4, percent = 100 }, M)
  for _, part in ipairs(PARTS) do
    local p = chart.parts[part]
    if p then
      for d = 4, 1, -1 do
        if #p[DIFFICULTIES[d]] > 0 then self.parts[#self.parts + 1] = part break end
      end
    end
  end
  if #self.parts == 0 then return nil, "no part of the chart has notes to play" end
  self.partIndex = 1
  self:select(1, self:highestDifficulty(1))
  return self
end

function M:highestDifficulty(partIndex)
  local part = self.chart.parts[self.parts[partIndex]]
  for d = 4, 1, -1 do
    if #part[DIFFICULTIES[d]] > 0 then return d end
  end
  return 4
end

--- Plays part `partIndex` at difficulty `d` from the start.
function M:select(partIndex, d)
  self.partIndex, self.difficulty = partIndex, d
  local partName = self.parts[partIndex]
  local part = self.chart.parts[partName]
  self.part, self.drums = part, partName == "drums"
  self.six = partName:find("ghl") ~= nil
  self.lanes = self.drums and ((part.kind == "fivelane") and 5 or 4) or (self.six and 6 or 5)
  self.notes = part[DIFFICULTIES[d]]
  local last = self.notes[#self.notes]
  self.ends = (last and last.seconds + (last.sustainSeconds or 0) or 0) + 2
  if next(self.stems) == nil and love.audio then
    if self.sound then self.sound:close() end
    self.sound, self.silence = ChartSound.new(self.notes, partName, self.chart.beats)
  end
  self:restart()
end

function M:setStems(names, volume)
  for _, stem in ipairs(names) do
    if self.stems[stem] then self.stems[stem]:setVolume(volume) end
  end
  if self.stretched then self.stretched:setVolume(names, volume) end
end

function M:speed() return self.percent / 100 end

-- Starts the stems from the clock at the speed: LÖVE's own sources at 100%,
-- the stretched ones at any other speed (made the first time, or else the
-- reason they cannot be, and the stems stay silent).
function M:startStems()
  if next(self.stems) == nil then return end
  local speed = self:speed()
  for _, source in pairs(self.stems) do source:pause() end
  if self.stretched then self.stretched:pause() end
  if speed == 1 then
    local sources = {}
    for _, source in pairs(self.stems) do
      source:seek(self.now)
      sources[#sources + 1] = source
    end
    love.audio.play(sources)
    return
  end
  if not self.stretched and not self.stemSilence then
    local stretched, why = StretchedStems.new(self.stemFiles, M.STEM_NAMES, speed)
    self.stretched = stretched
    if not stretched then self.stemSilence = "the stems play at 100% only: " .. tostring(why) end
  end
  if self.stretched then self.stretched:start(self.now, speed) end
end

--- Steps the speed up (1) or down (-1), from the clock's second.
function M:changeSpeed(direction)
  local percent = Speed.step(self.percent, direction)
  if percent == self.percent then return end
  self.percent = percent
  if self.sound then self.sound:setSpeed(self:speed()) end
  if not self.paused and not self.ended then self:startStems() end
end

-- The stem whose clock the mode follows: the song's, else any.
function M:master()
  if self.stems.song then return self.stems.song end
  for _, name in ipairs(M.STEM_NAMES) do
    if self.stems[name] then return self.stems[name] end
  end
end

function M:restart()
  self.now, self.paused, self.ended = 0, false, false
  self.judge = Judge.new(self.notes, self.drums and "drums" or "frets")
  local muted = PART_STEMS[self.parts[self.partIndex]] or {}
  local sound = self.sound
  self.judge.onMiss = function()
    self:setStems(muted, 0)
    if sound then sound:setTrackMuted(2, true) end
  end
  self.judge.onHit = function()
    self:setStems(muted, 1)
    if sound then sound:setTrackMuted(2, false) end
  end
  if sound then
    sound:setTrackMuted(2, false)
    sound:setSpeed(self:speed())
    sound:start(0)
  end
  for _, source in pairs(self.stems) do
    source:stop()
    source:setVolume(1)
  end
  if self.stretched then self.stretched:setVolume(M.STEM_NAMES, 1) end
  self:startStems()
end

--- Runs the clock: the audio's when stems or the synthesizer play, else the frame's.
function M:update(dt)
  if self.paused or self.ended then return end
  local master = self:master()
  local stretched = self:speed() ~= 1 and self.stretched
  if stretched then stretched:update() end
  if master and master:isPlaying() then
    self.now = master:tell("seconds")
  elseif stretched and stretched:isPlaying() then
    self.now = stretched:time()
  elseif self.sound then
    self.sound:update()
    self.now = self.sound:time()
  else
    self.now = self.now + dt * self:speed()
  end
  if self.now >= self.ends then self.ended = true end
  self.judge:update(self.now)
end

function M:pause()
  self.paused = not self.paused
  if self.paused then
    for _, source in pairs(self.stems) do source:pause() end
    if self.stretched then self.stretched:pause() end
  else
    self:startStems()
  end
  if self.sound then
    if self.paused then self.sound:pause() else self.sound:start(self.now) end
  end
end

--- Stops every sound of the mode: it is left.
function M:stop()
  for _, source in pairs(self.stems) do source:stop() end
  if self.stretched then self.stretched:close() end
  if self.sound then self.sound:close() end
  self.sound, self.stretched = nil, nil
end

function M:keypressed(key)
  local judge = self.judge
  if key == "tab" then
    self:select(self.partIndex % #self.parts + 1, self:highestDifficulty(self.partIndex % #self.parts + 1))
  elseif key == "1" or key == "2" or key == "3" or key == "4" then
    self:select(self.partIndex, tonumber(key))
  elseif key == "p" then
    self:pause()
  elseif key == "r" then
    self:restart()
  elseif key == "k" then
    judge:activate(self.now)
  elseif Speed.direction(key) then
    self:changeSpeed(Speed.direction(key))
  elseif self.drums then
    if DRUM_KEYS[key] then judge:press(DRUM_KEYS[key], self.now) end
  elseif FRET_KEYS[key] and FRET_KEYS[key] <= self.lanes then
    judge:press(FRET_KEYS[key], self.now)
  elseif key == "return" or key == "j" then
    judge:strum(self.now)
  end
end

function M:keyreleased(key)
  if not self.drums and FRET_KEYS[key] then self.judge:release(FRET_KEYS[key]) end
end

--- The x of a lane's left edge (drums: the kick spans every pad's lane).
function M:laneX(lane)
  local left = (WIDTH - self.lanes * LANE_WIDTH) / 2
  return left + (lane - 1) * LANE_WIDTH
end

function M:y(seconds)
  return HIT_Y - (seconds - self.now) * PIXELS_PER_SECOND
end

function M:colourOf(lane)
  if self.drums then return DRUM_COLOURS[lane] or COLOURS[6] end
  return (self.six and SIX_COLOURS or COLOURS)[lane]
end

-- One gem: a HOPO smaller with a white rim, a tap hollow, star power tinted.
function M:drawGem(note, lane, y)
  local x = self:laneX(lane) + LANE_WIDTH / 2
  local colour = note.starpower and STAR or self:colourOf(lane)
  if lane == 0 then  -- the kick, or an open note: a bar across the lanes
    love.graphics.setColor(colour)
    love.graphics.rectangle("fill", self:laneX(1) + 4, y - 5, self.lanes * LANE_WIDTH - 8, 10)
    return
  end
  if note.cymbal then
    love.graphics.setColor(colour)
    love.graphics.polygon("fill", x - 24, y + 8, x + 24, y + 8, x, y - 12)
    return
  end
  local radius = note.kind == "hopo" and 18 or 24
  love.graphics.setColor(colour)
  love.graphics.circle(note.kind == "tap" and "line" or "fill", x, y, radius)
  if note.kind == "hopo" then
    love.graphics.setColor(1, 1, 1)
    love.graphics.circle("line", x, y, radius)
  end
end

function M:draw(font)
  local left, right = self:laneX(1), self:laneX(self.lanes + 1)
  love.graphics.setColor(0.10, 0.10, 0.13)
  love.graphics.rectangle("fill", left, TOP, right - left, HIT_Y + 40 - TOP)
  for lane = 1, self.lanes + 1 do
    love.graphics.setColor(0.25, 0.25, 0.30)
    love.graphics.rectangle("fill", self:laneX(lane) - 1, TOP, 2, HIT_Y + 40 - TOP)
  end
  -- Beat lines.
  for _, line in ipairs(self.chart.beats) do
    local y = self:y(line.seconds)
    if y > TOP and y < HIT_Y + 40 then
      love.graphics.setColor(0.4, 0.4, 0.45, line.measure and 1 or 0.4)
      love.graphics.rectangle("fill", left, y, right - left, line.measure and 2 or 1)
    end
  end
  love.graphics.setScissor(left, TOP, right - left, HIT_Y + 40 - TOP)
  local farthest = self.now + (HIT_Y - TOP) / PIXELS_PER_SECOND
  for index = self.judge.next, #self.notes do
    local note = self.notes[index]
    if note.seconds > farthest then break end
    if self.judge.judged[index] ~= "hit" then
      local y = self:y(note.seconds)
      if self.drums then
        self:drawGem(note, note.lane, y)
      else
        for _, lane in ipairs(note.lanes) do
          if (note.sustainSeconds or 0) > 0 and lane > 0 then
            love.graphics.setColor(self:colourOf(lane))
            love.graphics.rectangle("fill", self:laneX(lane) + LANE_WIDTH / 2 - 4,
                                    self:y(note.seconds + note.sustainSeconds), 8,
                                    note.sustainSeconds * PIXELS_PER_SECOND)
          end
          self:drawGem(note, lane, y)
        end
      end
    end
  end
  love.graphics.setScissor()
  -- The hit line, and the frets held.
  for lane = 1, self.lanes do
    local held = not self.drums and self.judge.held[lane]
    love.graphics.setColor(self:colourOf(lane))
    love.graphics.circle(held and "fill" or "line", self:laneX(lane) + LANE_WIDTH / 2, HIT_Y, 26)
  end
  local judge = self.judge
  love.graphics.setFont(font)
  love.graphics.setColor(0.9, 0.9, 0.92)
  love.graphics.print(string.format("%s   %s %s   score %d   streak %d   x%d%s   star power %d%%   speed %d%%",
    self.name, self.parts[self.partIndex], DIFFICULTIES[self.difficulty], judge.score, judge.streak,
    judge:multiplier(), judge:starPowerOn(self.now) and " (on)" or "", math.floor(judge.energy * 100),
    self.percent), 8, 6)
  love.graphics.print(self.drums and "kick Space, pads A S D F G, star power K; Tab part, 1-4 difficulty, up/down speed"
                      or "frets A S D F G, strum Return or J, star power K; Tab part, 1-4 difficulty, up/down speed", 8, 24)
  if self.stemSilence and self.percent ~= 100 then
    love.graphics.setColor(1, 0.5, 0.4)
    love.graphics.print(self.stemSilence, 8, HIT_Y + 48)
    love.graphics.setColor(0.9, 0.9, 0.92)
  end
  if self.ended then
    love.graphics.print(string.format("the end: %d of %d notes, best streak %d; R to play again",
                                      judge.hits, #self.notes, judge.best), 8, 42)
  end
end

return M
