-- scorlane.chart beyond 5-fret: 6-fret, drums, vocals and harmonies, pro keys
-- and beat lines, each rule on a small chart built with the writer.
--   lua5.1 chart_parts_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local check, same = F.check, F.same
local C = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/chart_fixtures.lua")
local columnsHoldTheSame = C.alsoInColumns(F)
local chartOf, rows, text = C.chartOf, C.rows, C.text

local scorlane = require("scorlane")

-- 6-fret -----------------------------------------------------------------------------

do  -- Expert's base is 94: 94 open, 95-97 white, 98-100 black, 101 forced HOPO.
  local chart = chartOf({ { 0, 94 }, { 100, 95 }, { 200, 98 }, { 200, 99 }, { 960, 100 },
                          { 960, 101, 10 }, { 0, 82 + 3 } }, nil, { name = "PART GUITAR GHL" })
  same("6-fret lanes and kinds", { { 0, "0", "strum" }, { 100, "1", "hopo" }, { 200, "4,5", "strum" },
                                   { 960, "6", "hopo" } }, rows(chart, "expert", "guitarghl"))
  same("6-fret Hard", { { 0, "3", "strum" } }, rows(chart, "hard", "guitarghl"))
end

-- Drums ------------------------------------------------------------------------------

-- The expert hits of a chart's drums as "tick pad" strings, "c" after a cymbal.
local function hits(chart, difficulty)
  local list = {}
  for i, hit in ipairs(chart.parts.drums[difficulty or "expert"]) do
    list[i] = hit.tick .. " " .. hit.pad .. (hit.cymbal and "c" or "")
  end
  return list
end

do
  local notes = { { 0, 96 }, { 0, 97 }, { 100, 98 }, { 200, 99 }, { 300, 100 }, { 400, 95 } }
  same("4-lane drums", { "0 kick", "0 red", "100 yellow", "200 blue", "300 green", "400 kick" },
       hits(chartOf(notes, nil, { name = "PART DRUMS" })))
  local chart = chartOf({ { 0, 98 }, { 100, 98 }, { 200, 99 }, { 300, 100 }, { 100, 110, 10 } },
                        nil, { name = "PART DRUMS" })
  same("pro drums: cymbals unless a tom marker covers them",
       { "0 yellowc", "100 yellow", "200 bluec", "300 greenc" }, hits(chart))
  same("the kind found", "pro", chart.parts.drums.kind)
  same("song.ini pro_drums = 0 keeps 4 lanes", "fourlane",
       chartOf({ { 0, 98 }, { 0, 110 } }, nil, { name = "PART DRUMS", ini = "pro_drums = 0" })
         .parts.drums.kind)
  chart = chartOf({ { 0, 100 }, { 100, 101 } }, nil, { name = "PART DRUMS" })
  same("5-lane drums from a B+5 note", { "fivelane", "0 orange", "100 green" },
       { chart.parts.drums.kind, hits(chart)[1], hits(chart)[2] })
  local double = chart.parts.drums
  double = chartOf({ { 0, 95 } }, nil, { name = "PART DRUMS" }).parts.drums
  same("95 is Expert's double kick only", { true, 0 }, { double.expert[1].doubleKick, #double.hard })
end

do  -- Dynamics, flams, disco flip, fills and rolls.
  local notes = { { 0, 97, 60, 127 }, { 100, 97, 60, 1 }, { 200, 97, 60, 64 }, { 200, 109, 10 },
                  { 480, 97 }, { 600, 98 }, { 960, 97 }, { 0, 110, 1 },
                  { 1200, 120, 240 }, { 1500, 126, 100, 25 }, { 1500, 97 } }
  local flip = { { 400, text("[mix 3 drums0d]") }, { 900, text("[mix 3 drums0]") } }
  local chart = chartOf(notes, flip, { name = "PART DRUMS" })
  local marks = {}
  for i, hit in ipairs(chart.parts.drums.expert) do
    marks[i] = (hit.accent and "a" or "") .. (hit.ghost and "g" or "") .. (hit.flam and "f" or "")
  end
  same("no dynamics without ENABLE_CHART_DYNAMICS", { "", "", "f", "", "", "", "" }, marks)
  chart = chartOf(notes, { flip[1], flip[2], { 0, text("[ENABLE_CHART_DYNAMICS]") } },
                  { name = "PART DRUMS" })
  marks = {}
  for i, hit in ipairs(chart.parts.drums.expert) do
    marks[i] = (hit.accent and "a" or "") .. (hit.ghost and "g" or "") .. (hit.flam and "f" or "")
  end
  same("accents, ghosts and a flam", { "a", "g", "f", "", "", "", "" }, marks)
  same("disco flip swaps red and yellow cymbal until the next mix text",
       { "0 red", "100 red", "200 red", "480 yellowc", "600 red", "960 red", "1500 red" },
       hits(chart))
  same("a fill", { { tick = 1200, length = 240, seconds = 1.25, endSeconds = 1.5 } },
       chart.parts.drums.fills)
  same("a roll of velocity 25 holds on every difficulty", { 1, 1 },
       { #chart.parts.drums.rolls.easy.single, #chart.parts.drums.rolls.expert.single })
  check("a hit in a roll says so", chart.parts.drums.expert[7].roll, chart.parts.drums.expert[7].roll)
end

-- Vocals and harmonies ------------------------------------------------------------------------

do
  local song = scorlane.builder(480)
  song:track()
  local vocals = song:track("PART VOCALS")
  local sung = { { 0, 60, "Hel-" }, { 240, 62, "lo" }, { 480, 64, "+" }, { 960, 50, "won=" },
                 { 1200, 52, "der#" }, { 1440, 53, "ful^" }, { 1920, 55, "a_b" } }
  for _, s in ipairs(sung) do
    vocals:note(s[1], 0, s[2], 100, 120):lyric(s[1], s[3])
  end
  vocals:note(0, 0, 105, 100, 960):note(960, 0, 106, 100, 1200):note(960, 0, 116, 100, 240)
      :note(300, 0, 96, 100, 10):note(310, 0, 97, 100, 10):text(1800, "[play]")
  vocals:note(2400, 0, 70, 100, 60)  -- no syllable
  local chart = assert(scorlane.chartbytes(song:write()))
  local part = chart.parts.vocals
  local list = {}
  for i, n in ipairs(part.notes) do
    list[i] = { n.tick, n.pitch, n.syllable, n.joined, n.hyphen, n.slide, n.unpitched, n.lenient }
  end
  same("syllables and their marks", {
    { 0, 60, "Hel", true, false, false, false, false },
    { 240, 62, "lo", false, false, false, false, false },
    { 480, 64, "", true, false, true, false, false },
    { 960, 50, "won-", true, true, false, false, false },
    { 1200, 52, "der", false, false, false, true, false },
    { 1440, 53, "ful", false, false, false, true, true },
    { 1920, 55, "a b", false, false, false, false, false },
    { 2400, 70, "", false, false, false, false, false },
  }, list)
  same("phrases and star power", { 2, 960, false, true },
       { #part.phrases, part.phrases[2].tick, part.notes[3].starpower, part.notes[4].starpower })
  same("percussion, shown and hidden", { { 300, false }, { 310, true } },
       { { part.percussion[1].tick, part.percussion[1].hidden },
         { part.percussion[2].tick, part.percussion[2].hidden } })
  same("a sung note without a syllable is a warning",
       { "track 2 (PART VOCALS): a sung note at tick 2400 has no syllable" }, chart.warnings)
end

do  -- HARM1's phrases and star power hold for HARM2 and HARM3; $ hides a syllable.
  local song = scorlane.builder(480)
  song:track()
  song:track("HARM1"):note(0, 0, 60, 100, 120):lyric(0, "la"):note(0, 0, 105, 100, 480)
      :note(0, 0, 116, 100, 240)
  song:track("HARM2"):note(0, 0, 64, 100, 120):lyric(0, "$la"):note(600, 0, 105, 100, 100)
  local chart = assert(scorlane.chartbytes(song:write()))
  local h = chart.parts.harmonies
  same("harmonies", { 2, 1, 0, true, true, "la" },
       { #h, #h[2].phrases, h[2].phrases[1].tick, h[2].notes[1].starpower, h[2].notes[1].hidden,
         h[2].notes[1].syllable })
end

-- Pro keys and beat lines ----------------------------------------------------------------------

do
  local song = scorlane.builder(480)
  song:track()
  song:track("PART REAL_KEYS_X"):note(0, 0, 0, 100, 10):note(0, 0, 48, 100, 480)
      :note(480, 0, 72, 100, 60):note(480, 0, 116, 100, 100):note(960, 0, 47, 100, 60)
  song:track("PART REAL_KEYS_E"):note(0, 0, 60, 100, 60)
  local chart = assert(scorlane.chartbytes(song:write()))
  local expert = chart.parts.prokeys.expert
  same("pro keys", { 2, 48, 480, 72, 0, true, 48, 1 },
       { #expert.notes, expert.notes[1].key, expert.notes[1].sustain, expert.notes[2].key,
         expert.notes[2].sustain, expert.notes[2].starpower, expert.ranges[1].lowest,
         #chart.parts.prokeys.easy.notes })
end

do  -- Pro keys' markers and range shifts, each.
  local song = scorlane.builder(480)
  song:track()
  local track = song:track("PART REAL_KEYS_X")
  for i, key in ipairs({ 48, 60, 64, 67, 72 }) do track:note(i * 480, 0, key, 100, 158 + i) end
  track:note(480, 0, 115, 100, 10):note(960, 0, 126, 100, 10):note(1440, 0, 127, 100, 10)
  for i, shift in ipairs({ 0, 2, 4, 5, 7, 9, 1, 3 }) do track:note(i * 10, 0, shift, 100, 5) end
  local expert = assert(scorlane.chartbytes(song:write())).parts.prokeys.expert
  local marks = {}
  for i, note in ipairs(expert.notes) do
    marks[i] = note.sustain .. (note.solo and "s" or "") .. (note.glissando and "g" or "")
               .. (note.trill and "t" or "") .. (note.starpower and "*" or "")
  end
  same("sustains from 160 ticks; solo 115, glissando 126, trill 127", { "0s", "160g", "161t", "162", "163" },
       marks)
  local lowest = {}
  for i, range in ipairs(expert.ranges) do lowest[i] = range.lowest end
  same("range shifts on notes 0, 2, 4, 5, 7 and 9 only", { 48, 50, 52, 53, 55, 57 }, lowest)
  same("a solo phrase", { { tick = 480, length = 10, seconds = 0.5, endSeconds = 0.5 + 10 / 960 } },
       expert.solos)
end

do
  local song = scorlane.builder(480)
  song:track():meter(0, 3, 4):meter(1440, 6, 8)
  song:track("PART GUITAR"):note(2880, 0, 96, 100, 60)
  local chart = assert(scorlane.chartbytes(song:write()))
  local lines = {}
  for i, line in ipairs(chart.beats) do lines[i] = line.tick .. (line.measure and "M" or "") end
  same("beat lines from the meters, up to the last tick",
       { "0M", "480", "960", "1440M", "1680", "1920", "2160", "2400", "2640", "2880M" }, lines)
  song = scorlane.builder(480)
  song:track()
  song:track("BEAT"):note(0, 0, 12, 100, 10):note(480, 0, 13, 100, 10)
  chart = assert(scorlane.chartbytes(song:write()))
  same("beat lines from the BEAT track", { { 0, true, 0 }, { 480, false, 0.5 } },
       { { chart.beats[1].tick, chart.beats[1].measure, chart.beats[1].seconds },
         { chart.beats[2].tick, chart.beats[2].measure, chart.beats[2].seconds } })
end

do  -- Beat lines of a damaged header (no ticks per quarter note) and of a last event far away.
  local lines = {}
  local noTicks = F.smf(1, 0, { F.track(F.hex("00 FF 03 0B") .. "PART GUITAR" .. F.hex("03 90 60 64 00 80 60 00 00 FF 2F 00")) })
  for i, line in ipairs(assert(scorlane.chartbytes(noTicks)).beats) do lines[i] = line.tick end
  same("a beat a tick long where a quarter note has no ticks", { 0, 1, 2, 3 }, lines)
  local far = F.smf(1, 1, { F.track(F.hex("00 FF 03 0B") .. "PART GUITAR" .. F.hex("8F FF FF 7F 90 60 64 00 80 60 00 00 FF 2F 00")) })
  local beats = assert(scorlane.chartbytes(far)).beats
  same("at most 100,000 lines", { 100000, 99999 }, { #beats, beats[#beats].tick })
end

do  -- A chart timed in frames: 25 frames of 40 ticks a second.
  local song = scorlane.builder(480)
  song:track()
  song:track("PART GUITAR"):note(500, 0, 96, 100, 60)
  local events = assert(scorlane.eventsbytes(song:write()))
  events.header = { format = 1, trackcount = 2, division = 0xE728, fps = 25, ticksperframe = 40 }
  same("seconds of a time code", 0.5, scorlane.chart(events).parts.guitar.expert[1].seconds)
end

columnsHoldTheSame()
F.finish()
