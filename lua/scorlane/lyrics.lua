-- A song's lyrics as lines to display: scorlane.lyrics(song [, decode [, timing]]).
--
-- Two conventions mark lines, and real files mix them in either kind of event:
--   - the MIDI lyrics practice: a CR or LF ends the line after the syllable
--     that holds it (many files put it at the start of the next line's first
--     syllable instead: there it starts a new line);
--   - the .kar practice: a syllable starting with "/" starts a new line, one
--     starting with "\" a new paragraph (some files put the mark at the end of
--     the line's last syllable instead); text events starting with "@" are
--     header lines (title, language, version), not lyrics.
-- A syllable's trailing space ends a word and is kept.
--
-- Which events are lyrics:
--   - lyric events, except a track of them that is mostly chord symbols and
--     beat slashes, more than half of the events that show anything
--     (accompaniment programs write their chords so);
--   - without them, the text events of the words track of a .kar file. A
--     file is a .kar file when a text is an "@" header followed by a letter
--     ("@KMIDI KARAOKE FILE", "@TTitle"); its words track is the one whose
--     texts carry most "/" and "\" marks, then the one with most texts. A
--     file without headers has a words track only where marks are common:
--     on 1 text in 20 at least, and on 2 at least. A single "/Bb" among a
--     track of chord names makes no karaoke.
--   - a text of the words track that is a tag ("DURATION: 46", "KEY: C", an
--     upper-case name and a colon) is information, not a syllable.

local prepareTiming = require("scorlane.timing")
local secondsPerTick = require("scorlane.timebase")
local toUtf8 = require("scorlane.utf8")
local lastAtOrBefore = require("scorlane.search").lastAtOrBefore
local arguments = require("scorlane.arguments")
local characters = require("scorlane.characters")
local startsCharacter = characters.startsCharacter

-- Marked texts of a words track without "@" headers: at least 1 in MARK_SHARE, and MIN_MARKS.
local MARK_SHARE, MIN_MARKS = 20, 2

local function isMarked(text)
  local first = text:sub(1, 1)
  return first == "/" or first == "\\"
end

local function isHeader(text)
  return text:find("^@%a") ~= nil
end

local function isTag(text)
  return text:find("^%u[%u%d_ ]+:") ~= nil
end

-- Chord qualities, longest first, as accompaniment programs spell them.
local QUALITIES = { "maj", "min", "dim", "aug", "sus", "add", "m", "M", "+", "-" }

-- Whether a text is a chord symbol ("C#", "F#m7", "Bbmaj7", "Dsus4", "G7(b9)",
-- "C/E") or a beat slash ("/"), marks and spaces around it aside.
local function isChordOrSlash(text)
  local s = text:gsub("^[%s/\\]+", ""):gsub("%s+$", "")
  if s == "" then return text:find("/", 1, true) ~= nil end
  local i = s:match("^[A-G][#b]?()")
  if not i then return false end
  while i <= #s do
    local quality
    for _, q in ipairs(QUALITIES) do
      if s:sub(i, i + #q - 1) == q then quality = q break end
    end
    if quality then
      i = i + #quality
    else
      local after = s:match("^[%d#b()]+()", i)
      if after then
        i = after
      else
        return s:find("^/[A-G][#b]?$", i) ~= nil
      end
    end
  end
  return true
end

-- Whether more than half of a track's lyric events that show anything are chords or slashes.
local function isChordTrack(entries)
  local shown, chords = 0, 0
  for _, entry in ipairs(entries) do
    if entry.text:find("%S") then
      shown = shown + 1
      if isChordOrSlash(entry.text) then chords = chords + 1 end
    end
  end
  return chords * 2 > shown
end

-- The lyric events of each track that has any, keyed by the song key of the
-- track (from 1), chord tracks left out.
local function lyricTracks(song)
  local byTrack = {}
  for _, entry in ipairs(song.lyric) do
    local key = entry.track + 1
    local entries = byTrack[key]
    if not entries then
      entries = {}
      byTrack[key] = entries
    end
    entries[#entries + 1] = entry
  end
  for key, entries in pairs(byTrack) do
    if isChordTrack(entries) then byTrack[key] = nil end
  end
  return byTrack
end

-- The words track of a .kar file, as {[key] = its syllable texts}, or {}.
local function karaokeTrack(song)
  local headers, texts, marks = false, {}, {}
  for _, entry in ipairs(song.text) do
    if isHeader(entry.text) then
      headers = true
    else
      local key = entry.track + 1
      texts[key] = (texts[key] or 0) + 1
      if isMarked(entry.text) then marks[key] = (marks[key] or 0) + 1 end
    end
  end
  local words, wordMarks, wordTexts
  for key, count in pairs(texts) do
    local marked = marks[key] or 0
    local qualifies = headers or (marked >= MIN_MARKS and marked * MARK_SHARE >= count)
    if qualifies and (not words or marked > wordMarks
                      or (marked == wordMarks and (count > wordTexts
                          or (count == wordTexts and key < words)))) then
      words, wordMarks, wordTexts = key, marked, count
    end
  end
  if not words then return {} end
  local entries = {}
  for _, entry in ipairs(song.text) do
    local text = entry.text
    if entry.track + 1 == words and not isHeader(text) and not isTag(text) then
      entries[#entries + 1] = entry
    end
  end
  return { [words] = entries }
end

-- The lyric events to read, as lists of entries per track: lyric events when
-- there are any that are not chords, otherwise the words of a .kar file.
local function lyricEvents(song)
  local byTrack = lyricTracks(song)
  if next(byTrack) then return byTrack end
  return karaokeTrack(song)
end

-- Reads one event's text: what it starts (nil, "line" or "paragraph"), the
-- bytes to show, and what ends after it (nil, "line" or "paragraph").
-- `lengthOf`, for a double-byte encoding, tells where its characters start: a
-- mark at the end is one only there, not the second byte of a character.
-- Marks at the start need no such care: the first byte starts a character.
local function parseSyllable(raw, lengthOf)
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
  local ends
  if body:find("[\r\n]") then
    ends = "line"
    body = body:gsub("[\r\n]", "")
  end
  local markAt, mark = body:match("()([/\\])%s*$")
  if mark and (not lengthOf or startsCharacter(body, markAt, lengthOf)) then
    ends = mark == "\\" and "paragraph" or "line"
    body = body:sub(1, markAt - 1)
  end
  return starts, body, ends
end

-- The lines of one track's events; seconds only when there is a timing.
local function trackLines(entries, track, timing, decode, lines)
  local lengthOf = characters.lengthsOf(decode)
  local line, nextStarts
  local function close()
    if line then lines[#lines + 1] = line end
    line = nil
  end
  for _, entry in ipairs(entries) do
    local starts, body, ends = parseSyllable(entry.text, lengthOf)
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
                                    seconds = timing and timing:seconds(entry.time) }
    end
    if ends then
      close()
      if ends == "paragraph" then nextStarts = "paragraph" end
    end
  end
  close()
end

-- The line starting last at or before `seconds` (and its index), while it lasts.
local function lineAt(lines, seconds)
  if type(seconds) ~= "number" then arguments.numberExpected(1, "at", seconds) end
  local found = lastAtOrBefore(lines, seconds, "start")
  if found > 0 and lines[found].stop > seconds then return lines[found], found end
  return nil
end

-- The first line starting after `seconds` (and its index): the one to show
-- next. Lines of a song without a time base have no seconds: no line shows,
-- and none comes, at any time.
local function lineAfter(lines, seconds)
  if type(seconds) ~= "number" then arguments.numberExpected(1, "after", seconds) end
  local found = lastAtOrBefore(lines, seconds, "start") + 1
  if lines[found] then return lines[found], found end
  return nil
end

-- lines:at and lines:after of a song without a time base: no line, ever.
local function noLineAt(_, seconds)
  if type(seconds) ~= "number" then arguments.numberExpected(1, "at", seconds) end
  return nil
end

local function noLineAfter(_, seconds)
  if type(seconds) ~= "number" then arguments.numberExpected(1, "after", seconds) end
  return nil
end

local Lines = { __index = { at = lineAt, after = lineAfter } }
local LinesWithoutSeconds = { __index = { at = noLineAt, after = noLineAfter } }

-- The end of the song in seconds: the latest track end.
local function songEnd(song, timing)
  local last = 0
  for k = 1, #song do
    local seconds = timing:seconds(song[k].trackend)
    if seconds > last then last = seconds end
  end
  return last
end

--- The song's lyrics as a list of lines in time order. Each line holds
-- `syllables` (each with `raw` bytes, `text` in UTF-8 through scorlane.utf8
-- and `decode`, `tick` and `seconds`), `text` (its syllables' texts joined),
-- `track` (the song key of its track, from 1), `paragraph` (true when it starts
-- one), `tick` (its first syllable's), and `start` and `stop` in seconds: from
-- its first syllable to the next line of its track, or for the last line to
-- the end of the song. Lines that start together keep track order.
-- lines:at(seconds) gives the line showing at a time, and its index, or nil;
-- lines:after(seconds) the first line that starts later, and its index, or nil.
-- `timing`, when given, is the song's scorlane.timing(song), shared with the
-- other helpers. A song whose division has no tick length (a resolution of 0)
-- gives its lines in tick order without seconds (no `seconds`, `start` or
-- `stop`), and lines:at and lines:after find none.
local function songLyrics(song, decode, timing)
  arguments.song(song, 1, "lyrics", "lyrics")
  arguments.optional(decode, "function", 2, "lyrics", "a decoding function")
  arguments.optional(timing, "table", 3, "lyrics", "a timing from scorlane.timing")
  if not timing and secondsPerTick(song.resolution) then timing = prepareTiming(song) end
  local lines = {}
  local byTrack = lyricEvents(song)
  local keys = {}
  for track in pairs(byTrack) do keys[#keys + 1] = track end
  table.sort(keys)
  local finish = timing and songEnd(song, timing)
  for _, track in ipairs(keys) do
    local first = #lines + 1
    trackLines(byTrack[track], track, timing, decode, lines)
    for i = first, #lines do
      local line = lines[i]
      local texts = {}
      for j, syllable in ipairs(line.syllables) do texts[j] = syllable.text end
      line.text = table.concat(texts)
      line.tick = line.syllables[1].tick
      line.start = line.syllables[1].seconds
      line.order = i
    end
    -- A line lasts until the next line of its track; the last one to the end of the song.
    if timing then
      for i = first, #lines - 1 do lines[i].stop = lines[i + 1].start end
      local last = lines[#lines]
      if #lines >= first then
        local lastSyllable = last.syllables[#last.syllables].seconds
        last.stop = finish > lastSyllable and finish or lastSyllable
      end
    end
  end
  local key = timing and "start" or "tick"
  table.sort(lines, function(a, b)
    if a[key] ~= b[key] then return a[key] < b[key] end
    return a.order < b.order
  end)
  for _, line in ipairs(lines) do line.order = nil end
  return setmetatable(lines, timing and Lines or LinesWithoutSeconds)
end

return songLyrics
