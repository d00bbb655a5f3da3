function love.conf(t)
  t.identity = "scorlane-falling-notes"
  t.version = "11.4"
  t.window.title = "Scorlane: falling notes"
  t.window.width, t.window.height = 960, 640
  -- A chart's stems play through LÖVE's audio; without a device LÖVE goes on
  -- silently.
  t.modules.audio = true
  t.modules.sound = true
end
