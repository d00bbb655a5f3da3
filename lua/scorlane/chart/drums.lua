-- A drums part: its hits per difficulty, each one pad at one tick, with the
-- part's kind (4-lane, pro or 5-lane), fills, rolls, star power and solos.
--
-- Per difficulty a base key B (Easy 60, Medium 72, Hard 84, Expert 96): B the
-- kick, B+1 red, B+2 yellow, B+3 blue, B+4 green (orange on 5-lane), B+5 green
-- (5-lane only); 95 the Expert+ double kick. On pro drums yellow, blue and
-- green are cymbals unless a tom marker (110, 111, 112) covers them. For all
-- difficulties: 109 flam, 126 and 127 one- and two-lane rolls, 116 star power,
-- 103 solo, 120-124 fills. Velocity 127 is an accent and 1 a ghost where the
-- track holds [ENABLE_CHART_DYNAMICS]. A [mix <d> drums<n>d] text flips red and
-- yellow cymbal on pro drums for difficulty d, up to the next mix text of d.

local Spans = require("scorlane.chart.spans")
local texts = require("scorlane.chart.texts")
local phrases = require("scorlane.chart.phrases")

local DIFFICULTIES = { "easy", "medium", "hard", "expert" }
local BASES = { 60, 72, 84, 96 }
local DOUBLE_KICK, FLAM = 95, 109
local TOMS = { [2] = 110, [3] = 111, [4] = 112 }  -- lane -> its tom marker
local ROLL, DOUBLE_ROLL = 126, 127
local FOUR_PADS = { [0] = "kick", "red", "yellow", "blue", "green" }
local PADS = {
  fourlane = FOUR_PADS, pro = FOUR_PADS,
  fivelane = { [0] = "kick", "red", "yellow", "blue", "orange", "green" },
}

-- Whether a roll marker of `velocity` holds for difficulty `d` (1-4): 21-30
-- all four, 31-40 Medium up, 41-50 Hard up, anything else Expert only.
local function rollHolds(velocity, d)
  if velocity >= 21 and velocity <= 30 then return true end
  if velocity >= 31 and velocity <= 40 then return d >= 2 end
  if velocity >= 41 and velocity <= 50 then return d >= 3 end
  return d == 4
end

-- The kind of drums: song.ini first, else tom markers mean pro and a B+5 note 5-lane.
local function kindOf(notes, settings)
  local function on(key) return settings[key] == "1" or settings[key] == "true" end
  local function off(key) return settings[key] == "0" or settings[key] == "false" end
  if on("five_lane_drums") then return "fivelane" end
  if on("pro_drums") then return "pro" end
  local byKey, toms, five = notes.byKey, false, false
  for _, key in pairs(TOMS) do toms = toms or byKey[key] ~= nil end
  for _, base in ipairs(BASES) do five = five or byKey[base + 5] ~= nil end
  if toms and not off("pro_drums") then return "pro" end
  if five and not off("five_lane_drums") then return "fivelane" end
  return "fourlane"
end

-- For each difficulty (1-4), the spans over which disco flip holds.
local function discoFlips(track)
  local starts, ends, since = {}, {}, {}
  for d = 1, 4 do starts[d], ends[d] = {}, {} end
  for _, event in ipairs(track) do
    local inner, d, flag = texts.inner(event), nil, nil
    if inner then d, flag = inner:match("^mix%s+(%d)%s+drums%d*(%a*)$") end
    d = tonumber(d)
    if d and d <= 3 then
      d = d + 1
      if since[d] then
        starts[d][#starts[d] + 1], ends[d][#ends[d] + 1] = since[d], event.time
        since[d] = nil
      end
      if flag == "d" then since[d] = event.time end
    end
  end
  local spans = {}
  for d = 1, 4 do
    if since[d] then starts[d][#starts[d] + 1], ends[d][#ends[d] + 1] = since[d], math.huge end
    spans[d] = Spans.new(starts[d], ends[d])
  end
  return spans
end

-- Roll spans for difficulty d of marker `key`.
local function rollSpans(notes, key, d)
  local starts, ends = {}, {}
  for _, note in ipairs(notes.byKey[key] or {}) do
    if rollHolds(note.velocity, d) then
      starts[#starts + 1], ends[#ends + 1] = note.tick, note.tick + note.length
    end
  end
  return Spans.new(starts, ends)
end

--- The part table of a drums track's paired `notes`; `context` as for frets.lua,
-- with the chart's `settings`.
local function readDrums(notes, context)
  local track, tempo = context.track, context.tempo
  local kind = kindOf(notes, context.settings)
  local dynamics = texts.has(track, "ENABLE_CHART_DYNAMICS")
  local starPower, solos = phrases.starPowerAndSolos(notes, context.options.starPowerNote)
  local flams = Spans.ofKey(notes, FLAM)
  local toms = {}
  for lane, key in pairs(TOMS) do toms[lane] = Spans.ofKey(notes, key) end
  local fillStarts, fillEnds = {}, {}
  for key = 120, 124 do
    for _, note in ipairs(notes.byKey[key] or {}) do
      fillStarts[#fillStarts + 1], fillEnds[#fillEnds + 1] = note.tick, note.tick + note.length
    end
  end
  local flips = discoFlips(track)
  local part = { kind = kind, starpower = phrases.list(starPower, tempo), solos = phrases.list(solos, tempo),
                 fills = phrases.list(Spans.new(fillStarts, fillEnds), tempo), rolls = {} }
  local pads = PADS[kind]
  local lanes = kind == "fivelane" and 5 or 4
  for d, name in ipairs(DIFFICULTIES) do
    local base = BASES[d]
    local rolls, doubleRolls = rollSpans(notes, ROLL, d), rollSpans(notes, DOUBLE_ROLL, d)
    part.rolls[name] = { single = phrases.list(rolls, tempo), double = phrases.list(doubleRolls, tempo) }
    local hits = {}
    for _, note in ipairs(notes) do
      local lane = note.key - base
      local doubleKick = d == 4 and note.key == DOUBLE_KICK
      if doubleKick then lane = 0 end
      if lane >= 0 and lane <= lanes then
        local cymbal = false
        if kind == "pro" and lane >= 2 then cymbal = not toms[lane]:covers(note.tick) end
        if kind == "pro" and flips[d]:covers(note.tick) then
          if lane == 1 then lane, cymbal = 2, true
          elseif lane == 2 and cymbal then lane, cymbal = 1, false end
        end
        hits[#hits + 1] = {
          tick = note.tick, seconds = tempo:at(note.tick), lane = lane, pad = pads[lane],
          cymbal = cymbal, doubleKick = doubleKick,
          accent = dynamics and note.velocity == 127, ghost = dynamics and note.velocity == 1,
          flam = flams:covers(note.tick), starpower = starPower:covers(note.tick),
          solo = solos:covers(note.tick), roll = rolls:covers(note.tick) or doubleRolls:covers(note.tick),
          velocity = note.velocity, channel = note.channel,
        }
      end
    end
    part[name] = hits
  end
  return part
end

return readDrums
