-- The notes sounding in a window of time: scorlane.window(song), then
-- window:sounding(from, to) as often as a game asks.
--
-- Seconds grow with ticks (never back), so a bound in seconds is a bound in
-- ticks: a note starts before `to` exactly when its noteon is below the first
-- tick whose seconds reach `to`. Queries compare ticks, and the window keeps no
-- seconds per note: preparing it costs the sort of the notes.
--
-- To skip the notes that ended long before `from`, a query reads the latest
-- noteoff of each block of 16 notes and those before it. That index is built
-- as far as queries reach and no further: a game that plays from the start
-- extends it a little per frame, and a seek far ahead pays once for the notes
-- it skips (some 80 ms per million notes under PUC Lua).

local arguments = require("scorlane.arguments")
local prepareTiming = require("scorlane.timing")
local sortNotes = require("scorlane.notes")

local firstAtOrAfter = require("scorlane.search").firstAtOrAfter

local ceil, min = math.ceil, math.min
local LAST_TICK = 2 ^ 32 - 1
-- Notes per block of the latest-end index: a query scans at most one block's
-- worth of notes more than it returns, and the index costs a sixteenth of a
-- list of all notes.
local BLOCK = 16

-- The index from block 1 to `last`: blockLatest[b] is the latest noteoff of
-- the notes of blocks 1 to b.
local function extendIndex(window, last)
  local notes, blockLatest = window.notes, window.blockLatest
  local built = #blockLatest
  local latest = blockLatest[built] or -1
  for block = built + 1, last do
    local stop = block * BLOCK
    if stop > #notes then stop = #notes end
    for i = (block - 1) * BLOCK + 1, stop do
      local off = notes[i].noteoff
      if off > latest then latest = off end
    end
    blockLatest[block] = latest
  end
end

local Window = {}
Window.__index = Window

-- Whether the seconds at `tick` reach `seconds` (or pass it, when `beyond`).
local function reaches(timing, tick, seconds, beyond)
  local at = timing:secondsAt(tick)
  if beyond then return at > seconds end
  return at >= seconds
end

-- The first tick of 0 .. 2^32 - 1 whose seconds reach `seconds` (or pass it,
-- when `beyond`), or 2^32 when there is none.
local function firstTickReaching(timing, seconds, beyond)
  if reaches(timing, 0, seconds, beyond) then return 0 end
  if not reaches(timing, LAST_TICK, seconds, beyond) then return LAST_TICK + 1 end
  -- The estimate is off by a tick or so; step to the exact boundary.
  local tick = ceil(timing:ticks(seconds))
  if tick < 1 then tick = 1 elseif tick > LAST_TICK then tick = LAST_TICK end
  while not reaches(timing, tick, seconds, beyond) do tick = tick + 1 end
  while reaches(timing, tick - 1, seconds, beyond) do tick = tick - 1 end
  return tick
end

--- The notes sounding at some moment of [from, to) seconds: those that start
-- before `to` and end after `from` (a note of zero length counts when it
-- starts inside the window). Returns a list of note tables and a parallel list
-- of their track numbers, in time order.
function Window:sounding(from, to)
  if type(from) ~= "number" then arguments.numberExpected(1, "sounding", from) end
  if type(to) ~= "number" then arguments.numberExpected(2, "sounding", to) end
  local found, foundTracks = {}, {}
  if from ~= from or to ~= to then return found, foundTracks end  -- NaN
  local timing, notes, blockLatest = self.timing, self.notes, self.blockLatest
  local startsBy = firstTickReaching(timing, to, false)    -- start < to: noteon < startsBy
  local endsFrom = firstTickReaching(timing, from, true)   -- end > from: noteoff >= endsFrom
  local startsFrom = firstTickReaching(timing, from, false) -- start >= from: noteon >= startsFrom

  -- Notes from the first one at or after startsFrom on count whatever their
  -- end; before it, only those that end late enough.
  local firstLate = firstAtOrAfter(notes, startsFrom, "noteon")
  -- The first block with a note that may count (the blocks before it ended by
  -- `from`), and at the latest the block of firstLate.
  local lateBlock = ceil(firstLate / BLOCK)
  local lastBlock = min(lateBlock, ceil(#notes / BLOCK))
  if #blockLatest < lastBlock then extendIndex(self, lastBlock) end
  local block = min(firstAtOrAfter(blockLatest, endsFrom, nil, lastBlock), lateBlock)
  local first = (block - 1) * BLOCK + 1
  local tracks, count = self.tracks, 0
  for i = first, #notes do
    local note = notes[i]
    local on = note.noteon
    if on >= startsBy then break end
    if note.noteoff >= endsFrom or on >= startsFrom then
      count = count + 1
      found[count], foundTracks[count] = note, tracks[i]
    end
  end
  return found, foundTracks
end

--- Prepares a loaded song for window queries in seconds (what a rhythm game asks
-- every frame): linear time now, then a binary search and the notes found per
-- query. `timing`, when given, is the song's scorlane.timing(song), shared
-- with the other helpers instead of prepared again.
local function prepareWindow(song, timing)
  arguments.song(song, 1, "window", "timing")
  arguments.optional(timing, "table", 2, "window", "a timing from scorlane.timing")
  timing = timing or prepareTiming(song)
  local notes, tracks = sortNotes(song)
  return setmetatable({ notes = notes, tracks = tracks, blockLatest = {}, timing = timing },
                      Window)
end

return prepareWindow
