-- A chart's song.ini: the keys of its [song] section (any case), in lower
-- case, and their values as written, trimmed. A file without section headers
-- counts as [song] throughout; a line that is no `key = value` is skipped.

local function readSongIni(text)
  local settings = {}
  if type(text) ~= "string" then return settings end
  text = text:gsub("^\239\187\191", "")  -- a byte-order mark
  local inSong = true
  -- Each step finds its bytes by plain search or anchored patterns: a
  -- song.ini may hold lines of thousands of bytes (scores).
  for line in text:gmatch("[^\r\n]+") do
    local first = line:match("^%s*()")
    local lead = line:sub(first, first)
    local section = lead == "[" and line:match("^%s*%[(.-)%]%s*$")
    if section then
      inSong = section:lower():match("^%s*song%s*$") ~= nil
    elseif inSong and lead ~= ";" and lead ~= "#" then
      local equals = line:find("=", first, true)
      if equals then
        local key = line:sub(first, equals - 1):match("^(.-)%s*$")
        if key ~= "" then
          settings[key:lower()] = line:sub(equals + 1):match("^%s*(.*%S)") or ""
        end
      end
    end
  end
  return settings
end

return readSongIni
