-- Rhythm-game charts (notes.mid and song.ini) read into what a game plays:
-- scorlane.chart(source [, ini [, options]]).
--
-- The parts a chart holds are found by their track names (any name at tick
-- 0: a text such as [ENHANCED_OPENS] may come first). Old Frets-on-Fire
-- charts name no part: the notes of their tracks of other names (or none),
-- in the 5-fret layout, read as guitar, as that game read them.

local arguments = require("scorlane.arguments")
local toUtf8 = require("scorlane.utf8")
local readSongIni = require("scorlane.chart.songini")
local settleOptions = require("scorlane.chart.options")
local TempoMap = require("scorlane.chart.tempomap")
local pairing = require("scorlane.chart.pairing")
local readFrets = require("scorlane.chart.frets")
local readDrums = require("scorlane.chart.drums")
local readVocals = require("scorlane.chart.vocals")
local readProKeys = require("scorlane.chart.prokeys")
local beats = require("scorlane.chart.beats")

-- The tracks read, by name: what each holds and where it goes.
local TRACKS = {
  ["PART GUITAR"] = { read = "frets", part = "guitar" },
  ["T1 GEMS"] = { read = "frets", part = "guitar" },
  ["PART GUITAR COOP"] = { read = "frets", part = "guitarcoop" },
  ["PART BASS"] = { read = "frets", part = "bass" },
  ["PART RHYTHM"] = { read = "frets", part = "rhythm" },
  ["PART KEYS"] = { read = "frets", part = "keys" },
  ["PART GUITAR GHL"] = { read = "frets", part = "guitarghl", layout = "six" },
  ["PART BASS GHL"] = { read = "frets", part = "bassghl", layout = "six" },
  ["PART RHYTHM GHL"] = { read = "frets", part = "rhythmghl", layout = "six" },
  ["PART GUITAR COOP GHL"] = { read = "frets", part = "guitarcoopghl", layout = "six" },
  ["PART KEYS GHL"] = { read = "frets", part = "keysghl", layout = "six" },
  ["PART DRUMS"] = { read = "drums", part = "drums" },
  ["PART DRUM"] = { read = "drums", part = "drums" },
  ["PART REAL_DRUMS_PS"] = { read = "drums", part = "drums" },
  ["PART VOCALS"] = { read = "vocals", part = "vocals" },
  ["HARM1"] = { read = "harmony", harmony = 1 }, ["PART HARM1"] = { read = "harmony", harmony = 1 },
  ["HARM2"] = { read = "harmony", harmony = 2 }, ["PART HARM2"] = { read = "harmony", harmony = 2 },
  ["HARM3"] = { read = "harmony", harmony = 3 }, ["PART HARM3"] = { read = "harmony", harmony = 3 },
  ["PART REAL_KEYS_X"] = { read = "prokeys", difficulty = "expert" },
  ["PART REAL_KEYS_H"] = { read = "prokeys", difficulty = "hard" },
  ["PART REAL_KEYS_M"] = { read = "prokeys", difficulty = "medium" },
  ["PART REAL_KEYS_E"] = { read = "prokeys", difficulty = "easy" },
  ["EVENTS"] = { read = "events" },
  ["BEAT"] = { read = "beat" },
}
-- Names of tracks a chart may hold that carry nothing to play here.
local OTHER = {
  ["VENUE"] = true, ["PART REAL_GUITAR"] = true, ["PART REAL_GUITAR_22"] = true,
  ["PART REAL_BASS"] = true, ["PART REAL_BASS_22"] = true, ["PART KEYS_ANIM_RH"] = true,
  ["PART KEYS_ANIM_LH"] = true, ["PART DANCE"] = true, ["PART KARAOKE"] = true,
}

-- The names of a track at tick 0.
local function namesOf(track)
  local names = {}
  for _, event in ipairs(track) do
    if event.time > 0 then break end
    if event.kind == "trackname" then names[#names + 1] = event.text end
  end
  return names
end

-- What a track is (a TRACKS entry, or "other" for a known track of nothing
-- to play) and its name; nil for an unknown one (old charts name their
-- guitar track "notes", "Click", "Midi Out", "Sampler (MIDI)" and more, or
-- not at all), with `unnamed` true for a track with no name.
local function classify(track)
  local names = namesOf(track)
  for _, name in ipairs(names) do
    local upper = name:upper()
    if TRACKS[upper] then return TRACKS[upper], name end
    if OTHER[upper] then return "other", name end
  end
  return nil, names[#names], #names == 0
end

-- The EVENTS track's texts, and its sections: [section name] or [prc_name].
local function readEvents(track, tempo)
  local texts, sections = {}, {}
  for _, event in ipairs(track) do
    if event.kind == "text" or event.kind == "lyric" or event.kind == "marker" then
      local text = toUtf8(event.text)
      local entry = { tick = event.time, seconds = tempo:at(event.time), text = text }
      texts[#texts + 1] = entry
      local inner = text:match("^%s*%[?(.-)%]?%s*$")
      local name = inner:match("^section[ _](.*)$") or inner:match("^prc_(.*)$")
      if name then
        sections[#sections + 1] = { tick = event.time, seconds = entry.seconds, name = name }
      end
    end
  end
  return texts, sections
end

local function eventsOf(source, scorlane)
  if type(source) == "table" then return source end
  local events, reason = scorlane.events(source)
  if not events then return nil, reason end
  return events
end

--- The chart of `source` (the events of a notes.mid as scorlane.events gives
-- them, or a path to one; with `bytes`, the file's bytes), read with the text
-- of its song.ini (`ini`; for a path, the song.ini beside it when not given)
-- and `options`. Returns the chart, or nil and the reason the file gives
-- none. Called by scorlane.chart and scorlane.chartbytes, whose caller's line
-- an argument error names.
local function readChart(scorlane, source, ini, options, bytes)
  local name = bytes and "chartbytes" or "chart"
  if bytes and type(source) ~= "string" then
    arguments.fail(1, name, "string expected, got " .. type(source), 2)
  elseif type(source) ~= "table" and type(source) ~= "string" then
    arguments.fail(1, name, "events or a path expected, got " .. type(source), 2)
  end
  arguments.optional(ini, "string", 2, name, "the text of a song.ini", 2)
  arguments.optional(options, "table", 3, name, "a table of options", 2)
  local events, reason
  if bytes and type(source) == "string" then
    events, reason = scorlane.eventsbytes(source)
  else
    events, reason = eventsOf(source, scorlane)
  end
  if not events then return nil, reason end
  if ini == nil and type(source) == "string" and not bytes then
    local folder = source:match("^(.*[/\\])") or ""
    local file = io.open(folder .. "song.ini", "rb")
    if file then
      ini = file:read("*a")
      file:close()
    end
  end
  local resolution = events.header and events.header.resolution or 480
  local settings = readSongIni(ini)
  local settled, optionError = settleOptions(options, settings, resolution)
  if not settled then arguments.fail(3, name, optionError, 2) end
  local tempo = TempoMap.new(events, resolution)
  local chart = { resolution = resolution, settings = settings, parts = {}, warnings = {},
                  texts = {}, sections = {}, options = settled }
  local function warn(message) chart.warnings[#chart.warnings + 1] = message end
  -- Tracks of no known name: an old chart's guitar, where no part is named.
  local unknown, harmonies, beatNotes = {}, {}, nil
  local last = 0
  for number, track in ipairs(events) do
    local what, trackName, unnamed = classify(track)
    local label = string.format("track %d (%s)", number, trackName or "no name")
    local context = { track = track, options = settled, tempo = tempo, settings = settings,
                      warn = function(message) warn(label .. ": " .. message) end }
    if #track > 0 and track[#track].time > last then last = track[#track].time end
    if what == nil then
      if number > 1 or #events == 1 then
        unknown[#unknown + 1] = { track = track, label = label, unnamed = unnamed, context = context }
      end
    elseif what ~= "other" then
      local read = what.read
      if read == "events" then
        chart.texts, chart.sections = readEvents(track, tempo)
      elseif read == "beat" then
        beatNotes = pairing.pair(track, context.warn)
      elseif read == "harmony" then
        harmonies[what.harmony] = { notes = pairing.pair(track, context.warn), context = context }
      else
        local notes = pairing.pair(track, context.warn)
        context.name, context.layout = what.part, what.layout
        if read == "frets" then
          chart.parts[what.part] = readFrets(notes, context)
        elseif read == "drums" then
          chart.parts.drums = readDrums(notes, context)
        elseif read == "vocals" then
          chart.parts.vocals = readVocals(notes, context)
        elseif read == "prokeys" then
          chart.parts.prokeys = chart.parts.prokeys or {}
          chart.parts.prokeys[what.difficulty] = readProKeys(notes, context)
        end
      end
    end
  end
  -- HARM1's phrases and star power hold for all three harmonies.
  local shared
  for h = 1, 3 do
    local harmony = harmonies[h]
    if harmony then
      chart.parts.harmonies = chart.parts.harmonies or {}
      local spans
      chart.parts.harmonies[h], spans = readVocals(harmony.notes, harmony.context, shared)
      if h == 1 then shared = spans end
    end
  end
  if next(chart.parts) then
    for _, entry in ipairs(unknown) do
      if not entry.unnamed then warn(entry.label .. ": an unknown track, left out") end
    end
  elseif #unknown > 0 then
    -- An old Frets-on-Fire chart: the notes of every such track, as guitar.
    local notes, trackEvents = {}, {}
    for _, entry in ipairs(unknown) do
      for _, note in ipairs(pairing.pair(entry.track, entry.context.warn)) do notes[#notes + 1] = note end
      for _, event in ipairs(entry.track) do trackEvents[#trackEvents + 1] = event end
    end
    -- One track's notes are in order already; several are put in order.
    if #unknown > 1 then pairing.sort(notes) else pairing.index(notes) end
    chart.parts.guitar = readFrets(notes, {
      track = trackEvents, options = settled, tempo = tempo, settings = settings, name = "guitar",
      warn = function(message) warn("guitar: " .. message) end })
  end
  chart.beats = beatNotes and beats.fromBeatTrack(beatNotes, tempo)
                or beats.fromMeters(events, resolution, tempo, last)
  return chart
end

return readChart
