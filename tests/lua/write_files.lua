-- Writes the events of each MIDI file named, read by Scorlane, back as a file
-- of its own in OUT_DIR (numbered, so that names never clash): what an
-- independent reader then reads. Files that are damaged or not MIDI files are
-- passed over; with --running, running status is written.
--   lua5.1 write_files.lua NATIVE_DIR OUT_DIR [--running] file.mid...
package.cpath = assert(arg[1]) .. "/?.so;" .. arg[1] .. "/?.dll;" .. package.cpath
local core = require("scorlane.core")
local out = assert(arg[2])
local first, options = 3, nil
if arg[3] == "--running" then first, options = 4, { runningstatus = true } end
local written = 0
for i = first, #arg do
  local events = core.events(arg[i])
  if events and #events.problems == 0 then
    written = written + 1
    local path = string.format("%s/%04d-%s", out, written, arg[i]:match("[^/\\]+$"))
    assert(core.save(events, path, options))
  end
end
print(written .. " files written")
