-- Falling notes with LÖVE 11 and Scorlane: a song's notes fall towards a hit
-- line, one colour per track, with bar lines, tempo, bar:beat and the lyric
-- line, its sung syllables lit.
--   love examples/love            (from the repository, after a build)
--   love game.love                (packed with scorlane.lua and scorlane/ inside,
--                                  the native library on package.cpath)
-- Space pauses, left/right seek, up/down change the speed; drop a .mid file on
-- the window to play it.

-- Run from the repository, the module and the native library sit two folders up.
local source = love.filesystem.getSource()
package.path = package.path .. ";" .. source .. "/../../lua/?.lua"
package.cpath = package.cpath .. ";" .. source .. "/../../build/?.so"
local scorlane = require("scorlane")

local HIT_Y = 520                 -- where notes start to sound
local KEYBOARD_Y = HIT_Y + 12     -- top of the keyboard
local PIXELS_PER_SECOND = 150
local TRACK_COLOURS = {
  { 0.96, 0.42, 0.26 }, { 0.27, 0.74, 0.96 }, { 0.55, 0.88, 0.30 }, { 0.98, 0.80, 0.22 },
  { 0.82, 0.45, 0.95 }, { 0.25, 0.90, 0.75 }, { 0.98, 0.50, 0.70 }, { 0.60, 0.62, 1.00 },
}
local SUNG, UNSUNG = { 1.0, 0.86, 0.25 }, { 0.92, 0.92, 0.92 }

local game = { now = 0, speed = 1, paused = false, message = nil }

-- Everything a frame needs, prepared once per song.
local function play(bytes, name)
  local song, problem = scorlane.loadbytes(bytes)
  if not song then
    game.message = name .. ": " .. (problem or "not a Standard MIDI File")
    return false
  end
  local ok, prepared = pcall(function()
    return { timing = scorlane.timing(song), window = scorlane.window(song),
             lyrics = scorlane.lyrics(song) }
  end)
  if not ok then
    game.message = name .. ": " .. tostring(prepared)
    return false
  end
  -- One lane per key, from the song's lowest to its highest.
  local low, high = 127, 0
  for _, track in ipairs(song) do
    for _, note in ipairs(track) do
      low, high = math.min(low, note.notenum), math.max(high, note.notenum)
    end
  end
  if low > high then low, high = 60, 72 end
  prepared.low, prepared.high = low, high
  prepared.laneWidth = love.graphics.getWidth() / (high - low + 1)
  prepared.song, prepared.name = song, scorlane.utf8(name)
  game.song, game.now, game.message = prepared, 0, nil
  return true
end

function game.laneX(key)
  return (key - game.song.low) * game.song.laneWidth
end

-- The y of a moment: now is on the hit line, the future above it.
function game.y(seconds)
  return HIT_Y - (seconds - game.now) * PIXELS_PER_SECOND
end

function love.load(args)
  love.graphics.setBackgroundColor(0.08, 0.09, 0.12)
  game.lyricFont = love.graphics.newFont(26)
  play(assert(love.filesystem.read("song.mid")), "song.mid")
  for _, flag in ipairs(args) do
    if flag == "--check" then require("check")(game, args) end
  end
end

function love.update(dt)
  if game.song and not game.paused then game.now = game.now + dt * game.speed end
end

function love.keypressed(key)
  if key == "space" then game.paused = not game.paused
  elseif key == "left" then game.now = math.max(0, game.now - 5)
  elseif key == "right" then game.now = game.now + 5
  elseif key == "up" then game.speed = game.speed * 1.25
  elseif key == "down" then game.speed = game.speed / 1.25
  elseif key == "escape" then love.event.quit() end
end

function love.filedropped(file)
  file:open("r")
  local bytes = file:read()
  file:close()
  play(bytes, file:getFilename():match("[^/\\]+$"))
end

-- The black keys of an octave, by key number modulo 12.
local BLACK = { [1] = true, [3] = true, [6] = true, [8] = true, [10] = true }

local function drawLanes(song)
  for key = song.low, song.high do
    local shade = BLACK[key % 12] and 0.11 or 0.14
    love.graphics.setColor(shade, shade, shade + 0.02)
    love.graphics.rectangle("fill", game.laneX(key), 0, song.laneWidth - 1, KEYBOARD_Y)
  end
end

local function drawBarLines(song)
  local timing = song.timing
  local bottom = timing:ticks(game.now - (KEYBOARD_Y - HIT_Y) / PIXELS_PER_SECOND)
  local top = timing:ticks(game.now + HIT_Y / PIXELS_PER_SECOND)
  love.graphics.setColor(0.35, 0.35, 0.40)
  for bar = timing:barbeat(math.max(0, bottom)), timing:barbeat(math.max(0, top)) do
    local y = game.y(timing:seconds(timing:barTick(bar)))
    love.graphics.rectangle("fill", 0, y, love.graphics.getWidth(), 1)
    love.graphics.print(bar, 4, y - 14)
  end
end

local function drawNotes(song)
  local timing = song.timing
  local from = game.now - (KEYBOARD_Y - HIT_Y) / PIXELS_PER_SECOND
  local notes, tracks = song.window:sounding(from, game.now + HIT_Y / PIXELS_PER_SECOND)
  love.graphics.setScissor(0, 0, love.graphics.getWidth(), KEYBOARD_Y)
  for i, note in ipairs(notes) do
    love.graphics.setColor(TRACK_COLOURS[(tracks[i] - 1) % #TRACK_COLOURS + 1])
    local top, bottom = game.y(timing:seconds(note.noteoff)), game.y(timing:seconds(note.noteon))
    love.graphics.rectangle("fill", game.laneX(note.notenum) + 1, top, song.laneWidth - 3,
                            math.max(2, bottom - top))
  end
  love.graphics.setScissor()
end

local function drawKeyboard(song)
  local lit = {}
  local notes, tracks = song.window:sounding(game.now, game.now)
  for i, note in ipairs(notes) do lit[note.notenum] = tracks[i] end
  for key = song.low, song.high do
    local black = BLACK[key % 12]
    if lit[key] then
      love.graphics.setColor(TRACK_COLOURS[(lit[key] - 1) % #TRACK_COLOURS + 1])
    elseif black then
      love.graphics.setColor(0.2, 0.2, 0.22)
    else
      love.graphics.setColor(0.85, 0.85, 0.82)
    end
    love.graphics.rectangle("fill", game.laneX(key), KEYBOARD_Y, song.laneWidth - 1, black and 60 or 90)
  end
  love.graphics.setColor(1, 1, 1)
  love.graphics.rectangle("fill", 0, HIT_Y - 1, love.graphics.getWidth(), 2)
end

local function drawLyrics(song)
  local line = song.lyrics:at(game.now)
  game.shownLyric = line and line.text
  if not line then return end
  local text = {}
  for _, syllable in ipairs(line.syllables) do
    text[#text + 1] = syllable.seconds <= game.now and SUNG or UNSUNG
    text[#text + 1] = syllable.text
  end
  love.graphics.setColor(1, 1, 1)
  love.graphics.printf(text, game.lyricFont, 0, 40, love.graphics.getWidth(), "center")
end

local function drawStatus(song)
  local timing = song.timing
  local tick = timing:ticks(game.now)
  local bar, beat = timing:barbeat(math.max(0, tick))
  local bpm = timing:bpm(tick)
  love.graphics.setColor(0.7, 0.7, 0.75)
  love.graphics.print(string.format("%s   %.1f s   %s   bar %d:%d   x%.2f%s", song.name, game.now,
    bpm and string.format("%.1f bpm", bpm) or "time code", bar, beat, game.speed,
    game.paused and "   paused" or ""), 8, 8)
end

function love.draw()
  local song = game.song
  if song then
    drawLanes(song)
    drawBarLines(song)
    drawNotes(song)
    drawKeyboard(song)
    love.graphics.setColor(0.05, 0.05, 0.08, 0.85)  -- a band under the text
    love.graphics.rectangle("fill", 0, 0, love.graphics.getWidth(), 84)
    drawLyrics(song)
    drawStatus(song)
  end
  if game.message then
    love.graphics.setColor(1, 0.5, 0.4)
    love.graphics.printf(game.message, 0, 300, love.graphics.getWidth(), "center")
  end
end

-- What the check mode (check.lua, `--check`) measures the screen by.
game.HIT_Y, game.PIXELS_PER_SECOND, game.TRACK_COLOURS = HIT_Y, PIXELS_PER_SECOND, TRACK_COLOURS
