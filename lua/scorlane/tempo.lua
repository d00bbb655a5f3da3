-- Tempos as the song table reads them: quarter notes per minute cut (not
-- rounded) to three decimals from a file's microseconds per quarter note, and
-- back: the microseconds a file must hold to read as a given bpm. The native
-- reader's cut is TempoToBpm in reader/song_readings.h.

local MAX_TEMPO = 16777215  -- three bytes of microseconds per quarter note

local T = { MAX_TEMPO = MAX_TEMPO }

--- The reader's tempo in bpm for `microseconds` per quarter note: cut to three
-- decimals, and capped where the cut's 32-bit arithmetic ends.
function T.bpmOf(microseconds)
  if microseconds < 28 then return 2147483647 / 1000 end
  return math.floor(60000000.0 / microseconds * 1000.0) / 1000
end

--- The microseconds per quarter note that read back as `bpm`, looked for
-- around the exact inverse; nil when none does (a bpm of more than three
-- decimals, say).
function T.tempoFor(bpm)
  if bpm >= 2147483.647 then return 1 end
  -- The inverse of the slowest tempos lies past the largest one a file holds.
  local guess = math.min(math.floor(60000000.0 * 1000.0 / (bpm * 1000.0)), MAX_TEMPO)
  for step = 0, 64 do
    for _, microseconds in ipairs({ guess - step, guess + step }) do
      if microseconds >= 1 and microseconds <= MAX_TEMPO and T.bpmOf(microseconds) == bpm then
        return microseconds
      end
    end
  end
  return nil
end

--- The microseconds per quarter note a builder writes for `bpm`: one that reads
-- back as `bpm` where there is one, else the nearest whole number.
function T.nearestTempo(bpm)
  local exact = T.tempoFor(bpm)
  if exact then return exact end
  return math.max(1, math.min(MAX_TEMPO, math.floor(60000000 / bpm + 0.5)))
end

return T
