-- A fretted part: its notes per difficulty, each a chord of lanes at one tick
-- with its kind (strum, hopo or tap), open or not, sustain, star power and
-- solo. Two layouts of keys:
--
-- 5-fret (guitar, bass, rhythm, co-op, keys): per difficulty a base key B
-- (Easy 60, Medium 72, Hard 84, Expert 96); B to B+4 the frets green to
-- orange (lanes 1-5), B+5 forced HOPO, B+6 forced strum, B-1 an open note
-- (lane 0) where the track holds [ENHANCED_OPENS].
-- 6-fret (the GHL parts): B is 58, 70, 82, 94; B an open note (lane 0), B+1
-- to B+3 white 1-3 (lanes 1-3), B+4 to B+6 black 1-3 (lanes 4-6), B+7 forced
-- HOPO, B+8 forced strum.
--
-- For all difficulties: 116 star power, 103 solo (or star power, see
-- options), 104 tap. The kind is decided in this order: natural HOPOs, then
-- the forcing markers, then taps, which win; a tap on an open note is a HOPO.

local Spans = require("scorlane.chart.spans")
local readSysexPhrases = require("scorlane.chart.sysexphrases")
local texts = require("scorlane.chart.texts")
local phrases = require("scorlane.chart.phrases")

local DIFFICULTIES = { "easy", "medium", "hard", "expert" }
local TAP = 104

local LAYOUTS = {
  five = { bases = { 60, 72, 84, 96 }, hopo = 5, strum = 6, sysexOpens = true,
           -- The lane of a key `offset` from the base; nil for none.
           lane = function(offset, opens)
             if offset >= 0 and offset <= 4 then return offset + 1 end
             if offset == -1 and opens then return 0 end
           end },
  six = { bases = { 58, 70, 82, 94 }, hopo = 7, strum = 8, sysexOpens = false,
          lane = function(offset)
            if offset >= 0 and offset <= 6 then return offset end
          end },
}

-- Whether `lanes` (a sorted list) holds `lane`.
local function holds(lanes, lane)
  for _, l in ipairs(lanes) do if l == lane then return true end end
  return false
end

-- The gems of one difficulty gathered into chords by tick (and, with
-- `snap` > 0, gems up to `snap` ticks after a chord's first one into it).
-- A lane twice at one tick keeps its longest.
local function chords(notes, base, layout, opens, snap)
  local laneOfKey = {}
  for offset = -1, 8 do laneOfKey[base + offset] = layout.lane(offset, opens) end
  local list, chord = {}, nil
  for _, note in ipairs(notes) do
    local lane = laneOfKey[note.key]
    if lane then
      if not chord or note.tick > chord.tick + snap then
        chord = { tick = note.tick, lanes = {}, lengths = {}, velocity = note.velocity,
                  channel = note.channel }
        list[#list + 1] = chord
      end
      local length = chord.lengths[lane]
      if not length then chord.lanes[#chord.lanes + 1] = lane end
      if not length or note.length > length then chord.lengths[lane] = note.length end
    end
  end
  for _, c in ipairs(list) do table.sort(c.lanes) end
  return list
end

-- Cuts sustains below the cutoff to 0, and a lane's sustain that runs into the
-- next chord holding that lane back to it (with a warning).
local function settleSustains(list, cutoff, warn, name)
  local nextOf = {}  -- lane -> the chord after, walking backwards
  for i = #list, 1, -1 do
    local chord = list[i]
    local longest = 0
    for _, lane in ipairs(chord.lanes) do
      local length = chord.lengths[lane]
      local after = nextOf[lane]
      if after and chord.tick + length > after.tick then
        warn(string.format("%s: the sustain of lane %d at tick %d runs into the next note: cut",
                           name, lane, chord.tick))
        length = after.tick - chord.tick
      end
      if length < cutoff then length = 0 end
      chord.lengths[lane] = length
      if length > longest then longest = length end
      nextOf[lane] = chord
    end
    chord.sustain = longest
  end
end

--- The notes of each difficulty of the track's paired `notes` (pairing.lua),
-- its star power and solo phrases, as a part table. `context` holds the
-- track, the tempo map, the options as settled, `warn`, the part's `name` and
-- its `layout` ("five" or "six").
local function readFrets(notes, context)
  local track, options, tempo, warn = context.track, context.options, context.tempo, context.warn
  local layout = LAYOUTS[context.layout or "five"]
  local opens = texts.has(track, "ENHANCED_OPENS")
  local sysex = readSysexPhrases(track, warn)
  local starPower, solos = phrases.starPowerAndSolos(notes, options.starPowerNote)
  local taps = Spans.ofKey(notes, TAP)
  local part = { starpower = phrases.list(starPower, tempo), solos = phrases.list(solos, tempo) }
  for d, name in ipairs(DIFFICULTIES) do
    local base = layout.bases[d]
    local forcedHopo = Spans.ofKey(notes, base + layout.hopo)
    local forcedStrum = Spans.ofKey(notes, base + layout.strum)
    local list = chords(notes, base, layout, opens, options.chordSnap)
    -- Green notes within an open phrase are open notes.
    for _, chord in ipairs(list) do
      if layout.sysexOpens and sysex[d].open:covers(chord.tick) and chord.lanes[1] == 1 then
        chord.lanes[1], chord.lengths[0], chord.lengths[1] = 0, chord.lengths[1], nil
        table.sort(chord.lanes)
      end
    end
    settleSustains(list, options.sustainCutoff, warn, context.name .. " " .. name)
    local previous
    for _, chord in ipairs(list) do
      local lanes = chord.lanes
      local single = #lanes == 1
      local kind = "strum"
      if previous and single and chord.tick - previous.tick <= options.hopoThreshold
          and not (lanes[1] == previous.lanes[1] and #previous.lanes == 1)
          and not (options.chordFretStrum and holds(previous.lanes, lanes[1])) then
        kind = "hopo"
      end
      local forced
      if forcedStrum:covers(chord.tick) then
        kind, forced = "strum", "strum"
      elseif forcedHopo:covers(chord.tick) then
        kind, forced = "hopo", "hopo"
      end
      if taps:covers(chord.tick) or sysex[d].tap:covers(chord.tick) then
        kind = "tap"
        if holds(lanes, 0) then kind = "hopo" end
      end
      chord.kind = kind
      chord.forced = forced
      chord.open = lanes[1] == 0
      chord.seconds = tempo:at(chord.tick)
      chord.sustainSeconds = chord.sustain > 0 and tempo:at(chord.tick + chord.sustain) - chord.seconds or 0
      chord.starpower = starPower:covers(chord.tick)
      chord.solo = solos:covers(chord.tick)
      previous = chord
    end
    part[name] = list
  end
  return part
end

return readFrets
