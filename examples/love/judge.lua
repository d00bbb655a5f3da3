-- Judges a player against the notes of one part and difficulty of a chart
-- (scorlane.chart): hits within a timing window, score, streak, multiplier
-- and star power. Plain Lua, no LÖVE: the game feeds it the keys, and its
-- check mode plays charts through it by script.
--
-- Frets (guitar, bass ...): hold a note's lanes and strum within WINDOW
-- seconds of it. A HOPO is hit by fretting alone while the streak runs (the
-- note before was hit), a tap by fretting alone always; an open note is a
-- strum with no fret held. A single note needs its lane held as the highest
-- (lower frets may be held too, as players anchor); a chord needs exactly its
-- lanes. A strum that hits nothing breaks the streak, but for one within the
-- window after a note hit by fretting (players strum through HOPOs). Drums: a pad hits the
-- next note of its lane within the window.
-- A note not hit once the window has passed is a miss: the streak breaks.
-- Score: 50 a note times the multiplier (1 to 4: one more after every 10
-- in a row), doubled while star power is on. Each star-power phrase hit whole adds
-- a quarter of the bar; at half a bar or more, activating spends it over
-- 8 seconds a quarter.

local Judge = {}
Judge.__index = Judge

Judge.WINDOW = 0.07         -- seconds either side of a note
Judge.POINTS = 50
Judge.ENERGY_SECONDS = 32   -- seconds of star power a full bar gives

--- A judge of `notes` (a difficulty's list from scorlane.chart) of a part
-- whose `kind` is "frets" or "drums".
function Judge.new(notes, kind)
  return setmetatable({
    notes = notes, kind = kind, next = 1, score = 0, streak = 0, best = 0, hits = 0, misses = 0,
    held = {}, energy = 0, activeUntil = -math.huge, judged = {}, phraseBroken = {},
  }, Judge)
end

function Judge:multiplier()
  return math.min(4, 1 + math.floor(self.streak / 10))
end

function Judge:starPowerOn(now)
  return now < self.activeUntil
end

-- The star-power phrase a note belongs to: notes in a row that carry star power.
local function phraseStart(notes, index)
  if not notes[index].starpower then return nil end
  while index > 1 and notes[index - 1].starpower do index = index - 1 end
  return index
end

local function phraseEnds(notes, index)
  return notes[index].starpower and not (notes[index + 1] and notes[index + 1].starpower)
end

function Judge:hit(index, now)
  self.judged[index] = "hit"
  self.hits = self.hits + 1
  -- The multiplier of the streak this note continues.
  self.score = self.score + Judge.POINTS * self:multiplier() * (self:starPowerOn(now) and 2 or 1)
  self.streak = self.streak + 1
  if self.streak > self.best then self.best = self.streak end
  local start = phraseStart(self.notes, index)
  if start and phraseEnds(self.notes, index) and not self.phraseBroken[start] then
    self.energy = math.min(1, self.energy + 0.25)
  end
  while self.judged[self.next] do self.next = self.next + 1 end
  if self.onHit then self.onHit(self.notes[index]) end
end

function Judge:miss(index)
  self.judged[index] = "miss"
  self.misses = self.misses + 1
  self.streak = 0
  local start = phraseStart(self.notes, index)
  if start then self.phraseBroken[start] = true end
  if self.onMiss then self.onMiss(self.notes[index]) end
end

--- Runs the clock to `now`: notes whose window has passed unhit are misses.
function Judge:update(now)
  local notes = self.notes
  while notes[self.next] and notes[self.next].seconds + Judge.WINDOW < now do
    if not self.judged[self.next] then self:miss(self.next) end
    self.next = self.next + 1
  end
end

-- Whether the lanes held play `note`: a chord exactly, a single note as the
-- highest lane held, an open note with none.
function Judge:fretsMatch(note)
  local lanes, held = note.lanes, self.held
  if note.open and #lanes == 1 then return next(held) == nil end
  local highest = -1
  for lane in pairs(held) do if lane > highest then highest = lane end end
  if #lanes == 1 then return highest == lanes[1] end
  local count = 0
  for _ in pairs(held) do count = count + 1 end
  if count ~= #lanes then return false end
  for _, lane in ipairs(lanes) do if not held[lane] then return false end end
  return true
end

-- The first unjudged note within the window of `now`, and its index.
function Judge:due(now)
  local index = self.next
  while self.notes[index] and self.notes[index].seconds - Judge.WINDOW <= now do
    if not self.judged[index] and math.abs(self.notes[index].seconds - now) <= Judge.WINDOW then
      return self.notes[index], index
    end
    index = index + 1
  end
end

--- A fret (or, on drums, a pad) pressed at `now`.
function Judge:press(lane, now)
  self:update(now)
  if self.kind == "drums" then
    local index = self.next
    while self.notes[index] and self.notes[index].seconds - Judge.WINDOW <= now do
      local note = self.notes[index]
      if not self.judged[index] and note.lane == lane and math.abs(note.seconds - now) <= Judge.WINDOW then
        self:hit(index, now)
        return true
      end
      index = index + 1
    end
    self.streak = 0
    return false
  end
  self.held[lane] = true
  local note, index = self:due(now)
  if note and (note.kind == "tap" or (note.kind == "hopo" and self.streak > 0))
      and self:fretsMatch(note) then
    self:hit(index, now)
    self.fretHitAt = now
    return true
  end
  return false
end

function Judge:release(lane)
  self.held[lane] = nil
end

--- A strum at `now`: hits the note due when the frets held match it.
function Judge:strum(now)
  self:update(now)
  local note, index = self:due(now)
  if note and self:fretsMatch(note) then
    self:hit(index, now)
    return true
  end
  if not (self.fretHitAt and now - self.fretHitAt <= Judge.WINDOW) then self.streak = 0 end
  return false
end

--- Turns star power on at `now` when the bar is half full or more.
function Judge:activate(now)
  if self.energy < 0.5 or self:starPowerOn(now) then return false end
  self.activeUntil = now + self.energy * Judge.ENERGY_SECONDS
  self.energy = 0
  return true
end

return Judge
