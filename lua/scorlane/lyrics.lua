-- A song's lyrics as lines to display: scorlane.lyrics(song [, decode]).
--
-- Two conventions mark lines, and real files mix them in either kind of event:
--   - the MIDI lyrics practice: a CR or LF ends the line after the syllable
--     that holds it (many files put it at the start of the next line's first
--     syllable instead: there it starts a new line);
--   - the .kar practice: a syllable starting with "/" starts a new line, one
--     starting with "\" a new paragraph; text events starting with "@" are
--     header lines (title, language, version), not lyrics.
-- A syllable's trailing space ends a word and is kept.

local prepareTiming = require("scorlane.timing")
local toUtf8 = require("scorlane.utf8")
local lastAtOrBefore = require("scorlane.search")

-- The lyric events to read, as lists of entries per track (keyed by the song
-- key of the track, from 1): the "lyric" list when there is one; otherwise the
-- text events of a .kar file (one whose texts hold "@" headers or "/" or "\"
-- marks), from the track that holds most of them.
local function lyricEvents(song)
  local byTrack = {}
  if #song.lyric > 0 then
    for _, entry in ipairs(song.lyric) do
      local key = entry.track + 1
      byTrack[key] = byTrack[key] or {}
      table.insert(byTrack[key], entry)
    end
    return byTrack
  end
  local karaoke, counts = false, {}
  for _, entry in ipairs(song.text) do
    local first = entry.text:sub(1, 1)
    if first == "@" or first == "/" or first == "\\" then karaoke = true end
    if first ~= "@" then
      local key = entry.track + 1
      counts[key] = (counts[key] or 0) + 1
    end
  end
  if not karaoke then return byTrack end
  local words, most = nil, 0
  for key, count in pairs(counts) do
    if count > most or (count == most and key < words) then words, most = key, count end
  end
  if not words then return byTrack end
  local entries = {}
  for _, entry in ipairs(song.text) do
    if entry.track + 1 == words and entry.text:sub(1, 1) ~= "@" then entries[#entries + 1] = entry end
  end
  byTrack[words] = entries
  return byTrack
end

-- Reads one event's text: what it starts (nil, "line" or "paragraph"), the
-- bytes to show, and whether a line ends after it.
local function parseSyllable(raw)
  local starts
  local i = 1
  while true do
    local c = raw:sub(i, i)
    if c == "\\" then
      starts = "paragraph"
    elseif c == "/" or c == "\r" or c == "\n" then
      starts = starts or "line"
    else
      break
    end
    i = i + 1
  end
  local body = raw:sub(i)
  local ends = body:find("[\r\n]") ~= nil
  if ends then body = body:gsub("[\r\n]", "") end
  return starts, body, ends
end

-- The lines of one track's events.
local function trackLines(entries, track, timing, decode, lines)
  local line, nextStarts
  local function close()
    if line then lines[#lines + 1] = line end
    line = nil
  end
  for _, entry in ipairs(entries) do
    local starts, body, ends = parseSyllable(entry.text)
    if starts then
      close()
      if starts == "paragraph" or nextStarts == "paragraph" then nextStarts = "paragraph"
      else nextStarts = "line" end
    end
    if body ~= "" then
      if not line then
        line = { syllables = {}, track = track, paragraph = nextStarts == "paragraph" }
        nextStarts = nil
      end
      local syllables = line.syllables
      syllables[#syllables + 1] = { raw = entry.text, text = toUtf8(body, decode), tick = entry.time,
                                    seconds = timing:seconds(entry.time) }
    end
    if ends then close() end
  end
  close()
end

-- The line starting last at or before `seconds` (and its index), while it lasts.
local function lineAt(lines, seconds)
  local found = lastAtOrBefore(lines, seconds, "start")
  if found > 0 and lines[found].stop > seconds then return lines[found], found end
  return nil
end

local Lines = { __index = { at = lineAt } }

--- The song's lyrics as a list of lines in time order. Each line holds
-- `syllables` (each with `raw` bytes, `text` in UTF-8 through scorlane.utf8
-- and `decode`, `tick` and `seconds`), `text` (its syllables' texts joined),
-- `track` (the song key of its track, from 1), `paragraph` (true when it starts
-- one), and `start` and `stop` in seconds: from its first syllable to the next
-- line of its track, or for the last line to the end of the song.
-- lines:at(seconds) gives the line showing at a time, and its index, or nil.
return function(song, decode)
  local timing = prepareTiming(song)
  local lines = {}
  local byTrack = lyricEvents(song)
  local keys = {}
  for track in pairs(byTrack) do keys[#keys + 1] = track end
  table.sort(keys)
  local songEnd = 0
  for k = 1, #song do
    local seconds = timing:seconds(song[k].trackend)
    if seconds > songEnd then songEnd = seconds end
  end
  for _, track in ipairs(keys) do
    local first = #lines + 1
    trackLines(byTrack[track], track, timing, decode, lines)
    for i = first, #lines do
      local line = lines[i]
      local texts = {}
      for j, syllable in ipairs(line.syllables) do texts[j] = syllable.text end
      line.text = table.concat(texts)
      line.start = line.syllables[1].seconds
      line.order = i
    end
    -- A line lasts until the next line of its track; the last one to the end of the song.
    for i = first, #lines do
      local line = lines[i]
      if i < #lines then
        line.stop = lines[i + 1].start
      else
        local last = line.syllables[#line.syllables].seconds
        line.stop = songEnd > last and songEnd or last
      end
    end
  end
  table.sort(lines, function(a, b)
    if a.start ~= b.start then return a.start < b.start end
    return a.order < b.order
  end)
  for _, line in ipairs(lines) do line.order = nil end
  return setmetatable(lines, Lines)
end
