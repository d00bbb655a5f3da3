-- Falling notes with LÖVE 11 and Scorlane: a song's notes fall towards a hit
-- line, coloured by channel (drums apart), with bar lines, tempo, bar:beat, a
-- legend of the tracks, and the lyric line with its sung syllables lit and the
-- next line below it.
--   love examples/love            (from the repository, after a build)
--   love game.love                (packed as docs/game.md shows, the native
--                                  library beside the .love or the fused game)
-- The song plays through FluidSynth (sound.lua) and the game follows what is
-- heard; without FluidSynth or a SoundFont it goes on silently and says why.
-- Space pauses, left/right seek, up/down change the speed (the notes keep their
-- pitch), R
-- restarts, E picks the lyrics' encoding, 1-9 or a click on the legend mute a
-- track; drop a .mid or .kar file on the window to play it.
-- Drop a chart (a folder holding notes.mid, song.ini and its .ogg stems, or a
-- notes.mid alone) to play it in chart mode (chartmode.lua); Escape leaves it.

-- The native library is looked for beside the game (the folder of the .love
-- or of the fused executable), in the save folder, and in the repository's
-- build folder; then along package.cpath.
local source = love.filesystem.getSource()
package.path = package.path .. ";" .. source .. "/../../lua/?.lua"
require("scorlane.cpath").addFolders(love.filesystem.getSourceBaseDirectory(),
                                     love.filesystem.getSaveDirectory(), source .. "/../../build")
local scorlane = require("scorlane")
local fonts = require("fonts")
local chartmode = require("chartmode")
local Sound = require("sound")
local Speed = require("speed")

local WIDTH = 960                 -- the window's, set in conf.lua
local BAND_BOTTOM = 112           -- the status and lyric band above the notes
local HIT_Y = 520                 -- where notes start to sound
local KEYBOARD_Y = HIT_Y + 12     -- top of the keyboard
local MESSAGE_Y = 624             -- the strip below the keyboard
local GUTTER = 30                 -- bar numbers, left of the lanes
local PIXELS_PER_SECOND = 150
local LINGER = 1.5                -- seconds a line stays after its last syllable
local MESSAGE_SECONDS = 5
local DRUM_CHANNEL = 9            -- channel 10, counted from 0
local CHANNEL_COLOURS = {
  { 0.96, 0.42, 0.26 }, { 0.27, 0.74, 0.96 }, { 0.55, 0.88, 0.30 }, { 0.98, 0.80, 0.22 },
  { 0.82, 0.45, 0.95 }, { 0.25, 0.90, 0.75 }, { 0.98, 0.50, 0.70 }, { 0.60, 0.62, 1.00 },
  { 0.90, 0.62, 0.36 }, { 0.80, 0.80, 0.80 }, { 0.40, 0.85, 0.95 }, { 0.75, 0.95, 0.45 },
  { 1.00, 0.66, 0.50 }, { 0.66, 0.54, 1.00 }, { 0.95, 0.36, 0.50 }, { 0.50, 0.95, 0.60 },
}
local DRUM_COLOUR, DRUM_STRIPE = CHANNEL_COLOURS[DRUM_CHANNEL + 1], { 0.35, 0.35, 0.38 }
local SUNG, UNSUNG, NEXT = { 1.0, 0.86, 0.25 }, { 0.92, 0.92, 0.92 }, { 0.55, 0.55, 0.60 }
-- The encodings E steps through: "auto" takes Shift-JIS for texts that read
-- as Japanese, Windows-1252 for other bytes that are not UTF-8.
local ENCODINGS = { "auto", "gbk", "big5", "euc-kr", "windows-1251", "windows-1252" }

local game = { now = 0, speed = 1, percent = 100, paused = false, encoding = 1 }

function game.say(message)
  game.message, game.messageUntil = message, love.timer.getTime() + MESSAGE_SECONDS
end

-- Whether Shift-JIS reads every text of the song that is not UTF-8, and some
-- of them as hiragana: then it is Japanese, not Latin-1 that happens to decode.
local function readsAsJapanese(song, decode)
  local japanese = false
  for _, list in ipairs({ song.lyric, song.text }) do
    for _, entry in ipairs(list) do
      local text = entry.text
      if text:find("[\128-\255]") and scorlane.utf8(text) ~= text then
        local decoded = decode(text)
        if not decoded then return false end
        if decoded:find("\227\129[\129-\191]") or decoded:find("\227\130[\128-\150]") then japanese = true end
      end
    end
  end
  return japanese
end

-- The decoder of the encoding chosen, or nil (UTF-8, else Windows-1252).
local function decoderFor(song)
  local name = ENCODINGS[game.encoding]
  local ok, decode = pcall(scorlane.decoder, name == "auto" and "shift_jis" or name)
  if not ok or not decode then return nil end  -- no native module, or no converter
  if name == "auto" and not readsAsJapanese(song, decode) then return nil end
  return decode
end

-- The end of the song in seconds: its last track end or note end.
local function songEnd(song, timing)
  local last = 0
  for _, track in ipairs(song) do
    last = math.max(last, track.trackend)
    for _, note in ipairs(track) do last = math.max(last, note.noteoff) end
  end
  return timing:seconds(last)
end

-- The tracks with notes, with their channels, for the legend.
local function legendOf(song)
  local legend = {}
  for k, track in ipairs(song) do
    if #track > 0 then
      local seen, channels = {}, {}
      for _, note in ipairs(track) do
        if not seen[note.channel] then
          seen[note.channel] = true
          channels[#channels + 1] = note.channel
        end
      end
      table.sort(channels)
      local name = track.trackname ~= "" and scorlane.utf8(track.trackname) or ("Track " .. k)
      legend[#legend + 1] = { name = name, channels = channels, notes = #track, track = k }
    end
  end
  return legend
end

-- Everything a frame needs for one song, prepared once; raises when the song
-- cannot be played.
local function prepare(song, name)
  local timing = scorlane.timing(song)  -- raises for a song without a time base
  local playing = { song = song, name = scorlane.utf8(name), timing = timing,
                    window = scorlane.window(song, timing),
                    lyrics = scorlane.lyrics(song, decoderFor(song), timing),
                    ends = songEnd(song, timing), legend = legendOf(song) }
  -- One lane per key, from the song's lowest to its highest.
  local low, high = 127, 0
  for _, track in ipairs(song) do
    for _, note in ipairs(track) do
      low, high = math.min(low, note.notenum), math.max(high, note.notenum)
    end
  end
  if low > high then low, high = 60, 72 end
  playing.low, playing.high = low, high
  playing.laneWidth = (WIDTH - GUTTER) / (high - low + 1)
  return playing
end

-- Plays the song held in `bytes`; on failure the song playing goes on, and
-- the reason shows for a few seconds.
local function play(bytes, name)
  local ok, song, problem = pcall(scorlane.loadbytes, bytes)
  if not ok or not song then
    game.say(name .. ": " .. (ok and (problem or "not a Standard MIDI File") or tostring(song)))
    return false
  end
  local prepared, playing = pcall(prepare, song, name)
  if not prepared then
    game.say(name .. ": " .. tostring(playing):gsub("^[^:]*:%d+: ", ""))
    return false
  end
  if game.playing and game.playing.sound then game.playing.sound:close() end
  game.playing, game.now, game.ended, game.paused = playing, 0, false, false
  local sound, silence = Sound.new(bytes)
  playing.sound, playing.silence = sound, sound == nil and ("silent: " .. tostring(silence)) or nil
  if sound then sound:setSpeed(game.speed) end
  if sound and not game.chart then sound:start(0) end
  return true
end

-- Plays the chart held in `bytes` (a notes.mid) in chart mode, with the text
-- of its song.ini and its stems (name -> Source); on failure the song or
-- chart playing goes on, and the reason shows.
local function playChart(bytes, name, ini, stems, stemFiles)
  local ok, chart, problem = pcall(scorlane.chartbytes, bytes, ini)
  if not ok or not chart then
    game.say(name .. ": " .. tostring(ok and problem or chart))
    return false
  end
  local mode, why = chartmode.new(chart, (chart.settings.name and chart.settings.name ~= "")
                                          and scorlane.utf8(chart.settings.name) or name, stems, stemFiles)
  if not mode then
    game.say(name .. ": " .. why)
    return false
  end
  if game.chart then
    game.chart:stop()
  end
  if game.playing and game.playing.sound then game.playing.sound:pause() end
  game.chart = mode
  return true
end

-- Plays the chart of a folder whose files `read(name)` gives (their bytes, or
-- nil): its notes.mid, song.ini and stems. Raises when it holds no notes.mid.
local function playChartFolder(read, name)
  local bytes = read("notes.mid")
  if not bytes then error("holds no notes.mid", 0) end
  local stems, files = {}, {}
  for _, stem in ipairs(chartmode.STEM_NAMES) do
    for _, extension in ipairs({ ".ogg", ".mp3", ".wav" }) do
      local data = not stems[stem] and love.audio and read(stem .. extension)
      if data then
        local file = love.filesystem.newFileData(data, stem .. extension)
        local made, source = pcall(love.audio.newSource, file, "stream")
        if made then stems[stem], files[stem] = source, file end
      end
    end
  end
  return playChart(bytes, name, read("song.ini"), stems, files)
end

-- A dropped folder: a chart when it holds notes.mid.
function love.directorydropped(path)
  local name = tostring(path):match("[^/\\]+$") or "dropped folder"
  local ok, problem = pcall(function()
    local mount = "dropped-" .. tostring(love.timer.getTime()):gsub("%.", "-")
    if not love.filesystem.mount(path, mount) then error("cannot be opened", 0) end
    playChartFolder(function(file) return love.filesystem.read(mount .. "/" .. file) end, name)
    love.filesystem.unmount(path)
  end)
  if not ok then game.say(name .. ": " .. (tostring(problem):gsub("^[^:]*:%d+: ", ""))) end
end

function game.laneX(key)
  return GUTTER + (key - game.playing.low) * game.playing.laneWidth
end

-- The y of a moment: now is on the hit line, the future above it.
function game.y(seconds)
  return HIT_Y - (seconds - game.now) * PIXELS_PER_SECOND
end

function love.load(args)
  love.graphics.setBackgroundColor(0.08, 0.09, 0.12)
  game.lyricFont, game.fontFiles = fonts.lyricFont(26)
  game.nextFont = fonts.lyricFont(20)
  game.smallFont = love.graphics.newFont(12)
  play(assert(love.filesystem.read("song.mid")), "song.mid")
  for _, flag in ipairs(args) do
    if flag == "--check" then require("check")(game, args) end
  end
end

-- Whether the song is heard: it has sound, and plays.
local function heard(playing)
  return playing.sound ~= nil and not game.paused and not game.ended
end

-- The clock: the time being heard while the song sounds, else run on by `dt`
-- seconds of the frame; it stops at the song's end.
function game.advance(dt)
  local playing = game.playing
  if not playing or game.paused or game.ended then return end
  if heard(playing) then
    playing.sound:update()
    game.now = playing.sound:time()
  else
    game.now = game.now + dt * game.speed
  end
  if game.now >= playing.ends then
    game.now, game.ended = playing.ends, true
    if playing.sound then playing.sound:pause() end
  end
end

-- Puts the sound where the clock is: after a seek or a pause.
function game.resync()
  local playing = game.playing
  if not playing or not playing.sound then return end
  if heard(playing) then playing.sound:start(game.now) else playing.sound:pause() end
end

--- Plays on at `percent` of the song's speed: the player changes speed from
-- its next chunk, with the notes sounding left sounding.
function game.setPercent(percent)
  game.percent, game.speed = percent, percent / 100
  local playing = game.playing
  if playing and playing.sound then playing.sound:setSpeed(game.speed) end
end

--- Mutes or unmutes the track of legend row `row`.
function game.toggleRow(row)
  local playing = game.playing
  local entry = playing and playing.legend[row]
  if not entry then return end
  if not playing.sound then
    game.say("no sound to mute: " .. playing.silence)
    return
  end
  entry.muted = playing.sound:toggleTrack(entry.track)
end

function love.update(dt)
  if game.chart then game.chart:update(dt) else game.advance(dt) end
end

function love.keyreleased(key)
  if game.chart then game.chart:keyreleased(key) end
end

function love.keypressed(key)
  if game.chart then
    if key == "escape" then
      game.chart:stop()
      game.chart = nil
      game.resync()
    else
      game.chart:keypressed(key)
    end
    return
  end
  if key == "space" then game.paused = not game.paused
  elseif key == "left" then game.now, game.ended = math.max(0, game.now - 5), false
  elseif key == "right" and game.playing then game.now = math.min(game.now + 5, game.playing.ends)
  elseif Speed.direction(key) then game.setPercent(Speed.step(game.percent, Speed.direction(key)))
  elseif key == "r" then game.now, game.ended, game.paused = 0, false, false
  elseif key:match("^%d$") and key ~= "0" then game.toggleRow(tonumber(key))
  elseif key == "e" and game.playing then
    game.encoding = game.encoding % #ENCODINGS + 1
    local playing = game.playing
    playing.lyrics = scorlane.lyrics(playing.song, decoderFor(playing.song), playing.timing)
    game.say("lyrics read as " .. ENCODINGS[game.encoding])
  elseif key == "escape" then love.event.quit() end
  if key == "space" or key == "left" or key == "right" or key == "r" then game.resync() end
end

-- Nothing a dropped file holds may raise out of the callback: the song
-- playing goes on, and the reason shows.
function love.filedropped(file)
  local name = tostring(file:getFilename()):match("[^/\\]+$") or "dropped file"
  local ok, problem = pcall(function()
    local opened, openError = file:open("r")
    if not opened then error("cannot be opened: " .. tostring(openError), 0) end
    local bytes = file:read()
    file:close()
    if type(bytes) ~= "string" then error("cannot be read", 0) end
    if name:lower() == "notes.mid" then
      playChart(bytes, name)
    elseif play(bytes, name) and game.chart then  -- a song: chart mode ends
      game.chart:stop()
      game.chart = nil
      game.resync()
    end
  end)
  if not ok then game.say(name .. ": " .. (tostring(problem):gsub("^[^:]*:%d+: ", ""))) end
end

-- The black keys of an octave, by key number modulo 12.
local BLACK = { [1] = true, [3] = true, [6] = true, [8] = true, [10] = true }

local function drawLanes(playing)
  for key = playing.low, playing.high do
    local shade = BLACK[key % 12] and 0.11 or 0.14
    love.graphics.setColor(shade, shade, shade + 0.02)
    love.graphics.rectangle("fill", game.laneX(key), BAND_BOTTOM, playing.laneWidth - 1,
                            KEYBOARD_Y - BAND_BOTTOM)
  end
end

-- Bar lines across the lanes, their numbers in the gutter: both only between
-- the band and the keyboard.
local function drawBarLines(playing)
  local timing = playing.timing
  local bottom = timing:ticks(game.now - (KEYBOARD_Y - HIT_Y) / PIXELS_PER_SECOND)
  local top = timing:ticks(game.now + (HIT_Y - BAND_BOTTOM) / PIXELS_PER_SECOND)
  love.graphics.setFont(game.smallFont)
  for bar = timing:barbeat(math.max(0, bottom)), timing:barbeat(math.max(0, top)) do
    local y = math.floor(game.y(timing:seconds(timing:barTick(bar))))
    if y > BAND_BOTTOM and y < KEYBOARD_Y then
      love.graphics.setColor(0.35, 0.35, 0.40)
      love.graphics.rectangle("fill", GUTTER, y, WIDTH - GUTTER, 1)
      if y > BAND_BOTTOM + 8 and y < KEYBOARD_Y - 8 then
        love.graphics.setColor(0.75, 0.75, 0.80)
        love.graphics.printf(bar, 0, y - 7, GUTTER - 4, "right")
      end
    end
  end
end

local function drawNotes(playing)
  local timing = playing.timing
  local from = game.now - (KEYBOARD_Y - HIT_Y) / PIXELS_PER_SECOND
  local notes = playing.window:sounding(from, game.now + (HIT_Y - BAND_BOTTOM) / PIXELS_PER_SECOND)
  love.graphics.setScissor(GUTTER, BAND_BOTTOM, WIDTH - GUTTER, KEYBOARD_Y - BAND_BOTTOM)
  for _, note in ipairs(notes) do
    local top, bottom = game.y(timing:seconds(note.noteoff)), game.y(timing:seconds(note.noteon))
    local x, width, height = game.laneX(note.notenum) + 1, playing.laneWidth - 3, math.max(2, bottom - top)
    love.graphics.setColor(CHANNEL_COLOURS[note.channel + 1])
    love.graphics.rectangle("fill", x, top, width, height)
    if note.channel == DRUM_CHANNEL then  -- drums: a dark stripe down the middle
      love.graphics.setColor(DRUM_STRIPE)
      love.graphics.rectangle("fill", x + width / 2 - 1, top, 2, height)
    end
  end
  love.graphics.setScissor()
end

local function drawKeyboard(playing)
  local lit = {}
  for _, note in ipairs(playing.window:sounding(game.now, game.now)) do lit[note.notenum] = note.channel end
  for key = playing.low, playing.high do
    local black = BLACK[key % 12]
    if lit[key] then
      love.graphics.setColor(CHANNEL_COLOURS[lit[key] + 1])
    elseif black then
      love.graphics.setColor(0.2, 0.2, 0.22)
    else
      love.graphics.setColor(0.85, 0.85, 0.82)
    end
    love.graphics.rectangle("fill", game.laneX(key), KEYBOARD_Y, playing.laneWidth - 1, black and 60 or 90)
  end
  love.graphics.setColor(1, 1, 1)
  love.graphics.rectangle("fill", GUTTER, HIT_Y - 1, WIDTH - GUTTER, 2)
end

local LEGEND_X, LEGEND_WIDTH, LEGEND_ROW = WIDTH - 220, 220, 16

-- A click on a legend row mutes or unmutes its track.
function love.mousepressed(x, y, button)
  local playing = game.playing
  if game.chart or not playing or button ~= 1 or x < LEGEND_X - 6 then return end
  local row = math.floor((y - BAND_BOTTOM - 6) / LEGEND_ROW) + 1
  if y >= BAND_BOTTOM + 6 and row <= math.min(#playing.legend, 12) then game.toggleRow(row) end
end

-- The tracks and their channels' colours, top right over the lanes; a
-- muted track's row dimmed.
local function drawLegend(playing)
  local rows = math.min(#playing.legend, 12)
  if rows == 0 then return end
  local x, y = LEGEND_X, BAND_BOTTOM + 6
  love.graphics.setFont(game.smallFont)
  love.graphics.setColor(0.05, 0.05, 0.08, 0.8)
  love.graphics.rectangle("fill", x - 6, y - 4, LEGEND_WIDTH, rows * LEGEND_ROW + 8)
  for i = 1, rows do
    local entry = playing.legend[i]
    for c, channel in ipairs(entry.channels) do
      if c <= 4 then
        love.graphics.setColor(CHANNEL_COLOURS[channel + 1])
        love.graphics.rectangle("fill", x + (c - 1) * 12, y + (i - 1) * 16 + 2, 9, 9)
      end
    end
    local drums = entry.channels[1] == DRUM_CHANNEL and #entry.channels == 1
    if entry.muted then love.graphics.setColor(0.45, 0.45, 0.48) else love.graphics.setColor(0.85, 0.85, 0.88) end
    love.graphics.print((i <= 9 and (i .. " ") or "") .. (drums and "drums: " or "") .. entry.name
                        .. (entry.muted and " (muted)" or ""),
                        x + 12 * math.min(#entry.channels, 4) + 4, y + (i - 1) * 16)
  end
end

-- The current line, its sung syllables lit, while it lasts and a moment after
-- its last syllable; the next line below it.
local function drawLyrics(playing)
  local lines = playing.lyrics
  local line = lines:at(game.now)
  if line and game.now > line.syllables[#line.syllables].seconds + LINGER then line = nil end
  local upcoming = lines:after(game.now)
  game.shownLyric, game.shownNext = line and line.text, upcoming and upcoming.text
  if line then
    local text = {}
    for _, syllable in ipairs(line.syllables) do
      text[#text + 1] = syllable.seconds <= game.now and SUNG or UNSUNG
      text[#text + 1] = syllable.text
    end
    love.graphics.setColor(1, 1, 1)
    love.graphics.printf(text, game.lyricFont, 0, 28, WIDTH, "center")
  end
  if upcoming then
    love.graphics.setColor(NEXT)
    love.graphics.printf(upcoming.text, game.nextFont, 0, 68, WIDTH, "center")
  end
end

local function drawStatus(playing)
  local timing = playing.timing
  local tick = timing:ticks(game.now)
  local bar, beat = timing:barbeat(math.max(0, tick))
  local bpm = timing:bpm(tick)
  love.graphics.setFont(game.smallFont)
  love.graphics.setColor(0.7, 0.7, 0.75)
  love.graphics.print(string.format("%s   %.1f / %.1f s   %s   bar %d:%d   speed %d%%%s", playing.name, game.now,
    playing.ends, bpm and string.format("%.1f bpm", bpm) or "time code", bar, beat, game.percent,
    game.ended and "   the end: R to play again" or game.paused and "   paused" or ""), 8, 6)
end

-- A message for a few seconds; else why the song is silent, if it is.
local function drawMessage()
  love.graphics.setFont(game.smallFont)
  if game.message and love.timer.getTime() < game.messageUntil then
    love.graphics.setColor(1, 0.5, 0.4)
    love.graphics.printf(game.message, 8, MESSAGE_Y, WIDTH - 16, "left")
  elseif game.playing and game.playing.silence and not game.chart then
    love.graphics.setColor(0.6, 0.6, 0.65)
    love.graphics.printf(game.playing.silence, 8, MESSAGE_Y, WIDTH - 16, "left")
  end
end

function love.draw()
  local playing = game.playing
  if game.chart then
    game.chart:draw(game.smallFont)
  elseif playing then
    drawLanes(playing)
    drawBarLines(playing)
    drawNotes(playing)
    drawKeyboard(playing)
    drawLegend(playing)
    love.graphics.setColor(0.05, 0.05, 0.08)
    love.graphics.rectangle("fill", 0, 0, WIDTH, BAND_BOTTOM)
    drawLyrics(playing)
    drawStatus(playing)
  end
  drawMessage()
end

-- What the check mode (check.lua, `--check`) measures the screen by.
game.HIT_Y, game.PIXELS_PER_SECOND, game.CHANNEL_COLOURS = HIT_Y, PIXELS_PER_SECOND, CHANNEL_COLOURS
game.BAND_BOTTOM, game.KEYBOARD_Y, game.MESSAGE_Y, game.play = BAND_BOTTOM, KEYBOARD_Y, MESSAGE_Y, play
game.playChart, game.playChartFolder = playChart, playChartFolder
game.heard = heard
