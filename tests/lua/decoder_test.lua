-- scorlane.decoder: texts of legacy encodings to UTF-8 through the platform's
-- converters (iconv, or the Windows code-page API), on hand-made texts of each
-- encoding; and a Shift-JIS karaoke song read through it.
--   lua5.1 decoder_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
package.path = luaDir .. "/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local hex, track, smf, check, same = F.hex, F.track, F.smf, F.check, F.same

local scorlane = require("scorlane")

-- Encoding, its bytes, and the text they stand for (this file is UTF-8).
local cases = {
  { "shift_jis", "82 b1 82 f1 82 c9 82 bf 82 cd 81 41 90 a2 8a 45 20 b6 d7 b5 b9", "こんにちは、世界 ｶﾗｵｹ" },
  { "euc-jp", "b2 ce bb ec a4 ce a5 c6 a5 b9 a5 c8", "歌詞のテスト" },
  { "gbk", "c4 e3 ba c3 a3 ac ca c0 bd e7", "你好，世界" },
  { "gb18030", "d6 d0 ce c4 b8 e8 b4 ca a2 e3", "中文歌词€" },
  { "big5", "a5 64 a9 d4 4f 4b ba 71 b5 fc", "卡拉OK歌詞" },
  { "euc-kr", "be c8 b3 e7 c7 cf bc bc bf e4", "안녕하세요" },
  { "windows-1250", "50 f8 ed 6c 69 9a 20 9e 6c 75 9d 6f 75 e8 6b fd 20 6b f9 f2", "Příliš žluťoučký kůň" },
  { "windows-1251", "cf f0 e8 e2 e5 f2 2c 20 ec e8 f0", "Привет, мир" },
  { "windows-1252", "43 61 66 e9 20 93 6e 61 ef 76 65 94 20 80", "Café “naïve” €" },
  { "windows-1253", "c3 e5 e9 dc 20 f3 ef f5 20 ea fc f3 ec e5", "Γειά σου κόσμε" },
  { "windows-1254", "de 61 72 6b fd 20 73 f6 7a 6c 65 72 69 20 f0", "Şarkı sözleri ğ" },
  { "windows-1255", "f9 ec e5 ed 20 f2 e5 ec ed", "שלום עולם" },
  { "windows-1256", "e3 d1 cd c8 c7 20 c8 c7 e1 da c7 e1 e3", "مرحبا بالعالم" },
  { "windows-1257", "44 7a 69 e6 6b 75 6a e6 20 e0 e8 e6 eb", "Dziękuję ąčęė" },
  { "windows-1258", "58 69 6e 20 63 68 e0 6f", "Xin chào" },
  { "windows-874", "ca c7 d1 ca b4 d5", "สวัสดี" },
  { "cp866", "8f e0 a8 a2 a5 e2 20 ac a8 e0", "Привет мир" },
  { "koi8-r", "f0 d2 c9 d7 c5 d4 2c 20 cd c9 d2", "Привет, мир" },
  { "koi8-u", "f0 d2 c9 d7 a6 d4 2c 20 d3 d7 a6 d4", "Привіт, світ" },
  { "iso-8859-1", "47 72 fc df 65 20 e0 20 74 6f 75 73", "Grüße à tous" },
  { "iso-8859-2", "5a 61 bf f3 b3 e6 20 67 ea b6 6c b1", "Zażółć gęślą" },
  { "iso-8859-5", "bf e0 d8 d2 d5 e2", "Привет" },
  { "iso-8859-7", "ca e1 eb e7 ec dd f1 e1", "Καλημέρα" },
  { "iso-8859-15", "bc 75 76 72 65 20 a4", "Œuvre €" },
}
for _, case in ipairs(cases) do
  local decode, problem = scorlane.decoder(case[1])
  if decode then
    same(case[1], case[3], decode(hex(case[2])))
  elseif package.config:sub(1, 1) == "\\" and case[1] == "gb18030" then
    -- Windows has code page 54936; Wine, which runs this suite, has not.
    check("gb18030 is unavailable, and says so", problem:find("cannot convert 'gb18030'", 1, true), problem)
  else
    check(case[1] .. " is available", false, problem)
  end
end

do  -- Names as people write them: case, "-", "_" and spaces do not count.
  local bytes = hex("82 b1 82 f1")
  for _, name in ipairs({ "Shift_JIS", "SHIFT-JIS", "sjis", "CP932", "windows-31j", "shift jis" }) do
    local decode = scorlane.decoder(name)
    same("name " .. name, "こん", decode and decode(bytes))
  end
  local decode, message = scorlane.decoder("klingon")
  same("an unknown name", { nil, "scorlane.decoder: unknown encoding 'klingon'" }, { decode, message })
  same("a name longer than any", nil, (scorlane.decoder(("x"):rep(100))))
  local ok, err = pcall(scorlane.decoder, 932)
  check("a number is no name", not ok and tostring(err):find("bad argument #1 to 'decoder'", 1, true), err)
end

do  -- Bytes that are not text of the encoding give nil; scorlane.utf8 then reads Windows-1252.
  local decode = scorlane.decoder("shift_jis")
  same("a lead byte cut off", nil, decode(hex("82 b1 82")))
  same("the empty text", "", decode(""))
  same("ASCII passes", "Hello", decode("Hello"))
  same("utf8 with the decoder", "こん", scorlane.utf8(hex("82 b1 82 f1"), decode))
  same("utf8 when the decoder gives nil", "Caf" .. hex("c3 a9"), scorlane.utf8("Caf" .. hex("e9"), decode))
  local ok, err = pcall(decode, {})
  check("a table is no text", not ok and tostring(err):find("bad argument #1 to 'decode'", 1, true), err)
  -- A long text: the output of three bytes per byte of half-width kana.
  local long = ("\182"):rep(100000)
  same("100000 half-width kana", ("ｶ"):rep(100000), decode(long))
end

do  -- A Shift-JIS karaoke song: its lyric lines through the decoder.
  local lyric = function(delta, bytes) return hex(delta .. " ff 05") .. string.char(#bytes) .. bytes end
  local bytes = smf(0, 480, { track(table.concat({
    lyric("00", hex("82 b1 82 f1")), lyric("83 60", hex("82 c9 82 bf 82 cd") .. "\r"),
    lyric("83 60", hex("90 a2 8a 45")), hex("00 ff 2f 00") })) })
  local lines = scorlane.lyrics(assert(scorlane.loadbytes(bytes)), scorlane.decoder("shift_jis"))
  same("Shift-JIS lines", { "こんにちは", "世界" }, { lines[1] and lines[1].text, lines[2] and lines[2].text })
end

do  -- A Windows-1252 text read as Shift-JIS: \x94 before "/" is no character's
    -- first byte, so the "/" is a line mark; \x93q stays one character.
  local lyric = function(delta, bytes) return hex(delta .. " ff 05") .. string.char(#bytes) .. bytes end
  local bytes = smf(0, 480, { track(lyric("00", "a" .. hex("93 71 94 2f")) .. lyric("83 60", "b")
                                    .. hex("00 ff 2f 00")) })
  local lines = scorlane.lyrics(assert(scorlane.loadbytes(bytes)), scorlane.decoder("shift_jis"))
  same("a lead byte before a mark leaves the mark", { 2, "b" }, { #lines, lines[2] and lines[2].text })
end

do  -- A character whose second byte is 0x5C, the byte of "\\", is no mark: at the
    -- start, middle and end of syllables, and a real mark right after one.
    -- ソ 表 能 十 in Shift-JIS, 乗 in GBK, 功 許 in Big5: each ends in 5C.
  local encodings = {
    { "shift_jis", { ["ソ"] = "83 5c", ["表"] = "95 5c", ["能"] = "94 5c", ["十"] = "8f 5c", ["あ"] = "82 a0" } },
    { "gbk", { ["ソ"] = "81 5c", ["表"] = "81 5c", ["能"] = "81 5c", ["十"] = "81 5c", ["あ"] = "a4 a2" },
      { ["ソ"] = "乗", ["表"] = "乗", ["能"] = "乗", ["十"] = "乗" } },
    { "big5", { ["ソ"] = "a5 5c", ["表"] = "b3 5c", ["能"] = "a5 5c", ["十"] = "b3 5c", ["あ"] = "a5 64" },
      { ["ソ"] = "功", ["表"] = "許", ["能"] = "功", ["十"] = "許", ["あ"] = "卡" } },
  }
  for _, encoding in ipairs(encodings) do
    local name, bytesOf, shown = encoding[1], encoding[2], encoding[3] or {}
    local function encode(text)  -- this file's UTF-8 characters as the encoding's bytes
      return (text:gsub("[\128-\255][\128-\191]*", function(c) return hex(bytesOf[c]) end))
    end
    local function show(text) return (text:gsub("[\128-\255][\128-\191]*", function(c) return shown[c] or c end)) end
    -- Syllables (delta ticks from the one before, UTF-8 text with marks) and the
    -- lines they make: "表" ends a syllable alone, "十\\" ends a paragraph.
    local syllables = { { 0, "ソ表" }, { 240, "能" }, { 240, "あ表\r" }, { 240, "/表あ" }, { 240, "十\\" },
                        { 240, "ソ" }, { 240, "十/" }, { 240, "ソ" } }
    local events = {}
    for i, syllable in ipairs(syllables) do
      local bytes = encode(syllable[2])
      local delta = syllable[1] == 0 and hex("00") or hex("81 70")  -- 240 as a variable-length number
      events[i] = delta .. hex("ff 05") .. string.char(#bytes) .. bytes
    end
    events[#events + 1] = hex("00 ff 2f 00")
    local song = assert(scorlane.loadbytes(smf(0, 480, { track(table.concat(events)) })))
    local decode = scorlane.decoder(name)
    local lines = scorlane.lyrics(song, decode)
    local got = {}
    for i, line in ipairs(lines) do got[i] = { line.text, line.paragraph } end
    same(name .. ": trail bytes are no marks", {
      { show("ソ表能あ表"), false }, { show("表あ十"), false }, { show("ソ十"), true }, { show("ソ"), false },
    }, got)
    -- 240 ticks at 120 bpm is a quarter second: the second line from 1.0 s.
    same(name .. ": lines:at", { show("ソ表能あ表"), show("表あ十"), show("ソ十") },
         { lines:at(0.1).text, lines:at(1.1).text, lines:at(1.3).text })
    local plain = scorlane.lyrics(song)
    check(name .. ": without the decoder the 5C bytes read as marks", #plain > #lines, #plain)
  end
end

F.finish()
