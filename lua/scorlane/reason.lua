-- Why a file or a string gives no song, for the plain library, whose
-- Scorlane gives no values and no reason. The native module says it itself,
-- in these same words; here only the file and its header can be looked at.

local HEADER_SIZE = 14

-- The sentences, as the native module words them.
local SAYS = {
  empty = "is empty",
  tooShort = "is too short for a Standard MIDI File (%d bytes; its header alone takes %d)",
  notMidi = "is not a Standard MIDI File (it does not start with MThd)",
  damaged = "is a damaged Standard MIDI File, or too large to read",
  unreadable = "cannot be read",
  notAString = "a file name is a string, not %s",
}

-- Why these first bytes of a file (or all of its `size` bytes) hold no song.
local function ofBytes(head, size)
  if size == 0 then return SAYS.empty end
  if size < HEADER_SIZE and head:sub(1, 4) == ("MThd"):sub(1, #head) then
    return string.format(SAYS.tooShort, size, HEADER_SIZE)
  end
  if head:sub(1, 4) ~= "MThd" then return SAYS.notMidi end
  return SAYS.damaged
end

--- Why the data held in a string gives no song.
local function ofData(data)
  return "the data " .. ofBytes(data:sub(1, HEADER_SIZE), #data)
end

--- Why the named file gives no song.
local function ofFile(path)
  if type(path) ~= "string" and type(path) ~= "number" then
    return string.format(SAYS.notAString, type(path))
  end
  path = tostring(path)
  local file, openError = io.open(path, "rb")
  if not file then return openError end
  local head, readError = file:read(HEADER_SIZE)
  local size = file:seek("end")
  file:close()
  -- A folder opens on POSIX, then reads as nothing of an impossible size.
  if readError or (head == nil and size ~= 0) then
    return path .. ": " .. SAYS.unreadable .. (readError and " (" .. readError .. ")" or "")
  end
  return path .. ": " .. ofBytes(head or "", size or 0)
end

return { ofData = ofData, ofFile = ofFile }
