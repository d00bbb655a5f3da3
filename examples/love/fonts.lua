-- Fonts that draw lyrics in any script. LÖVE's own font has Latin letters
-- only, so the lyric fonts come from the system when it has them: a main font
-- with Latin, Greek and Cyrillic, and fallbacks for Chinese, Japanese and
-- Korean (LÖVE asks a fallback for each glyph the main font lacks).
--   Debian: fonts-dejavu-core, fonts-droid-fallback (or fonts-noto-cjk)
--   Windows: Arial, then MS Gothic or Yu Gothic
-- A font shipped inside the game as fonts/lyrics.ttf (and fonts/fallback.ttf)
-- comes first. Without any of them LÖVE's font is used, and letters it lacks
-- show as boxes.

local MAIN = {
  "fonts/lyrics.ttf",
  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  "C:/Windows/Fonts/arial.ttf",
  "/System/Library/Fonts/Supplemental/Arial Unicode.ttf",
}
local FALLBACKS = {
  "fonts/fallback.ttf",
  "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
  "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
  "C:/Windows/Fonts/msgothic.ttc",
  "C:/Windows/Fonts/YuGothM.ttc",
  "/System/Library/Fonts/Hiragino Sans GB.ttc",
}

-- File data of a font, from the game's own files or from a path of the system.
local cache = {}
local function fontData(path)
  if cache[path] ~= nil then return cache[path] end
  local data = false
  if love.filesystem.getInfo(path, "file") then
    data = love.filesystem.newFileData(path)
  else
    local file = io.open(path, "rb")
    if file then
      local bytes = file:read("*a")
      file:close()
      if bytes and #bytes > 0 then data = love.filesystem.newFileData(bytes, path:match("[^/\\]+$")) end
    end
  end
  cache[path] = data
  return data
end

local function firstFont(paths, size)
  for _, path in ipairs(paths) do
    local data = fontData(path)
    if data then
      local ok, font = pcall(love.graphics.newFont, data, size)
      if ok then return font, path end
    end
  end
end

local M = {}

--- A font of `size` pixels for lyrics, and the files it draws from.
function M.lyricFont(size)
  local main, mainPath = firstFont(MAIN, size)
  local fallback, fallbackPath = firstFont(FALLBACKS, size)
  main = main or love.graphics.newFont(size)
  if fallback then main:setFallbacks(fallback) end
  return main, { mainPath or "LÖVE's own font", fallbackPath }
end

return M
