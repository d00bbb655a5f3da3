-- The texts of a chart's track: the bracketed events ([ENHANCED_OPENS],
-- [mix 3 drums0d]) that switch a part's rules, read without their brackets.

local T = {}

local TEXT_KINDS = { text = true, marker = true, lyric = true }

--- The text of `event` without brackets and surrounding spaces, or nil when
-- the event is no text.
function T.inner(event)
  if not TEXT_KINDS[event.kind] then return nil end
  return event.text:match("^%s*%[?%s*(.-)%s*%]?%s*$")
end

--- Whether the track holds the text `name` ("ENHANCED_OPENS"; brackets optional).
function T.has(track, name)
  for _, event in ipairs(track) do
    if TEXT_KINDS[event.kind] and T.inner(event) == name then return true end
  end
  return false
end

return T
