-- Loads a MIDI file with Scorlane and prints what is in it: the song table,
-- then, through the native module scorlane/core, what every event says.
--   lua5.1 examples/demo.lua [--native FOLDER] [song.mid]   (luajit works the same way)
-- Without a song it shows examples/demo.mid. The module is looked for in lua/
-- of the repository, the native library in FOLDER (by default build/ of the
-- repository), then along package.path and package.cpath.

local scriptDir = (arg[0]:match("^(.*)[/\\]") or ".")
local nativeFolder, fileName = scriptDir .. "/../build", nil
local i = 1
while arg[i] do
  if arg[i] == "--native" and arg[i + 1] then
    nativeFolder, i = arg[i + 1], i + 2
  else
    fileName, i = arg[i], i + 1
  end
end
package.path = scriptDir .. "/../lua/?.lua;" .. package.path
require("scorlane.cpath").addFolders(nativeFolder)
local scorlane = require("scorlane")

fileName = fileName or (scriptDir .. "/demo.mid")
local song, reason = scorlane.load(fileName)
if not song then
  io.stderr:write(reason .. "\n")
  os.exit(1)
end

local NOTE_NAMES = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }
local function noteName(key)
  return NOTE_NAMES[key % 12 + 1] .. (math.floor(key / 12) - 1)
end

print(string.format("%s: %d track%s, %d ticks per quarter note", fileName, #song,
                    #song == 1 and "" or "s", song.resolution))

print("\nTracks")
for index, track in ipairs(song) do
  local line = string.format("  %2d  %-20s %5d notes", index, '"' .. track.trackname .. '"', #track)
  if #track > 0 then
    local first, last, low, high = math.huge, 0, 127, 0
    for _, note in ipairs(track) do
      first = math.min(first, note.noteon)
      last = math.max(last, note.noteoff)
      low = math.min(low, note.notenum)
      high = math.max(high, note.notenum)
    end
    line = line .. string.format("  ticks %d-%d  keys %s-%s", first, last, noteName(low), noteName(high))
  end
  if #track.pitch > 0 then
    local low, high = 0, 0
    for _, bend in ipairs(track.pitch) do
      low, high = math.min(low, bend.pitch), math.max(high, bend.pitch)
    end
    line = line .. string.format("  %d bends %+.2f..%+.2f st", #track.pitch, low, high)
  end
  print(line .. string.format("  end %d", track.trackend))
end

if #song.bpm > 0 then
  print("\nTempo map")
  for _, change in ipairs(song.bpm) do
    print(string.format("  tick %8d  %g bpm", change.time, change.bpm))
  end
end

if #song.beat > 0 then
  print("\nMeters")
  for _, change in ipairs(song.beat) do
    print(string.format("  tick %8d  %d/%d", change.time, change.beat, change.denom))
  end
end

local function showTexts(title, list, limit)
  if #list == 0 then return end
  print(string.format("\n%s (%d)", title, #list))
  for i = 1, math.min(#list, limit) do
    local entry = list[i]
    print(string.format("  tick %8d  track %d  %q", entry.time, entry.track + 1, entry.text))
  end
  if #list > limit then print("  ...") end
end

showTexts("Markers", song.marker, 8)
showTexts("Lyrics", song.lyric, 8)
showTexts("Texts", song.text, 8)

-- Every event, through the native module when it was found (the plain library
-- alone gives the table above, not the events).
local hasEvents, events = pcall(scorlane.events, fileName)
events = hasEvents and events or nil
if events then
  print("\nEvents")
  for index, track in ipairs(events) do
    local counts, programs, order = {}, {}, {}
    for _, event in ipairs(track) do
      if not counts[event.kind] then order[#order + 1] = event.kind end
      counts[event.kind] = (counts[event.kind] or 0) + 1
      if event.kind == "programchange" then
        programs[#programs + 1] = string.format("ch%d:%d", event.channel + 1, event.program)
      end
    end
    local kinds = {}
    for _, kind in ipairs(order) do kinds[#kinds + 1] = counts[kind] .. " " .. kind end
    print(string.format("  %2d  %s", index, table.concat(kinds, ", ")))
    if #programs > 0 then print("      programs " .. table.concat(programs, " ")) end
  end
  for _, problem in ipairs(events.problems) do
    print(string.format("  problem: %s at byte %d%s", problem.kind, problem.offset,
                        problem.track and (" (track " .. problem.track .. ")") or ""))
  end
end
