-- Where characters start in texts of the double-byte encodings. In Shift-JIS,
-- GBK and Big5 the second byte of a character may be 0x5C, the byte of "\"
-- (ソ is 83 5C, 表 is 95 5C, 許 is B3 5C): a byte that looks like a lyric mark
-- is one only where a character starts. UTF-8 needs none of this: its
-- continuation bytes are never ASCII.

local byte = string.byte

-- Whether `b2` cannot be the second byte of a two-byte character whose
-- second bytes go up to `highest`: a control or punctuation byte, DEL, or one
-- above `highest`. A lead byte before one stands alone (a text in another
-- encoding read with this one: Windows-1252's \x94 before "/"), and the byte
-- after it starts a character, a lyric mark among them.
local function notSecond(b2, highest)
  return b2 ~= nil and (b2 < 0x40 or b2 == 0x7F or b2 > highest)
end

-- The length of the character whose first byte is `b` (and second `b2`).
local function shiftJis(b, b2)
  if (b >= 0x81 and b <= 0x9F) or (b >= 0xE0 and b <= 0xFC) then
    return notSecond(b2, 0xFC) and 1 or 2
  end
  return 1
end

local function gbk(b, b2)  -- also Big5 and Korean (cp949): a lead byte of 0x81-0xFE
  if b >= 0x81 and b <= 0xFE then return notSecond(b2, 0xFE) and 1 or 2 end
  return 1
end

local function gb18030(b, b2)
  if b >= 0x81 and b <= 0xFE then
    if b2 and b2 >= 0x30 and b2 <= 0x39 then return 4 end
    return 2
  end
  return 1
end

local function eucJp(b)
  if b == 0x8F then return 3 end
  if b == 0x8E or (b >= 0xA1 and b <= 0xFE) then return 2 end
  return 1
end

-- By encoding name, lower case without "-", "_" or spaces, as decoder() takes them.
local LENGTHS = {
  shiftjis = shiftJis, sjis = shiftJis, cp932 = shiftJis, windows31j = shiftJis,
  gbk = gbk, cp936 = gbk, gb2312 = gbk, big5 = gbk, cp950 = gbk, euckr = gbk, cp949 = gbk, uhc = gbk,
  gb18030 = gb18030, eucjp = eucJp,
}

-- The character lengths of each decoder made, by the decoding function.
local byDecoder = setmetatable({}, { __mode = "k" })

local C = {}

--- Remembers the encoding of a decoding function scorlane.decoder(name) made.
function C.remember(decode, name)
  local normal = name:lower():gsub("[%-_ ]", "")
  byDecoder[decode] = LENGTHS[normal]
end

--- The function giving character lengths of the encoding `decode` reads, or
-- nil for a single-byte encoding, UTF-8, or a function of the caller's own.
function C.lengthsOf(decode)
  return decode and byDecoder[decode]
end

--- Whether byte `at` of `text` starts a character, counted from the start
-- with `lengthOf` (a function lengthsOf gave).
function C.startsCharacter(text, at, lengthOf)
  local i = 1
  while i < at do i = i + lengthOf(byte(text, i), byte(text, i + 1)) end
  return i == at
end

return C
