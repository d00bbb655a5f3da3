-- The open and tap phrases some charts keep in system-exclusive messages
-- (Phase Shift's): data 50 53 00 00 <difficulty> <code> <value> F7, the
-- difficulty 0-3 (Easy to Expert) or FF (all), code 1 open or 4 tap, value 1
-- start or 0 end. Starts and ends pair by difficulty and code.

local Spans = require("scorlane.chart.spans")

local CODES = { [1] = "open", [4] = "tap" }

--- For each difficulty (1 Easy to 4 Expert), spans of `open` (its end tick
-- excluded) and `tap` (its end tick included); `warn(message)` for a phrase
-- that never ends.
local function readSysexPhrases(track, warn)
  local starts, ends = {}, {}
  for d = 1, 4 do starts[d], ends[d] = { open = {}, tap = {} }, { open = {}, tap = {} } end
  local open = {}
  for _, event in ipairs(track) do
    local data = event.kind == "sysex" and event.data
    if data and #data >= 7 and data:sub(1, 4) == "PS\0\0" then
      local difficulty, code, value = data:byte(5, 7)
      local name = CODES[code]
      if name and (difficulty <= 3 or difficulty == 0xFF) then
        local slot = difficulty * 8 + code
        if value == 1 then
          if not open[slot] then open[slot] = event.time end
        elseif open[slot] then
          for d = 1, 4 do
            if difficulty == 0xFF or difficulty == d - 1 then
              local list = starts[d][name]
              list[#list + 1] = open[slot]
              ends[d][name][#list] = event.time
            end
          end
          open[slot] = nil
        end
      end
    end
  end
  local unended = {}
  for slot in pairs(open) do unended[#unended + 1] = slot end
  table.sort(unended)
  for _, slot in ipairs(unended) do
    warn(string.format("a %s phrase at tick %d has no end", CODES[slot % 8], open[slot]))
  end
  local phrases = {}
  for d = 1, 4 do
    phrases[d] = { open = Spans.new(starts[d].open, ends[d].open, false),
                   tap = Spans.new(starts[d].tap, ends[d].tap, true) }
  end
  return phrases
end

return readSysexPhrases
