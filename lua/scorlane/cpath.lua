-- Where native libraries are looked for: package.cpath, searched as Lua 5.2+
-- search it, and folders added to it with the platform's own file names.

local M = {}

local SEPARATOR = package.config:sub(1, 1)
local EXTENSION = SEPARATOR == "\\" and "dll" or "so"

local function fileExists(path)
  local file = io.open(path, "rb")
  if file then
    file:close()
    return true
  end
  return false
end

--- The first file that a template of `path` (";"-separated, "?" standing for
-- `name` with its dots as folder separators) names, or nil and the list of
-- files tried: package.searchpath, which PUC Lua 5.1 lacks.
function M.search(name, path)
  if package.searchpath then return package.searchpath(name, path) end
  local tried = {}
  local fileName = name:gsub("%.", SEPARATOR)
  for template in path:gmatch("[^;]+") do
    local candidate = template:gsub("%?", fileName)
    if fileExists(candidate) then return candidate end
    tried[#tried + 1] = "\n\tno file '" .. candidate .. "'"
  end
  return nil, table.concat(tried)
end

--- Puts folders in front of package.cpath, in the order given (nil entries
-- and folders already there are skipped): a library is then found in a folder
-- under the name the platform gives it (scorlane.so, scorlane.dll,
-- scorlane/core.so ...).
function M.addFolders(...)
  local templates = {}
  for i = 1, select("#", ...) do
    local folder = select(i, ...)
    if folder and folder ~= "" then
      local template = folder:gsub("[/\\]+$", "") .. SEPARATOR .. "?." .. EXTENSION
      if not (";" .. package.cpath .. ";"):find(";" .. template .. ";", 1, true) then
        templates[#templates + 1] = template
      end
    end
  end
  if #templates > 0 then package.cpath = table.concat(templates, ";") .. ";" .. package.cpath end
end

return M
