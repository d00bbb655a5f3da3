function love.conf(t)
  t.identity = "scorlane-falling-notes"
  t.version = "11.4"
  t.window.title = "Scorlane: falling notes"
  t.window.width, t.window.height = 960, 640
  -- The notes are drawn, not played: no audio device is needed.
  t.modules.audio = false
  t.modules.sound = false
end
