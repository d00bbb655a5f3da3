-- Prints the events of each file named on the command line, one line per
-- event, in a form an independent reader's output can be brought to:
--   file PATH | track N | TIME DELTA KIND key=value ... (keys sorted, bytes in hex)
-- then a line per problem: problem KIND. Files that are not MIDI files print "none".
--   lua5.1 dump_events.lua NATIVE_DIR file.mid...
package.cpath = assert(arg[1]) .. "/?.so;" .. arg[1] .. "/?.dll;" .. package.cpath
local core = require("scorlane.core")

local function value(v)
  if type(v) == "string" then
    return (v:gsub(".", function(c) return string.format("%02x", c:byte()) end)) .. "h"
  end
  if type(v) == "number" and v == math.floor(v) then return string.format("%d", v) end
  return tostring(v)
end

local out = {}
for i = 2, #arg do
  out[#out + 1] = "file " .. arg[i]
  local events = core.events(arg[i])
  if not events then
    out[#out + 1] = "none"
  else
    for number, track in ipairs(events) do
      out[#out + 1] = "track " .. number
      for _, event in ipairs(track) do
        local fields = {}
        for key, v in pairs(event) do
          if key ~= "time" and key ~= "delta" and key ~= "kind" then
            fields[#fields + 1] = key .. "=" .. value(v)
          end
        end
        table.sort(fields)
        out[#out + 1] = string.format("%d %d %s %s", event.time, event.delta, event.kind,
                                      table.concat(fields, " "))
      end
    end
    for _, problem in ipairs(events.problems) do out[#out + 1] = "problem " .. problem.kind end
  end
end
io.write(table.concat(out, "\n"), "\n")
