-- Shared by the chart tests: small charts built with the writer. Loaded with
-- dofile once package.path and package.cpath find the module.
local scorlane = require("scorlane")
local C = {}

-- A chart of 480 ticks per quarter note whose track `name` (PART GUITAR unless
-- given) holds `notes`, each { tick, key [, length [, velocity [, channel]]] }
-- (length 60 and channel 0 unless given), and `extra` events, each { tick, event }.
function C.chartOf(notes, extra, options)
  options = options or {}
  local song = scorlane.builder(480)
  local conductor = song:track()
  for _, tempo in ipairs(options.tempos or {}) do conductor:tempo(tempo[1], tempo[2]) end
  local part = song:track(options.name or "PART GUITAR")
  for _, n in ipairs(notes) do
    local length = n[3] or 60
    part:add(n[1], { kind = "noteon", channel = n[5] or 0, notenum = n[2], velocity = n[4] or 100 })
    part:add(n[1] + length, { kind = "noteoff", channel = n[5] or 0, notenum = n[2], velocity = 0 })
  end
  for _, e in ipairs(extra or {}) do part:add(e[1], e[2]) end
  return assert(scorlane.chartbytes(song:write(), options.ini, options.options))
end

-- The expert notes of a chart as { tick, "lanes", kind } rows.
function C.rows(chart, difficulty, part)
  local list = {}
  for i, note in ipairs(chart.parts[part or "guitar"][difficulty or "expert"]) do
    list[i] = { note.tick, table.concat(note.lanes, ","), note.kind }
  end
  return list
end

function C.text(s) return { kind = "text", text = s } end
function C.sysex(difficulty, code, value)
  return { kind = "sysex", data = "PS\0\0" .. string.char(difficulty, code, value, 0xF7) }
end

return C
