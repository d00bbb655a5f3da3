-- The game checked on its own screen: `love . --check [folder]`.
-- Sets the clock to fixed times, captures the screen at each and compares it
-- with the helpers: just above the hit line, the lanes of the notes that
-- window:sounding reports hold note-coloured pixels and the other lanes none;
-- the lyric line shown is the one scorlane.lyrics gives (cleared a moment
-- after its last syllable), and the line below it the next one. Then the end
-- of the song: the clock stops there. Then a song of Cyrillic, Greek and
-- Japanese lyrics: its line is drawn as glyphs of the lyric font, with pixels
-- where the text is. Then a chart in chart mode: played by script through its
-- judge, a perfect run scores every note, a run of nothing none, and HOPOs
-- fingered without strumming are hit; keys pressed as a player presses them
-- hit their notes; a gem is drawn in its lane at its time. Last, the song
-- heard through FluidSynth from start to end: the queue never runs dry, the
-- time drawn stays within one buffer of the time heard, and muting every
-- track from the legend silences what is queued. Then the song at 50% and
-- 150%, stepped to with the keys: it sounds, the queue never runs dry, the
-- clock runs at that speed and stays within one buffer of the time heard;
-- and the chart folder's stems likewise, stretched. Screenshots go to
-- `folder` when given. Exits with 0 when
-- every check passes, 1 otherwise.
local scorlane = require("scorlane")
local Judge = require("judge")
local autoplay = require("autoplay")

local MARGIN_PIXELS = 6   -- no note starts or ends this close to the row checked
local LINGER = 1.5        -- as the game: seconds a line stays after its last syllable
local WORLD = { "Привет мир ", "Γειά σου ", "こんにちは" }

return function(game, args)
  local folder
  for i, flag in ipairs(args) do
    if flag == "--check" then folder = args[i + 1] end
  end
  local playing = game.playing
  local row = game.HIT_Y - 4
  local gameUpdate, gameDraw = love.update, love.draw
  -- The steps on the frame clock set the clock themselves: the song's sound
  -- is closed, and made again for its own step at the end.
  if playing.sound then
    playing.sound:close()
    playing.sound = nil
  end
  -- The moment the checked row shows, at clock time t (pixel centres).
  local function rowTime(t) return t + (game.HIT_Y - row - 0.5) / game.PIXELS_PER_SECOND end

  -- Check times: every third of a second, keeping those where no note edge
  -- falls near the checked row, then eight spread over the song.
  local notes = scorlane.notes(playing.song)
  local starts = playing.timing:secondsList(notes, "noteon")
  local ends = playing.timing:secondsList(notes, "noteoff")
  local last = 0
  for _, seconds in ipairs(ends) do last = math.max(last, seconds) end
  local margin = MARGIN_PIXELS / game.PIXELS_PER_SECOND
  local candidates = {}
  for t = 0.2, last, 1 / 3 do
    local at, clear = rowTime(t), true
    for i = 1, #notes do
      if math.abs(starts[i] - at) < margin or math.abs(ends[i] - at) < margin then
        clear = false
        break
      end
    end
    if clear then candidates[#candidates + 1] = t end
  end
  local times = {}
  for i = 1, 8 do
    times[i] = candidates[math.floor((i - 0.5) * #candidates / 8) + 1]
  end

  local function isNoteColour(r, g, b)
    for _, colour in ipairs(game.CHANNEL_COLOURS) do
      if math.abs(r - colour[1]) < 0.02 and math.abs(g - colour[2]) < 0.02
         and math.abs(b - colour[3]) < 0.02 then
        return true
      end
    end
    return false
  end

  local passed, failed = 0, 0
  local function report(ok, text)
    if ok then passed = passed + 1 else failed = failed + 1 end
    print((ok and "PASS " or "FAIL ") .. text)
  end
  -- With the native module beside the game, the song is read from the archive's
  -- bytes in place: no temporary file, which a sandboxed game may not write.
  report(debug.getinfo(scorlane.loadbytes, "S").what == "C",
         "the song is read from its bytes in place (" .. scorlane.nativePath .. ")")

  -- Screenshots go to `folder`, made when it is not there yet; where one
  -- cannot be written, the check says why once and fails.
  local function makeFolder()
    if package.config:sub(1, 1) == "\\" then
      os.execute('mkdir "' .. folder:gsub("/", "\\") .. '" 2>nul')
    else
      os.execute("mkdir -p -- '" .. folder:gsub("'", "'\\''") .. "' 2>/dev/null")
    end
  end
  local unsaved
  local function save(image, name)
    if not folder or unsaved then return end
    local path = string.format("%s/%s.png", folder, name)
    local file, why = io.open(path, "wb")
    if not file then
      makeFolder()
      file, why = io.open(path, "wb")
    end
    if not file then
      unsaved = true
      report(false, "screenshots not saved: " .. tostring(why))
      return
    end
    file:write(image:encode("png"):getString())
    file:close()
  end

  -- The lyric lines the game should show at `t`.
  local function expectedLines(t)
    local line = playing.lyrics:at(t)
    if line and t > line.syllables[#line.syllables].seconds + LINGER then line = nil end
    local upcoming = playing.lyrics:after(t)
    return line and line.text, upcoming and upcoming.text
  end

  local function checkNotes(image, step, t)
    local problems = {}
    local sounding = {}
    for _, note in ipairs(playing.window:sounding(rowTime(t), rowTime(t))) do sounding[note.notenum] = true end
    for key = playing.low, playing.high do
      local coloured = false
      local x0 = math.ceil(game.laneX(key)) + 2
      for x = x0, math.floor(game.laneX(key) + playing.laneWidth) - 4 do
        if isNoteColour(image:getPixel(x, row)) then coloured = true end
      end
      if coloured ~= (sounding[key] or false) then
        problems[#problems + 1] = string.format("key %d %s", key, sounding[key] and "sounds but its lane is empty"
                                                or "is silent but its lane holds a note")
      end
    end
    local line, upcoming = expectedLines(t)
    if game.shownLyric ~= line then
      problems[#problems + 1] = string.format("lyric shown %q, expected %q", tostring(game.shownLyric), tostring(line))
    end
    if game.shownNext ~= upcoming then
      problems[#problems + 1] = string.format("next line shown %q, expected %q", tostring(game.shownNext),
                                              tostring(upcoming))
    end
    local keys = 0
    for _ in pairs(sounding) do keys = keys + 1 end
    report(#problems == 0, #problems == 0 and string.format("%.2f s: %d keys sounding, lyric %q, next %q", t, keys,
           tostring(line), tostring(upcoming)) or string.format("%.2f s: %s", t, table.concat(problems, "; ")))
    save(image, "check-" .. step)
  end

  -- The end: run on from just before it; the clock stops at the song's end.
  local function checkEnd(image)
    report(game.ended and game.now == playing.ends,
           string.format("the song ends at %.2f s (clock %.2f s, ended %s)", playing.ends, game.now, tostring(game.ended)))
    save(image, "check-end")
  end

  -- A song whose lyric holds Cyrillic, Greek and Japanese, played from its bytes.
  local function playWorld()
    local song = scorlane.builder(480)
    local track = song:track("World")
    for i, word in ipairs(WORLD) do track:lyric((i - 1) * 240, word) end
    track:note(0, 0, 60, 90, 1920)
    return game.play(song:write(), "world.mid")
  end

  local function checkGlyphs(image)
    local text = table.concat(WORLD)
    local font = game.lyricFont
    local width = font:getWidth(text)
    local lit = 0
    local x0 = math.floor((image:getWidth() - width) / 2)
    for y = 28, 28 + font:getHeight() - 1 do
      for x = math.max(0, x0), math.min(image:getWidth() - 1, x0 + width) do
        local r, g, b = image:getPixel(x, y)
        if r + g + b > 1.5 then lit = lit + 1 end
      end
    end
    report(game.shownLyric == text and font:hasGlyphs(text) and lit > 200,
           string.format("non-Latin lyric %q: glyphs in the font %s (%s), %d lit pixels where it is",
                         tostring(game.shownLyric), tostring(font:hasGlyphs(text)),
                         table.concat(game.fontFiles, ", "), lit))
    save(image, "check-glyphs")
  end

  -- One step per frame: set the clock, let the frame draw, read the screen.
  local steps = {}
  local running  -- a step's work on every frame, until it returns true
  for i, t in ipairs(times) do
    steps[#steps + 1] = { function() game.now, game.paused = t, true end,
                          function(image) checkNotes(image, i, t) end }
  end
  steps[#steps + 1] = { function()
    game.now, game.paused, game.ended = playing.ends - 0.1, false, false
    game.advance(0.25)
    game.paused = true
  end, checkEnd }
  -- Drops that cannot be played: bytes that are no MIDI file, a file that
  -- cannot be read, one whose reading raises. None raises out of the callback;
  -- the song plays on and the reason shows.
  local function dropped(name, open, read)
    return { getFilename = function() return "/drops/" .. name end, open = open,
             read = read, close = function() end }
  end
  steps[#steps + 1] = { function()
    local drops = {
      dropped("junk.mid", function() return true end, function() return "not a MIDI file" end),
      dropped("locked.mid", function() return false, "locked" end, function() return nil end),
      dropped("raises.mid", function() error("device gone") end, function() return "" end),
    }
    for _, drop in ipairs(drops) do
      local ok, problem = pcall(love.filedropped, drop)
      local name = drop.getFilename():match("[^/]+$")
      report(ok and game.playing == playing and (game.message or ""):find(name, 1, true) ~= nil,
             string.format("a drop of %s leaves the song playing and says %q%s", name, tostring(game.message),
                           ok and "" or (": raised " .. tostring(problem))))
    end
    game.now, game.paused, game.ended = times[1], true, false
  end, function(image) save(image, "check-drops") end }
  steps[#steps + 1] = { function()
    report(playWorld(), "a song of non-Latin lyrics plays")
    game.now, game.paused = 0.6, true
  end, checkGlyphs }

  -- A chart: expert guitar with a strum, a HOPO, a chord and a tap, and drums.
  local function chartBytes()
    local song = scorlane.builder(480)
    song:track("TEMPO"):tempo(0, 120)
    local guitar = song:track("PART GUITAR")
    for _, n in ipairs({ { 960, 96 }, { 1080, 97 }, { 1920, 96 }, { 1920, 98 }, { 2880, 100 },
                         { 3360, 99 }, { 3360, 104 } }) do
      guitar:note(n[1], 0, n[2], 100, 60)
    end
    song:track("PART DRUMS"):note(960, 0, 96, 100, 30):note(1440, 0, 97, 100, 30)
    return song:write()
  end

  local function checkChartPlay()
    report(game.playChart(chartBytes(), "notes.mid"), "a chart plays in chart mode")
    local mode = game.chart
    local notes = mode.notes
    local perfect = autoplay.perfect(Judge.new(notes, "frets"))
    report(perfect.hits == #notes and perfect.score > 0,
           string.format("a perfect run scores every note: %d of %d, score %d", perfect.hits, #notes, perfect.score))
    local nothing = autoplay.nothing(Judge.new(notes, "frets"))
    report(nothing.hits == 0 and nothing.score == 0,
           string.format("a run of misses scores none: %d hits, score %d", nothing.hits, nothing.score))
    local fingered = autoplay.perfect(Judge.new(notes, "frets"), true)
    local hopos = 0
    for _, note in ipairs(notes) do if note.kind == "hopo" then hopos = hopos + 1 end end
    report(hopos > 0 and fingered.hits == #notes,
           string.format("%d HOPO hit without strumming (%d of %d notes)", hopos, fingered.hits, #notes))
    -- The keys, as a player presses them: fret A and strum on the first note,
    -- fret S alone on the HOPO after it.
    mode:restart()
    mode.paused = true
    mode.now = notes[1].seconds
    love.keypressed("a")
    love.keypressed("return")
    love.keyreleased("a")
    mode.now = notes[2].seconds
    love.keypressed("s")
    report(mode.judge.hits == 2 and mode.judge.streak == 2,
           string.format("keys A, Return, then S alone hit a strum and a HOPO: %d hits", mode.judge.hits))
    love.keyreleased("s")
    -- Draw the chord 200 pixels above the hit line.
    mode.now = notes[3].seconds - 200 / mode.PIXELS_PER_SECOND
  end

  local function checkChartScreen(image)
    local mode = game.chart
    local chord = mode.notes[3]
    local y = mode.HIT_Y - 200
    local found = {}
    for lane = 1, 5 do
      local r, g, b = image:getPixel(math.floor(mode:laneX(lane) + mode.LANE_WIDTH / 2), y)
      local colour = mode.COLOURS[lane]
      found[lane] = math.abs(r - colour[1]) < 0.05 and math.abs(g - colour[2]) < 0.05
                    and math.abs(b - colour[3]) < 0.05
    end
    report(found[1] and found[3] and not found[2] and not found[4] and not found[5],
           string.format("the chord of lanes %s is drawn in its lanes at its time",
                         table.concat(chord.lanes, " and ")))
    save(image, "check-chart")
  end

  steps[#steps + 1] = { checkChartPlay, checkChartScreen }
  -- The chart has no stems: its part sounds through the synthesizer, and a
  -- miss mutes the part's track until the next hit.
  steps[#steps + 1] = { function()
    local mode = game.chart
    local sound = mode.sound
    report(sound ~= nil, "a chart without stems sounds through the synthesizer: " .. tostring(mode.silence or "yes"))
    if not sound then return end
    mode:restart()
    mode.paused = true
    local first = mode.notes[1]
    mode.judge:update(first.seconds + 1)
    local mutedOnMiss = sound.muted[2] == true
    local hitAt = mode.notes[#mode.notes]
    mode.now = hitAt.seconds
    for _, lane in ipairs(hitAt.lanes or {}) do
      if lane > 0 then love.keypressed(({ "a", "s", "d", "f", "g" })[lane]) end
    end
    love.keypressed("return")
    report(mutedOnMiss and sound.muted[2] == false,
           string.format("a miss mutes the part's track, a hit unmutes it (%s, then %s)", tostring(mutedOnMiss),
                         tostring(sound.muted[2])))
    for _, key in ipairs({ "a", "s", "d", "f", "g" }) do love.keyreleased(key) end
  end, function(image) save(image, "check-chart-synth") end }

  -- A chart folder with its stems, dropped as a player drops it (one of
  -- Debian's Frets-on-Fire songs, when installed): the stems play, the clock
  -- follows the audio, and a miss silences the guitar's stem.
  local chartFolder = "/usr/share/games/fretsonfire/data/songs/sectoid/Feelings"
  local function readChartFile(name)
    local file = io.open(chartFolder .. "/" .. name, "rb")
    if not file then return nil end
    local bytes = file:read("*a")
    file:close()
    return bytes
  end
  if readChartFile("notes.mid") then
    steps[#steps + 1] = { function()
      -- What a drop of the folder does, read with plain io: LÖVE mounts only
      -- a folder that was really dropped.
      report(game.playChartFolder(readChartFile, "Feelings"), "a chart folder plays")
      love.timer.sleep(0.6)
      game.chart:update(0)
    end, function(image)
      local mode = game.chart
      local master = mode:master()
      if master and not master:isPlaying() then
        -- LÖVE found no audio device (OpenAL's null device stands in: ALSOFT_DRIVERS=null).
        print("SKIP no audio device: the stems do not play, the chart runs on the frame clock")
        return
      end
      report(mode.stems.song ~= nil and mode.stems.guitar ~= nil and master:isPlaying(),
             string.format("the dropped chart %q plays its stems (song %s, guitar %s)", mode.name,
                           tostring(mode.stems.song ~= nil), tostring(mode.stems.guitar ~= nil)))
      report(math.abs(mode.now - master:tell("seconds")) < 0.05 and mode.now > 0.3,
             string.format("the clock follows the audio: %.3f s drawn, %.3f s heard", mode.now,
                           master:tell("seconds")))
      mode.judge:update(mode.notes[1].seconds + 1)
      report(mode.judge.misses > 0 and mode.stems.guitar:getVolume() == 0,
             string.format("a miss silences the guitar's stem (volume %.1f)", mode.stems.guitar:getVolume()))
      save(image, "check-chart-folder")
      for _, source in pairs(mode.stems) do source:stop() end
    end }
    -- The chart's stems at 50% and 150%, stepped to with the keys: stretched
    -- with their pitch kept, and the clock following them at that speed.
    for _, percent in ipairs({ 50, 150 }) do
      steps[#steps + 1] = { function()
        local mode = game.chart
        mode:restart()
        mode.now = 10
        while mode.percent ~= percent do love.keypressed(percent < mode.percent and "down" or "up") end
        mode:update(0)
      end, function(image)
        local mode = game.chart
        if not mode.stretched then
          report(false, string.format("the stems play at %d%%: %s", percent, tostring(mode.stemSilence)))
          return
        end
        local from, started = mode.now, love.timer.getTime()
        local ffi = require("ffi")
        local loudest = 0
        mode.stretched.onChunk = function(pointer, bytes)
          local samples = ffi.cast("const int16_t*", pointer)
          for i = 0, bytes / 2 - 1 do loudest = math.max(loudest, math.abs(samples[i])) end
        end
        running = function(dt)
          mode:update(dt)
          local wall = love.timer.getTime() - started
          if wall < 2 then return false end
          if not mode.stretched:isPlaying() then
            print("SKIP no audio device: the stretched stems do not play")
            return true
          end
          mode.stretched.onChunk = nil
          report(loudest > 330, string.format("at %d%% the stretched stems sound: peak %d of 32767", percent, loudest))
          local heard = mode.stretched:time()
          report(math.abs(mode.now - heard) < 0.05,
                 string.format("at %d%% the clock follows the stretched stems: %.3f s drawn, %.3f s heard", percent,
                               mode.now, heard))
          local expected = wall * percent / 100
          report(math.abs((mode.now - from) - expected) < 0.2,
                 string.format("at %d%% the stems play %.2f s of the song in %.2f s (%.2f s expected)", percent,
                               mode.now - from, wall, expected))
          return true
        end
        save(image, "check-chart-speed-" .. percent)
      end }
    end
    -- Without SoundTouch the stems play at 100% only, and the screen says why.
    steps[#steps + 1] = { function()
      local mode = game.chart
      mode:stop()
      mode.stemSilence = nil
      local stretcher = scorlane.stretcher
      scorlane.stretcher = function() return nil, "no SoundTouch here (the check's stand-in)" end
      while mode.percent ~= 100 do love.keypressed(mode.percent > 100 and "down" or "up") end
      love.keypressed("down")
      scorlane.stretcher = stretcher
      report(mode.percent == 95 and mode.stretched == nil
             and mode.stemSilence == "the stems play at 100% only: no SoundTouch here (the check's stand-in)",
             "without SoundTouch, at 95% the stems are silent and say why: " .. tostring(mode.stemSilence))
    end, function(image)
      local lit = 0
      for x = 8, 400 do
        for y = game.chart.HIT_Y + 50, game.chart.HIT_Y + 60 do
          local r, g = image:getPixel(x, y)
          if r > 0.6 and g > 0.3 then lit = lit + 1 end
        end
      end
      report(lit > 50, string.format("the reason is drawn below the highway: %d lit pixels", lit))
      save(image, "check-chart-no-stretcher")
      love.keypressed("up")
    end }
  end

  -- The song heard, start to end, as a player hears it.
  local function checkSound()
    if game.chart then love.keypressed("escape") end  -- back from chart mode to the song
    report(game.play(assert(love.filesystem.read("song.mid")), "song.mid"), "the song plays again")
    local song = game.playing
    local sound = song.sound
    if sound then print("the SoundFont: " .. tostring(sound.soundFont)) end
    if not sound then
      report(false, "the song has sound: " .. tostring(song.silence))
      return
    end
    local ffi = require("ffi")
    local loudest = 0     -- the peak of the chunks queued since it was reset
    sound.onChunk = function(pointer, bytes)
      local samples = ffi.cast("const int16_t*", pointer)
      for i = 0, bytes / 2 - 1 do loudest = math.max(loudest, math.abs(samples[i])) end
    end
    local started, widest, frames = love.timer.getTime(), 0, 0
    local muteAt, mutedPeak, unmutedPeak = song.ends * 0.4, nil, nil
    local bufferSeconds = sound.FRAMES / sound.RATE
    -- After the frame is drawn: how far the time drawn is from the time heard.
    love.draw = function()
      gameDraw()
      if not game.ended then widest = math.max(widest, math.abs(game.now - sound:time())) end
    end
    -- At 40% of the song every track is muted from the legend; after 1.5 s of
    -- releases, what is queued for a second is measured; then all are unmuted.
    local phase, phaseUntil = "playing", nil
    local function toggleAll()
      for row = 1, #song.legend do love.keypressed(tostring(row)) end
    end
    running = function(dt)
      gameUpdate(dt)
      frames = frames + 1
      if phase == "playing" and game.now >= muteAt then
        toggleAll()
        phase, phaseUntil = "releasing", game.now + 1.5
      elseif phase == "releasing" and game.now >= phaseUntil then
        loudest, phase, phaseUntil = 0, "muted", game.now + 1
      elseif phase == "muted" and game.now >= phaseUntil then
        mutedPeak = loudest
        toggleAll()
        loudest, phase, phaseUntil = 0, "unmuted", game.now + 1.5
      elseif phase == "unmuted" and game.now >= phaseUntil then
        unmutedPeak, phase = loudest, "done"
      end
      if not game.ended then return false end
      love.draw = gameDraw
      local wall = love.timer.getTime() - started
      report(sound.dry == 0 and sound.chunks > 0,
             string.format("the queue never ran dry over the song: %d chunks of %d frames in %d frames of the game",
                           sound.chunks, sound.FRAMES, frames))
      -- The device hands on the queue a period at a time, so the time heard
      -- steps by up to a buffer: within one buffer, and a millisecond for the
      -- frame's own work.
      report(widest <= bufferSeconds + 0.001,
             string.format("the time drawn stays within one buffer (%.2f ms) of the time heard: at most %.2f ms apart",
                           bufferSeconds * 1000, widest * 1000))
      report(math.abs(wall - song.ends) < 0.25,
             string.format("the song took its length in wall-clock time: %.2f s for %.2f s", wall, song.ends))
      report(mutedPeak and mutedPeak >= 0 and mutedPeak < 33 and (unmutedPeak or 0) > 330,
             string.format("every track muted from the legend: peak %s of 32767 queued; unmuted again: %s",
                           tostring(mutedPeak), tostring(unmutedPeak)))
      return true
    end
  end
  -- Without FluidSynth: the song plays on the frame clock, and says why.
  local function checkSilent()
    if game.chart then love.keypressed("escape") end  -- back from chart mode to the song
    local playerbytes = scorlane.playerbytes
    scorlane.playerbytes = function() return nil, "no FluidSynth here (the check's stand-in)" end
    local played = game.play(assert(love.filesystem.read("song.mid")), "song.mid")
    scorlane.playerbytes = playerbytes
    local song = game.playing
    game.message = nil
    game.now, game.paused, game.ended = 1, false, false
    game.advance(0.5)
    game.paused = true
    report(played and song.sound == nil and song.silence == "silent: no FluidSynth here (the check's stand-in)"
           and math.abs(game.now - 1.5) < 1e-9,
           string.format("without sound the song plays on the frame clock (%.2f s) and says %q", game.now,
                         tostring(song.silence)))
  end
  local function checkSilentLine(image)
    local lit = 0
    for x = 8, 400 do
      for y = game.MESSAGE_Y + 2, game.MESSAGE_Y + 12 do
        local r, g, b = image:getPixel(x, y)
        if r > 0.4 and g > 0.4 and b > 0.4 then lit = lit + 1 end
      end
    end
    report(lit > 50, string.format("the line saying why is drawn below the keyboard: %d lit pixels", lit))
    save(image, "check-silent")
  end
  -- The song at `percent`, stepped to with the keys as a player steps: heard
  -- at that speed for a few seconds from a point with notes.
  local function checkSpeed(percent)
    if game.chart then love.keypressed("escape") end
    game.play(assert(love.filesystem.read("song.mid")), "song.mid")
    local song = game.playing
    local sound = song.sound
    if not sound then
      report(false, "the song has sound at " .. percent .. "%: " .. tostring(song.silence))
      return
    end
    while game.percent ~= percent do love.keypressed(percent < game.percent and "down" or "up") end
    report(sound.player:speed() == percent / 100,
           string.format("the keys step the player to %d%% (it plays at %g)", percent, sound.player:speed()))
    game.now = song.ends * 0.3
    game.resync()
    local ffi = require("ffi")
    local loudest, widest, dry = 0, 0, sound.dry
    sound.onChunk = function(pointer, bytes)
      local samples = ffi.cast("const int16_t*", pointer)
      for i = 0, bytes / 2 - 1 do loudest = math.max(loudest, math.abs(samples[i])) end
    end
    love.draw = function()
      gameDraw()
      if not game.ended then widest = math.max(widest, math.abs(game.now - sound:time())) end
    end
    local from, started = game.now, love.timer.getTime()
    local bufferSeconds = sound.FRAMES / sound.RATE
    running = function(dt)
      gameUpdate(dt)
      local wall = love.timer.getTime() - started
      if wall < 3 and not game.ended then return false end
      love.draw, sound.onChunk = gameDraw, nil
      report(loudest > 330, string.format("at %d%% the song sounds: peak %d of 32767", percent, loudest))
      report(sound.dry == dry, string.format("at %d%% the queue never ran dry", percent))
      -- At x, a buffer holds x buffers' worth of the song.
      report(widest <= bufferSeconds * percent / 100 + 0.001,
             string.format("at %d%% the time drawn stays within one buffer (%.2f ms of the song) of the time heard: at most %.2f ms apart",
                           percent, bufferSeconds * percent / 100 * 1000, widest * 1000))
      local expected = wall * percent / 100
      report(math.abs((game.now - from) - expected) < 0.15,
             string.format("at %d%% the clock runs %.2f s of the song in %.2f s (%.2f s expected)", percent,
                           game.now - from, wall, expected))
      game.setPercent(100)
      return true
    end
  end
  steps[#steps + 1] = { checkSilent, checkSilentLine }
  steps[#steps + 1] = { checkSound, function(image) save(image, "check-sound") end }
  for _, percent in ipairs({ 50, 150 }) do
    steps[#steps + 1] = { function() checkSpeed(percent) end,
                          function(image) save(image, "check-speed-" .. percent) end }
  end

  local step, waiting = 0, false
  function love.update(dt)
    if running then
      local ok, done = pcall(running, dt)
      if not ok then report(false, "step " .. step .. " raised " .. tostring(done)) end
      if not ok or done then running = nil end
      return
    end
    if waiting then return end
    step = step + 1
    if step > #steps then
      print(string.format("love check: %d passed, %d failed", passed, failed))
      love.event.quit((failed == 0 and passed > 0) and 0 or 1)
      return
    end
    -- A step that raises fails the check, not the game.
    local done, problem = pcall(steps[step][1])
    if not done then report(false, "step " .. step .. " raised " .. tostring(problem)) end
    waiting = true
    local current = step
    love.graphics.captureScreenshot(function(image)
      local checked, failure = pcall(steps[current][2], image)
      if not checked then report(false, "step " .. current .. " raised " .. tostring(failure)) end
      waiting = false
    end)
  end
end
