-- A chart without stems, heard through the synthesizer: the chosen part's
-- notes played as an instrument would (a chord of its lanes' pitches, drums
-- as a kit), over a click of the chart's beats. Track 2 is the part, which a
-- miss mutes; track 3 the click (track 1 holds the tempo).
local scorlane = require("scorlane")
local Sound = require("sound")

local S = {}

local TICKS_PER_SECOND = 960  -- 480 ticks a quarter note at the 120 bpm the song keeps
local DRUMS = 9               -- General MIDI's drum channel, counted from 0
-- General MIDI programs, counted from 0, for the fretted parts.
local PROGRAMS = { guitar = 29, guitarcoop = 29, guitarghl = 29, guitarcoopghl = 29, rhythm = 29,
                   rhythmghl = 29, bass = 33, bassghl = 33, keys = 0, keysghl = 0 }
-- A fret's pitch, lane 0 (open) to 6: an E minor pentatonic up the neck.
local FRET_KEYS = { [0] = 40, 52, 55, 57, 59, 62, 64 }
-- A pad's drum: kick, snare, then tom or cymbal for yellow, blue and green.
local PAD_TOMS = { [0] = 36, 38, 48, 45, 41, 41 }
local PAD_CYMBALS = { [3] = 42, [4] = 51, [5] = 49 }
local CLICK, CLICK_BAR = 76, 77  -- woodblocks

local function tick(seconds) return math.floor(seconds * TICKS_PER_SECOND + 0.5) end

--- The bytes of the song that sounds `notes` of part `partName`, with the
-- chart's beat lines as a click.
function S.songOf(notes, partName, beats)
  local song = scorlane.builder(480)
  song:track("TEMPO"):tempo(0, 120)
  local part = song:track(partName)
  if partName == "drums" then
    for _, hit in ipairs(notes) do
      local key = hit.cymbal and PAD_CYMBALS[hit.lane] or PAD_TOMS[hit.lane] or 38
      part:note(tick(hit.seconds), DRUMS, key, hit.accent and 127 or 100, 60)
    end
  else
    part:program(0, 0, PROGRAMS[partName] or 29)
    for _, chord in ipairs(notes) do
      local length = math.max(60, tick(chord.sustainSeconds or 0))
      for _, lane in ipairs(chord.lanes) do
        part:note(tick(chord.seconds), 0, FRET_KEYS[lane] or 52, 96, length)
      end
    end
  end
  local click = song:track("CLICK")
  for _, line in ipairs(beats or {}) do
    click:note(tick(line.seconds), DRUMS, line.measure and CLICK_BAR or CLICK, 60, 30)
  end
  return song:write()
end

--- A sound of part `partName`'s `notes`, or nil and why.
function S.new(notes, partName, beats)
  local made, bytes = pcall(S.songOf, notes, partName, beats)
  if not made then return nil, tostring(bytes) end
  return Sound.new(bytes)
end

return S
