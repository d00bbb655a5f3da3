-- Practice speed, as the game steps it: 5% a key press from 25% to 200%, the
-- steps of a guitar game's song speed. Kept in whole percents, so that steps
-- down and up again land on the very speed left.
local Speed = {}

Speed.STEP, Speed.SLOWEST, Speed.FASTEST = 5, 25, 200

--- The percent one step up (`direction` 1) or down (-1) from `percent`.
function Speed.step(percent, direction)
  return math.max(Speed.SLOWEST, math.min(Speed.FASTEST, percent + direction * Speed.STEP))
end

--- The key's direction: 1 for up, -1 for down, nil for any other key.
function Speed.direction(key)
  if key == "up" then return 1 elseif key == "down" then return -1 end
end

return Speed
