-- A vocals part (PART VOCALS, or a harmony HARM1-3): its sung notes, each
-- with its pitch and syllable, its phrases, star power and percussion.
--
-- Notes 36-84 are pitches (C2-C6); a note's syllable is the lyric (or text)
-- on its start tick, text in brackets being an event and no syllable. 105 and
-- 106 mark phrases, 116 star power, 96 shown and 97 hidden percussion.
-- The marks of a syllable: - joins the next syllable; = shows a hyphen, then
-- joins; + alone slides from the note before; # and * unpitched, ^ unpitched
-- and lenient; % a range change; $ hidden; § two syllables sung as one
-- (shown as ‿); _ a space; / splits a static lyric line.

local Spans = require("scorlane.chart.spans")
local phrases = require("scorlane.chart.phrases")
local toUtf8 = require("scorlane.utf8")

local LOWEST, HIGHEST = 36, 84
local PHRASE, PHRASE2, STAR_POWER, PERCUSSION, HIDDEN_PERCUSSION = 105, 106, 116, 96, 97

-- The syllable `raw` read: its text to show and its marks.
local function readSyllable(raw)
  local s = { raw = raw }
  local text = raw
  if text:find("%$") then s.hidden = true text = text:gsub("%$", "") end
  if text == "+" then
    s.slide, s.text, s.joined = true, "", true
    return s
  end
  local ending = text:match("[%-=#%^%*%%/]+$") or ""
  text = text:sub(1, #text - #ending)
  if ending:find("%%") then s.rangeShift = true end
  if ending:find("#") or ending:find("%*") then s.unpitched = true end
  if ending:find("%^") then s.unpitched, s.lenient = true, true end
  if ending:find("=") then s.hyphen, s.joined = true, true end
  if ending:find("%-") then s.joined = true end
  text = text:gsub("§", "\226\128\191"):gsub("_", " "):gsub("=", "-")
  s.text = s.hyphen and text .. "-" or text
  return s
end

-- The syllables of the track by tick: lyric events first, then texts.
local function syllablesByTick(track)
  local byTick = {}
  for _, pass in ipairs({ "lyric", "text" }) do
    for _, event in ipairs(track) do
      if event.kind == pass and not byTick[event.time] then
        local text = toUtf8(event.text)
        if not text:match("^%s*%[.*%]%s*$") then byTick[event.time] = text end
      end
    end
  end
  return byTick
end

--- The part table of a vocals track's paired `notes`, and its phrase and star
-- power spans; `context` as for frets.lua. `shared`, for HARM2 and HARM3,
-- holds HARM1's spans, which hold for all three.
local function readVocals(notes, context, shared)
  local track, tempo = context.track, context.tempo
  local phraseSpans = shared and shared.phrases or (function()
    local starts, ends = {}, {}
    for _, key in ipairs({ PHRASE, PHRASE2 }) do
      for _, note in ipairs(notes.byKey[key] or {}) do
        starts[#starts + 1], ends[#ends + 1] = note.tick, note.tick + note.length
      end
    end
    return Spans.new(starts, ends)
  end)()
  local starPower = shared and shared.starPower or Spans.ofKey(notes, STAR_POWER)
  local byTick = syllablesByTick(track)
  local part = { notes = {}, percussion = {}, phrases = phrases.list(phraseSpans, tempo),
                 starpower = phrases.list(starPower, tempo) }
  for _, note in ipairs(notes) do
    if note.key >= LOWEST and note.key <= HIGHEST then
      local raw = byTick[note.tick]
      if not raw then
        context.warn(string.format("a sung note at tick %d has no syllable", note.tick))
      end
      local syllable = readSyllable(raw or "")
      local seconds = tempo:at(note.tick)
      part.notes[#part.notes + 1] = {
        tick = note.tick, seconds = seconds, length = note.length,
        endSeconds = tempo:at(note.tick + note.length), pitch = note.key,
        syllable = syllable.text, raw = syllable.raw, joined = syllable.joined or false,
        hyphen = syllable.hyphen or false, slide = syllable.slide or false,
        unpitched = syllable.unpitched or false, lenient = syllable.lenient or false,
        hidden = syllable.hidden or false, rangeShift = syllable.rangeShift or false,
        starpower = starPower:covers(note.tick), velocity = note.velocity, channel = note.channel,
      }
    elseif note.key == PERCUSSION or note.key == HIDDEN_PERCUSSION then
      part.percussion[#part.percussion + 1] = { tick = note.tick, seconds = tempo:at(note.tick),
                                                hidden = note.key == HIDDEN_PERCUSSION }
    end
  end
  return part, { phrases = phraseSpans, starPower = starPower }
end

return readVocals
