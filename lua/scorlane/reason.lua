-- Why a file or a string gives no song, for the plain library, whose
-- Scorlane gives no values and no reason. The native module says it itself,
-- in these same words; here only the file and its header can be looked at.

local HEADER_SIZE = 14

-- Why these first bytes of a file (or all of its `size` bytes) hold no song.
local function ofBytes(head, size)
  if size == 0 then return "is empty" end
  if size < HEADER_SIZE and head:sub(1, 4) == ("MThd"):sub(1, #head) then
    return string.format("is too short for a Standard MIDI File (%d bytes; its header alone takes %d)",
                         size, HEADER_SIZE)
  end
  if head:sub(1, 4) ~= "MThd" then return "is not a Standard MIDI File (it does not start with MThd)" end
  return "is a damaged Standard MIDI File, or too large to read"
end

--- Why the data held in a string gives no song.
local function ofData(data)
  return "the data " .. ofBytes(data:sub(1, HEADER_SIZE), #data)
end

--- Why the named file gives no song.
local function ofFile(path)
  if type(path) ~= "string" and type(path) ~= "number" then
    return "a file name is a string, not " .. type(path)
  end
  path = tostring(path)
  local file, openError = io.open(path, "rb")
  if not file then return openError end
  local head, readError = file:read(HEADER_SIZE)
  local size = file:seek("end")
  file:close()
  -- A folder opens on POSIX, then reads as nothing of an impossible size.
  if readError or (head == nil and size ~= 0) then
    return path .. ": cannot be read" .. (readError and " (" .. readError .. ")" or "")
  end
  return path .. ": " .. ofBytes(head or "", size or 0)
end

return { ofData = ofData, ofFile = ofFile }
