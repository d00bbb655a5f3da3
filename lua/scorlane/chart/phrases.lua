-- The phrases a part hands out, { tick, length, seconds, endSeconds }, and
-- the two that games read from 116 and 103: star power and solos.

local Spans = require("scorlane.chart.spans")

local P = {}

local STAR_POWER, SOLO = 116, 103

--- The phrases of `spans` (spans.lua) with their seconds on `tempo`.
function P.list(spans, tempo)
  local list = spans:list()
  for _, phrase in ipairs(list) do
    phrase.seconds = tempo:at(phrase.tick)
    phrase.endSeconds = tempo:at(phrase.tick + phrase.length)
  end
  return list
end

--- Spans of star power and of solos among paired `notes`: star power on
-- `starPowerNote` (116 or 103; "auto": 116, or 103 where there is no 116),
-- solos on 103 unless it is star power.
function P.starPowerAndSolos(notes, starPowerNote)
  local key = starPowerNote
  if key == "auto" then key = notes.byKey[STAR_POWER] and STAR_POWER or SOLO end
  local solos = key == SOLO and Spans.new({}, {}) or Spans.ofKey(notes, SOLO)
  return Spans.ofKey(notes, key), solos
end

return P
