-- A chart's song.ini: the keys of its [song] section (any case), in lower
-- case, and their values as written, trimmed. A file without section headers
-- counts as [song] throughout; a line that is no `key = value` is skipped.

local function readSongIni(text)
  local settings = {}
  if type(text) ~= "string" then return settings end
  text = text:gsub("^\239\187\191", "")  -- a byte-order mark
  local inSong = true
  for line in (text .. "\n"):gmatch("([^\n]*)\n") do
    line = line:gsub("\r$", "")
    local section = line:match("^%s*%[(.-)%]%s*$")
    if section then
      inSong = section:lower():match("^%s*song%s*$") ~= nil
    elseif inSong and not line:match("^%s*[;#]") then
      local key, value = line:match("^%s*([^=]-)%s*=%s*(.-)%s*$")
      if key and key ~= "" then settings[key:lower()] = value end
    end
  end
  return settings
end

return readSongIni
