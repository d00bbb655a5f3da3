-- A pro keys difficulty (PART REAL_KEYS_X, _H, _M, _E: one track each): its
-- notes on keys 48-72 (C3-C5), each with its sustain, star power and solo;
-- 115 solo, 116 star power, 126 glissando, 127 trill, and the range shifts
-- on notes 0, 2, 4, 5, 7 and 9 (the lowest key shown: C3, D3, E3, F3, G3, A3).

local Spans = require("scorlane.chart.spans")
local phrases = require("scorlane.chart.phrases")

local LOWEST, HIGHEST = 48, 72
local SOLO, STAR_POWER, GLISSANDO, TRILL = 115, 116, 126, 127
local RANGES = { [0] = 48, [2] = 50, [4] = 52, [5] = 53, [7] = 55, [9] = 57 }

--- The difficulty table of a pro keys track's paired `notes`; `context` as
-- for frets.lua.
local function readProKeys(notes, context)
  local tempo, cutoff = context.tempo, context.options.sustainCutoff
  local solos, starPower = Spans.ofKey(notes, SOLO), Spans.ofKey(notes, STAR_POWER)
  local glissandos, trills = Spans.ofKey(notes, GLISSANDO), Spans.ofKey(notes, TRILL)
  local keys, ranges = {}, {}
  for _, note in ipairs(notes) do
    if note.key >= LOWEST and note.key <= HIGHEST then
      local sustain = note.length >= cutoff and note.length or 0
      keys[#keys + 1] = {
        tick = note.tick, seconds = tempo:at(note.tick), key = note.key, sustain = sustain,
        sustainSeconds = sustain > 0 and tempo:at(note.tick + sustain) - tempo:at(note.tick) or 0,
        starpower = starPower:covers(note.tick), solo = solos:covers(note.tick),
        glissando = glissandos:covers(note.tick), trill = trills:covers(note.tick),
        velocity = note.velocity, channel = note.channel,
      }
    elseif RANGES[note.key] then
      ranges[#ranges + 1] = { tick = note.tick, seconds = tempo:at(note.tick), lowest = RANGES[note.key] }
    end
  end
  return { notes = keys, ranges = ranges, starpower = phrases.list(starPower, tempo),
           solos = phrases.list(solos, tempo) }
end

return readProKeys
