-- Plays a chart's notes through a judge (judge.lua) by script, as the check
-- mode and the tests do: a perfect player, one who plays nothing, and one who
-- fingers HOPOs without strumming.

local A = {}

-- Holds exactly `lanes` (an open note: none).
local function hold(judge, note, now)
  for lane in pairs(judge.held) do judge:release(lane, now) end
  if note.open and #note.lanes == 1 then return end
  for _, lane in ipairs(note.lanes) do judge.held[lane] = true end
end

--- Plays every note at its time: drums hit their pad; frets hold the lanes and
-- strum, or, with `fingerHopos`, press the lane of a single HOPO or tap
-- without strumming.
function A.perfect(judge, fingerHopos)
  for _, note in ipairs(judge.notes) do
    local now = note.seconds
    if judge.kind == "drums" then
      judge:press(note.lane, now)
    elseif fingerHopos and (note.kind == "hopo" or note.kind == "tap") and #note.lanes == 1
        and not note.open then
      for lane in pairs(judge.held) do judge:release(lane, now) end
      judge:press(note.lanes[1], now)
    else
      hold(judge, note, now)
      judge:strum(now)
    end
  end
  local last = judge.notes[#judge.notes]
  judge:update((last and last.seconds or 0) + 1)
  return judge
end

--- Plays nothing up to a second after the last note.
function A.nothing(judge)
  local last = judge.notes[#judge.notes]
  judge:update((last and last.seconds or 0) + 1)
  return judge
end

return A
