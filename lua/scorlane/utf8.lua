-- Texts as UTF-8, for engines that only draw UTF-8: scorlane.utf8(text [, decode]).
--
-- MIDI texts are raw bytes: UTF-8 in new files, Latin-1 or Windows-1252 in
-- many old ones, Shift-JIS in Japanese ones. Valid UTF-8 passes unchanged;
-- anything else is decoded by the caller's decoder or read as Windows-1252.

local byte, char, find = string.byte, string.char, string.find

-- UTF-8 of a code point below U+10000.
local function encode(codePoint)
  if codePoint < 0x80 then return char(codePoint) end
  if codePoint < 0x800 then
    return char(0xC0 + math.floor(codePoint / 0x40), 0x80 + codePoint % 0x40)
  end
  return char(0xE0 + math.floor(codePoint / 0x1000), 0x80 + math.floor(codePoint / 0x40) % 0x40,
              0x80 + codePoint % 0x40)
end

-- Windows-1252's 0x80-0x9F; its five unassigned bytes become U+FFFD.
local WINDOWS_1252_HIGH_CONTROLS = {
  0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
}
-- Each byte of 0x80-0xFF as the UTF-8 of its Windows-1252 character; 0xA0-0xFF
-- are Latin-1's.
local WINDOWS_1252 = {}
for b = 0x80, 0xFF do
  WINDOWS_1252[char(b)] = encode(WINDOWS_1252_HIGH_CONTROLS[b - 0x7F] or b)
end

-- Whether `text` is well-formed UTF-8: no overlong forms, no surrogates
-- (U+D800-U+DFFF), nothing above U+10FFFF, no sequence cut short.
local function isUtf8(text)
  local i, n = 1, #text
  while true do
    -- Runs of ASCII are skipped by the pattern matcher, not byte by byte.
    i = find(text, "[\128-\255]", i)
    if not i then return true end
    local lead = byte(text, i)
    local count, low, high = 0, 0x80, 0xBF  -- continuation bytes, and the range of the first
    if lead >= 0xC2 and lead <= 0xDF then
      count = 1
    elseif lead >= 0xE0 and lead <= 0xEF then
      count = 2
      if lead == 0xE0 then low = 0xA0 elseif lead == 0xED then high = 0x9F end
    elseif lead >= 0xF0 and lead <= 0xF4 then
      count = 3
      if lead == 0xF0 then low = 0x90 elseif lead == 0xF4 then high = 0x8F end
    else
      return false  -- a continuation byte, C0, C1 or F5-FF where a sequence starts
    end
    if i + count > n then return false end
    local second = byte(text, i + 1)
    if second < low or second > high then return false end
    for j = i + 2, i + count do
      local continuation = byte(text, j)
      if continuation < 0x80 or continuation > 0xBF then return false end
    end
    i = i + count + 1
  end
end

--- `text` when it is valid UTF-8; otherwise decode(text) when a decoder is
-- given and gives valid UTF-8; otherwise `text` read as Windows-1252. Always
-- returns valid UTF-8 and never raises: a decoder that raises or gives
-- anything else is passed over.
local function toUtf8(text, decode)
  if type(text) ~= "string" then text = tostring(text) end
  if isUtf8(text) then return text end
  if decode then
    local ok, decoded = pcall(decode, text)
    if ok and type(decoded) == "string" and isUtf8(decoded) then return decoded end
  end
  return (text:gsub("[\128-\255]", WINDOWS_1252))
end

return toUtf8
