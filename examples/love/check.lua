-- The game checked on its own screen: `love . --check [folder]`.
-- Sets the clock to fixed times, captures the screen at each and compares it
-- with the helpers: just above the hit line, the lanes of the notes that
-- window:sounding reports hold note-coloured pixels and the other lanes none,
-- and the lyric line shown is the one scorlane.lyrics gives. Screenshots go to
-- `folder` when given. Exits with 0 when every time passes, 1 otherwise.
local scorlane = require("scorlane")

local MARGIN_PIXELS = 6   -- no note starts or ends this close to the row checked

return function(game, args)
  local folder
  for i, flag in ipairs(args) do
    if flag == "--check" then folder = args[i + 1] end
  end
  local song = game.song
  local row = game.HIT_Y - 4
  -- The moment the checked row shows, at clock time t (pixel centres).
  local function rowTime(t) return t + (game.HIT_Y - row - 0.5) / game.PIXELS_PER_SECOND end

  -- Check times: every third of a second, keeping those where no note edge
  -- falls near the checked row, then eight spread over the song.
  local notes = scorlane.notes(song.song)
  local starts = song.timing:secondsList(notes, "noteon")
  local ends = song.timing:secondsList(notes, "noteoff")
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
    for _, colour in ipairs(game.TRACK_COLOURS) do
      if math.abs(r - colour[1]) < 0.02 and math.abs(g - colour[2]) < 0.02
         and math.abs(b - colour[3]) < 0.02 then
        return true
      end
    end
    return false
  end

  local passed, failed = 0, 0
  -- With the native module beside the game, the song is read from the archive's
  -- bytes in place: no temporary file, which a sandboxed game may not write.
  if debug.getinfo(scorlane.loadbytes, "S").what == "C" then
    passed = passed + 1
    print("PASS the song is read from its bytes in place (" .. scorlane.nativePath .. ")")
  else
    failed = failed + 1
    print("FAIL the song goes through a temporary file: no native module scorlane/core found")
  end
  local function analyse(image, step, t)
    local problems = {}
    local sounding = {}
    for _, note in ipairs(song.window:sounding(rowTime(t), rowTime(t))) do sounding[note.notenum] = true end
    for key = song.low, song.high do
      local coloured = false
      local x0 = math.ceil(game.laneX(key)) + 2
      for x = x0, math.floor(game.laneX(key) + song.laneWidth) - 4 do
        if isNoteColour(image:getPixel(x, row)) then coloured = true end
      end
      if coloured ~= (sounding[key] or false) then
        problems[#problems + 1] = string.format("key %d %s", key, sounding[key] and "sounds but its lane is empty"
                                                or "is silent but its lane holds a note")
      end
    end
    local line = song.lyrics:at(t)
    local expected = line and line.text
    if game.shownLyric ~= expected then
      problems[#problems + 1] = string.format("lyric shown %q, expected %q", tostring(game.shownLyric),
                                              tostring(expected))
    end
    local keys = 0
    for _ in pairs(sounding) do keys = keys + 1 end
    if #problems == 0 then
      passed = passed + 1
      print(string.format("PASS %.2f s: %d keys sounding, lyric %q", t, keys, tostring(expected)))
    else
      failed = failed + 1
      print(string.format("FAIL %.2f s: %s", t, table.concat(problems, "; ")))
    end
    if folder then
      local file = io.open(string.format("%s/check-%d.png", folder, step), "wb")
      if file then
        file:write(image:encode("png"):getString())
        file:close()
      end
    end
  end

  -- One time per frame: set the clock, let the frame draw, read the screen.
  local step, waiting = 0, false
  function love.update()
    if waiting then return end
    step = step + 1
    if step > #times then
      print(string.format("love check: %d passed, %d failed", passed, failed))
      love.event.quit((failed == 0 and passed > 0) and 0 or 1)
      return
    end
    game.now, game.paused, waiting = times[step], true, true
    local current = step
    love.graphics.captureScreenshot(function(image)
      analyse(image, current, times[current])
      waiting = false
    end)
  end
end
