-- Loads a MIDI file held in a Lua string: scorlane.loadbytes(data).
--
-- Games read their songs from their own archives (love.filesystem.read,
-- engine asset loaders) and get bytes, while the native function reads a
-- file by name: the bytes go to a temporary file of their own, which is
-- removed whatever the load gives.

local arguments = require("scorlane.arguments")

local isWindows = package.config:sub(1, 1) == "\\"
local made = 0

-- A name for a new temporary file, or nil and a message. On POSIX
-- os.tmpname() creates the file itself. On Windows it names a file in the
-- root of the current drive, where ordinary users cannot write: the file goes
-- to the folder named by TEMP or TMP instead, under a name that includes
-- tmpname's own (unique to the process), this Lua state's address of a fresh
-- table, a count and the clock, so that no other process or state picks it.
local function temporaryName()
  local ok, name = pcall(os.tmpname)
  if not ok then return nil, tostring(name) end
  if not isWindows then return name end
  local folder = os.getenv("TEMP") or os.getenv("TMP")
  if not folder or folder == "" then return name end
  folder = folder:gsub("[\\/]+$", "")
  local unique = (name:match("[^\\/]+$") or ""):gsub("[^%w]", "")
  local state = tostring({}):match("(%x+)$") or ""
  for _ = 1, 100 do
    made = made + 1
    local candidate = string.format("%s\\scorlane-%s-%s-%d-%d.mid", folder, unique, state, made,
                                    math.floor(os.clock() * 1000000))
    local existing = io.open(candidate, "rb")
    if not existing then return candidate end
    existing:close()
  end
  return nil, "every name tried in " .. folder .. " exists"
end

--- Makes loadbytes for the native `load`: loadbytes(data) gives the result
-- table of the MIDI file held in `data`, exactly as load gives it for a file
-- with those bytes, or nil and `whyNot(data)` when they hold no song (no
-- values without `whyNot`). It raises an argument error when `data` is not a
-- string, and returns nil and a message when the temporary file cannot be
-- written.
local function makeLoadbytes(load, whyNot)
  return function(data)
    if type(data) ~= "string" then arguments.fail(1, "loadbytes", "string expected, got " .. type(data), 1) end
    local path, nameError = temporaryName()
    if not path then return nil, "scorlane.loadbytes: no temporary file name: " .. nameError end
    local file, openError = io.open(path, "wb")
    if not file then
      os.remove(path)
      return nil, "scorlane.loadbytes: cannot write a temporary file: " .. tostring(openError)
    end
    local written, writeError = file:write(data)
    local closed, closeError = file:close()
    if not written or not closed then
      os.remove(path)
      return nil, "scorlane.loadbytes: cannot write a temporary file: " ..
                  tostring(writeError or closeError)
    end
    local ok, song = pcall(load, path)
    os.remove(path)
    if not ok then error(song, 0) end
    if song ~= nil then return song end
    if whyNot then return nil, whyNot(data) end
  end
end

return makeLoadbytes
