-- Texts for display: scorlane.utf8 on a table of byte strings, and
-- scorlane.lyrics on small songs of both line conventions, with lines and
-- seconds worked out by hand.
--   lua5.1 text_test.lua LUA_MODULE_DIR
local luaDir = assert(arg[1], "usage: text_test.lua LUA_MODULE_DIR")
package.path = luaDir .. "/?.lua;" .. package.path

local F = dofile((arg[0]:match("^(.*)[/\\]") or ".") .. "/fixtures.lua")
local check, same, hex = F.check, F.same, F.hex

local utf8 = require("scorlane.utf8")
local lyrics = require("scorlane.lyrics")

-- UTF-8 ----------------------------------------------------------------------

local unchanged = {
  { "empty", "" }, { "ASCII", "Twinkle, twinkle" },
  { "2 bytes, lowest", hex("c2 80") }, { "2 bytes, highest", hex("df bf") },
  { "3 bytes, lowest", hex("e0 a0 80") }, { "euro sign", hex("e2 82 ac") },
  { "3 bytes, highest", hex("ef bf bf") }, { "just below the surrogates", hex("ed 9f bf") },
  { "4 bytes, lowest", hex("f0 90 80 80") }, { "G clef", hex("f0 9d 84 9e") },
  { "U+10FFFF", hex("f4 8f bf bf") }, { "Japanese", hex("e3 81 82 e3 81 84") },
}
for _, case in ipairs(unchanged) do
  same("valid UTF-8 unchanged: " .. case[1], case[2], utf8(case[2]))
end

-- Invalid UTF-8 is read as Windows-1252: each byte one character.
local converted = {
  { "overlong 2 bytes", hex("c0 80"), hex("c3 80  e2 82 ac") },
  { "overlong 2 bytes, C1", hex("c1 bf"), hex("c3 81  c2 bf") },
  { "overlong 3 bytes", hex("e0 9f bf"), hex("c3 a0  c5 b8  c2 bf") },
  { "overlong 4 bytes", hex("f0 8f bf bf"), hex("c3 b0  ef bf bd  c2 bf  c2 bf") },
  { "surrogate", hex("ed a0 80"), hex("c3 ad  c2 a0  e2 82 ac") },
  { "above U+10FFFF", hex("f4 90 80 80"), hex("c3 b4  ef bf bd  e2 82 ac  e2 82 ac") },
  { "F5 lead byte", hex("f5 80 80 80"), hex("c3 b5  e2 82 ac  e2 82 ac  e2 82 ac") },
  { "cut short after 1 of 2", "a" .. hex("c3"), "a" .. hex("c3 83") },
  { "cut short after 2 of 3", hex("e2 82"), hex("c3 a2  e2 80 9a") },
  { "cut short after 3 of 4", hex("f0 9d 84"), hex("c3 b0  ef bf bd  e2 80 9e") },
  { "lone continuation byte", "x" .. hex("bf") .. "y", "x" .. hex("c2 bf") .. "y" },
  { "third byte ASCII", hex("e2 82 28"), hex("c3 a2 e2 80 9a 28") },
  { "third byte past BF", hex("e2 82 c0"), hex("c3 a2 e2 80 9a c3 80") },
  { "third of 4 ASCII", hex("f0 9d 28 9e"), hex("c3 b0 ef bf bd 28 c5 be") },
  { "third of 4 past BF", hex("f0 9d c0 9e"), hex("c3 b0 ef bf bd c3 80 c5 be") },
  { "fourth of 4 ASCII", hex("f0 9d 84 28"), hex("c3 b0 ef bf bd e2 80 9e 28") },
  { "fourth of 4 past BF", hex("f0 9d 84 c0"), hex("c3 b0 ef bf bd e2 80 9e c3 80") },
  { "Latin-1 word", "Caf" .. hex("e9"), "Caf" .. hex("c3 a9") },
  { "Latin-1 letters", hex("fc a0 ff"), hex("c3 bc  c2 a0  c3 bf") },
  { "valid then invalid", hex("c3 a9 e9"), hex("c3 83  c2 a9  c3 a9") },
}
for _, case in ipairs(converted) do
  same("read as Windows-1252: " .. case[1], case[3], utf8(case[2]))
end

-- 0x80-0x9F: Windows-1252's punctuation; its five unassigned bytes become U+FFFD.
local highControls = {
  "e2 82 ac", "ef bf bd", "e2 80 9a", "c6 92", "e2 80 9e", "e2 80 a6", "e2 80 a0", "e2 80 a1",
  "cb 86", "e2 80 b0", "c5 a0", "e2 80 b9", "c5 92", "ef bf bd", "c5 bd", "ef bf bd",
  "ef bf bd", "e2 80 98", "e2 80 99", "e2 80 9c", "e2 80 9d", "e2 80 a2", "e2 80 93", "e2 80 94",
  "cb 9c", "e2 84 a2", "c5 a1", "e2 80 ba", "c5 93", "ef bf bd", "c5 be", "c5 b8",
}
for i, expected in ipairs(highControls) do
  local b = 0x7F + i
  same(string.format("byte %02X", b), hex(expected), utf8(string.char(b)))
end

do
  local calls = 0
  local function decoder(text)
    calls = calls + 1
    return "decoded:" .. #text
  end
  same("a decoder turns invalid bytes", "decoded:2", utf8(hex("82 a0"), decoder))
  same("valid text does not reach the decoder", "ok", utf8("ok", decoder))
  check("the decoder ran once", calls == 1, calls)
  same("a decoder that raises is passed over", hex("e2 80 9a c2 a0"),
       utf8(hex("82 a0"), function() error("no such code page") end))
  same("a decoder giving invalid UTF-8 is passed over", hex("e2 80 9a c2 a0"),
       utf8(hex("82 a0"), function(t) return t end))
end

do  -- Any bytes at all: valid UTF-8 out, nothing raised.
  math.randomseed(5)
  local bad = 0
  for _ = 1, 3000 do
    local bytes = {}
    for j = 1, math.random(0, 12) do bytes[j] = string.char(math.random(0, 255)) end
    local ok, result = pcall(utf8, table.concat(bytes))
    if not ok or utf8(result, function() return "not used" end) ~= result then bad = bad + 1 end
  end
  check("random bytes give valid UTF-8", bad == 0, bad)
end

-- Lyrics -----------------------------------------------------------------------

-- A song table: 480 ticks per quarter, 120 bpm (960 ticks a second) unless a
-- tempo map is given; lyric and text entries as {text, tick, track from 0}.
local function song(options)
  local s = { resolution = 480, bpm = options.bpm or {}, beat = {}, lyric = {}, marker = {}, text = {} }
  for k = 1, options.tracks or 2 do s[k] = { pitch = {}, trackname = "", trackend = options.trackend or 0 } end
  for _, list in ipairs({ "lyric", "text", "marker" }) do
    for i, e in ipairs(options[list] or {}) do
      s[list][i] = { text = e[1], time = e[2], track = e[3] or 1, index = i }
    end
  end
  return s
end

-- Lines as {text, start, stop, track, paragraph} for comparison.
local function summary(lines)
  local out = {}
  for i, line in ipairs(lines) do
    out[i] = { line.text, line.start, line.stop, line.track, line.paragraph }
  end
  return out
end

do  -- Lyric events, lines ended by CR or LF after the syllable.
  local lines = lyrics(song({ trackend = 1920, lyric = {
    { "Hel", 0 }, { "lo ", 240 }, { "world\r", 480 }, { "Good", 960 }, { "bye\n", 1200 },
  } }))
  same("CR and LF end lines", {
    { "Hello world", 0, 1.0, 2, false },
    { "Goodbye", 1.0, 2.0, 2, false },     -- the last line lasts to the end of the song
  }, summary(lines))
  local first = lines[1].syllables
  same("syllables keep raw bytes, ticks and seconds",
       { { "Hel", "Hel", 0, 0 }, { "lo ", "lo ", 240, 0.25 }, { "world\r", "world", 480, 0.5 } },
       { { first[1].raw, first[1].text, first[1].tick, first[1].seconds },
         { first[2].raw, first[2].text, first[2].tick, first[2].seconds },
         { first[3].raw, first[3].text, first[3].tick, first[3].seconds } })
  same("the line at a time", { "Hello world", 1 }, { lines:at(0.6).text, select(2, lines:at(0.6)) })
  same("the next line from its start", "Goodbye", lines:at(1.0).text)
  check("no line before the first", lines:at(-0.1) == nil, "a line")
  check("no line after the song", lines:at(2.0) == nil, "a line")
  same("the line after a time", { "Goodbye", 2 }, { lines:after(0.2).text, select(2, lines:after(0.2)) })
  same("the first line before the song", "Hello world", lines:after(-1).text)
  check("a line starting exactly then is not after it", lines:after(1.0) == nil, "a line")
end

do  -- CR or LF at the start of a syllable starts a line; a lone CR only ends one.
  local lines = lyrics(song({ lyric = {
    { "\rHel", 0 }, { "lo", 240 }, { "\nNext ", 960 }, { "one", 1200 }, { "\r", 1440 }, { "Last", 1920 },
  } }))
  same("line breaks at the start of syllables", { "Hello", "Next one", "Last" },
       { lines[1].text, lines[2].text, lines[3].text })
  same("a line lasts until the next", { 1.0, 2.0, 2.0 }, { lines[1].stop, lines[2].stop, lines[3].stop })
end

do  -- A .kar file: text events with "@" headers, "\" paragraphs and "/" lines, from
    -- the words track; a tempo change to 60 bpm at 960 (1 s).
  local lines = lyrics(song({ tracks = 3, trackend = 1920,
    bpm = { { bpm = 120, time = 0 }, { bpm = 60, time = 960 } },
    text = {
      { "@KMIDI KARAOKE FILE", 0, 0 }, { "Sequenced by someone", 0, 0 },
      { "@V0100", 0, 2 }, { "@TTwinkle", 0, 2 }, { "\\Twin", 0, 2 }, { "kle ", 240, 2 },
      { "twin", 480, 2 }, { "kle", 720, 2 }, { "/Lit", 960, 2 }, { "tle ", 1200, 2 },
      { "star", 1440, 2 }, { "\\How I", 1920, 2 },
    },
    marker = { { "Verse", 0, 0 } },
  }))
  same(".kar lines from the words track", {
    { "Twinkle twinkle", 0, 1.0, 3, true },
    { "Little star", 1.0, 3.0, 3, false },
    { "How I", 3.0, 3.0, 3, true },
  }, summary(lines))
  same("seconds after the tempo change", { 1.0, 1.5, 2.0 }, {
    lines[2].syllables[1].seconds, lines[2].syllables[2].seconds, lines[2].syllables[3].seconds })
end

do  -- The .kar marks also inside lyric events; markers are never shown.
  local lines = lyrics(song({ lyric = { { "\\Oh ", 0 }, { "yeah", 240 }, { "/Oh", 480 } },
                              marker = { { "Chorus", 0, 1 } } }))
  same("marks in lyric events", { { "Oh yeah", 0, 0.5, 2, true }, { "Oh", 0.5, 0.5, 2, false } },
       summary(lines))
end

do  -- Plain text events are not lyrics; lyric events win over .kar texts.
  same("texts without .kar marks give no lines", {},
       summary(lyrics(song({ text = { { "Track comment", 0 }, { "More", 10 } } }))))
  local lines = lyrics(song({ lyric = { { "Sung", 0 } }, text = { { "/Not sung", 0 } } }))
  same("lyric events first", { "Sung" }, { lines[1].text })
  same("a song without lyrics", {}, summary(lyrics(song({}))))
end

do  -- Two tracks with lyrics: lines of both in time order, each with its track.
  local lines = lyrics(song({ tracks = 3, lyric = {
    { "One\r", 0, 1 }, { "Three\r", 960, 1 }, { "Two\r", 480, 2 },
  } }))
  same("lines of several tracks in time order",
       { { "One", 2 }, { "Two", 3 }, { "Three", 2 } },
       { { lines[1].text, lines[1].track }, { lines[2].text, lines[2].track },
         { lines[3].text, lines[3].track } })
end

do  -- Lines of several tracks that start together keep track order, whatever the
    -- order of the events; the song ends with its latest track, the first here.
  local s = song({ tracks = 3, lyric = { { "Low\r", 0, 2 }, { "High\r", 0, 1 }, { "Later\r", 480, 2 } } })
  s[1].trackend, s[2].trackend, s[3].trackend = 1920, 960, 0
  same("ties in track order, the last line to the latest end", {
    { "High", 0, 2.0, 2, false }, { "Low", 0, 0.5, 3, false }, { "Later", 0.5, 2.0, 3, false },
  }, summary(lyrics(s)))
end

do  -- Lines starting together in many tracks, given in no order: track order. The
    -- song ends with its latest track end, the last track's here.
  local order = { 30, 3, 17, 9, 1, 25, 12, 5 }
  local lyric = {}
  for i, track in ipairs(order) do lyric[i] = { "T" .. track .. "\r", 0, track } end
  local s = song({ tracks = 31, lyric = lyric })
  s[31].trackend = 4800
  local lines = lyrics(s)
  local got = {}
  for i, line in ipairs(lines) do got[i] = line.text end
  same("eight tracks' lines at one tick, in track order",
       { "T1", "T3", "T5", "T9", "T12", "T17", "T25", "T30" }, got)
  same("each lasts to the last track's end", { 5.0, 5.0 }, { lines[1].stop, lines[8].stop })
end

do  -- Where characters start, per encoding: the byte at `at` starts one or not.
  local characters = require("scorlane.characters")
  local cases = {  -- encoding, bytes, position, starts
    { "Shift_JIS", "83 5c 5c", 2, false }, { "Shift_JIS", "83 5c 5c", 3, true },
    { "shift jis", "b6 5c", 2, true },     -- a half-width kana is one byte
    { "GBK", "81 5c", 2, false }, { "Big5", "41 b3 5c", 3, false }, { "cp949", "81 41 5c", 3, true },
    { "GB18030", "81 30 81 30 5c", 5, true }, { "GB18030", "81 30 81 30 5c", 3, false },
    { "GB18030", "81 5c", 2, false },
    -- Windows-1252 read as Shift-JIS: q is one character,  stands alone.
    { "Shift_JIS", "93 71 94 2f", 4, true }, { "Shift_JIS", "93 71 94 2f", 2, false },
    { "EUC-JP", "8f a1 a1 5c", 4, true }, { "EUC-JP", "8e b6 5c", 3, true }, { "EUC-JP", "a4 a2 5c", 2, false },
  }
  for _, case in ipairs(cases) do
    local decode = function(text) return text end
    characters.remember(decode, case[1])
    same(string.format("%s: byte %d of %s starts a character", case[1], case[3], case[2]), case[4],
         characters.startsCharacter(hex(case[2]), case[3], characters.lengthsOf(decode)))
  end
  -- Each encoding's lead bytes at their edges: the length of the character a
  -- byte starts (the second byte given where it decides).
  local lengths = {  -- encoding, {byte, next byte, length}...
    { "shift_jis", { 0x80, 0x40, 1 }, { 0x81, 0x40, 2 }, { 0x9F, 0x40, 2 }, { 0xA0, 0x40, 1 }, { 0xDF, 0x40, 1 },
      { 0xE0, 0x40, 2 }, { 0xFC, 0x40, 2 }, { 0xFD, 0x40, 1 }, { 0x5C, 0x40, 1 },
      -- a lead byte before a byte no character ends with stands alone
      { 0x94, 0x3F, 1 }, { 0x94, 0x2F, 1 }, { 0x94, 0x00, 1 }, { 0x94, 0x7F, 1 }, { 0x94, 0xFD, 1 },
      { 0x94, 0x7E, 2 }, { 0x94, 0x80, 2 }, { 0x94, 0xFC, 2 }, { 0x94, nil, 2 } },
    { "gbk", { 0x80, 0x40, 1 }, { 0x81, 0x40, 2 }, { 0xFE, 0x40, 2 }, { 0xFF, 0x40, 1 },
      { 0x81, 0x2F, 1 }, { 0x81, 0x7F, 1 }, { 0x81, 0xFF, 1 }, { 0x81, 0xFE, 2 } },
    { "gb18030", { 0x80, 0x30, 1 }, { 0x81, 0x30, 4 }, { 0xFE, 0x39, 4 }, { 0x81, 0x2F, 2 }, { 0x81, 0x3A, 2 },
      { 0x81, nil, 2 }, { 0xFF, 0x30, 1 } },
    { "euc-jp", { 0x8E, 0xB6, 2 }, { 0x8F, 0xA1, 3 }, { 0xA0, 0x40, 1 }, { 0xA1, 0xA1, 2 }, { 0xFE, 0xA1, 2 },
      { 0xFF, 0x40, 1 }, { 0x8D, 0x40, 1 } },
  }
  for _, encoding in ipairs(lengths) do
    local decode = function(text) return text end
    characters.remember(decode, encoding[1])
    local lengthOf = characters.lengthsOf(decode)
    for i = 2, #encoding do
      local case = encoding[i]
      same(string.format("%s: a character starting with %02X %s is %d bytes", encoding[1], case[1],
                         case[2] and string.format("%02X", case[2]) or "(the end)", case[3]),
           case[3], lengthOf(case[1], case[2]))
    end
  end
  local decode = function(text) return text end
  characters.remember(decode, "windows-1252")
  same("a single-byte encoding needs no lengths", nil, characters.lengthsOf(decode))
  same("nor a function of the caller's own", nil, characters.lengthsOf(function() end))
end

do  -- Bytes that are not UTF-8 are shown through the decoder, or as Windows-1252.
  local s = song({ lyric = { { "Caf" .. hex("e9") .. "\r", 0 } } })
  same("Windows-1252 lyric", "Caf" .. hex("c3 a9"), lyrics(s)[1].text)
  same("raw bytes kept", "Caf" .. hex("e9") .. "\r", lyrics(s)[1].syllables[1].raw)
  same("decoded lyric", "decoded", lyrics(s, function() return "decoded" end)[1].text)
end

do  -- Which texts make a .kar words track: "@" headers, or marks on enough texts.
  local function texts(list, track)
    local out = {}
    for i, text in ipairs(list) do out[i] = { text, (i - 1) * 240, track or 1 } end
    return out
  end
  local function join(list, ...)
    local out = {}
    for _, part in ipairs({ list, ... }) do for _, e in ipairs(part) do out[#out + 1] = e end end
    return out
  end
  local chords = { "C", "/Bb", "F", "mf", "Dm7", "G", "cresc.", "C", "Am", "F", "G7", "C",
                   "F", "Bb", "C", "Gsus4", "G", "C", "Em", "Am", "F", "G", "C", "p", "C" }
  local marked = { "\\Ma", "ry ", "had ", "a ", "/lit", "tle ", "lamb" }
  local cases = {
    { "one / among a track of chords is no karaoke", texts(chords), {} },
    { "marks on 2 texts in 7, no headers", texts(marked), { "Mary had a ", "little lamb" } },
    { "a single mark is not enough", texts({ "/Intro", "verse one", "verse two" }), {} },
    { "a header makes the track with most texts the words track, tags left out",
      join({ { "@KMIDI KARAOKE FILE", 0, 0 } }, texts({ "DURATION: 46", "Hel", "lo" }, 2),
           texts({ "Comment" }, 1)), { "Hello" } },
    { "the words track has the most marks, whatever its size",
      join({ { "@KMIDI KARAOKE FILE", 0, 0 } }, texts(marked, 1),
           texts({ "a", "b", "c", "d", "e", "f", "g", "h", "i", "/j" }, 2)),
      { "Mary had a ", "little lamb" } },
    { "marks tie: the track with more texts",
      join(texts({ "/a", "/b" }, 1), texts({ "/c", "/d", "e" }, 2)), { "c", "de" } },
    { "marks and texts tie: the earlier track",
      join(texts({ "/x", "/y" }, 2), texts({ "/a", "/b" }, 1)), { "a", "b" } },
  }
  for _, case in ipairs(cases) do
    local texts = {}
    for i, line in ipairs(lyrics(song({ tracks = 3, text = case[2] }))) do texts[i] = line.text end
    same(case[1], case[3], texts)
  end
end

do  -- Chord symbols and beat slashes written as lyric events are no lyrics.
  local function lyricList(list, track)
    local out = {}
    for i, text in ipairs(list) do out[i] = { text, (i - 1) * 240, track or 1 } end
    return out
  end
  local chordTrack = lyricList({ "C#", "/", "/ ", " ", "F#m7", "/", "Bbmaj7", "C/E", "G7(b9)", "Dsus4" })
  local function linesOf(options)
    local out = {}
    for i, line in ipairs(lyrics(song(options))) do out[i] = line.text end
    return out
  end
  same("a track of chords and slashes", {}, linesOf({ lyric = chordTrack }))
  same("words beside a chord track",
       { "A man walks" }, linesOf({ tracks = 3, lyric = { chordTrack[1], chordTrack[2], chordTrack[5],
         { "A ", 0, 2 }, { "man ", 240, 2 }, { "walks\r", 480, 2 } } }))
  same("chord names as lyric events, the .kar words in texts",
       { "Twin", "kle" }, linesOf({ lyric = chordTrack, text = lyricList({ "@TStar", "/Twin", "/kle" }, 2) }))
  same("half chords is not mostly chords; two in three is",
       { { "A man" }, {} }, { linesOf({ lyric = lyricList({ "A ", "man" }) }),
                               linesOf({ lyric = lyricList({ "C ", "/", "la" }) }) })
  same("words that look like chords among others still sing",
       { "Am I Bad? Be Good" }, linesOf({ lyric = lyricList({ "Am ", "I ", "Bad? ", "Be ", "Good" }) }))
end

do  -- Chord spellings, each alone in a track of lyric events, are no lyrics; words
    -- that start like chords are.
  local chords = { "C", "C#", "Bb", "Am", "F#m7", "Bbmaj7", "Cmin", "Edim", "Gaug", "Dsus4", "Cadd9",
                   "G7(b9)", "C/E", "F#m7/C#", "CM7", "C+", "D-", " /Bb ", "/", "/ ", "//" }
  local words = { "Go", "Be ", "Bad", "Cab", "Ad", "Em-i", "Amor", "Do", "A man", "C/Eb7", "Dm7x" }
  local function shown(text)
    local lines = lyrics(song({ lyric = { { text, 0 } } }))
    return #lines > 0
  end
  local wrong = {}
  for _, text in ipairs(chords) do if shown(text) then wrong[#wrong + 1] = text end end
  same("chords and slashes are no lyrics", {}, wrong)
  wrong = {}
  for _, text in ipairs(words) do if not shown(text) then wrong[#wrong + 1] = text end end
  same("words that start like chords are", {}, wrong)
end

do  -- A track of texts without "@" headers is a words track when 1 text in 20 at
    -- least carries a mark.
  local function track(count, marks)
    local list = {}
    for i = 1, count do list[i] = { (i <= marks and "/" or "") .. "w" .. i, i * 10, 1 } end
    return #lyrics(song({ tracks = 2, text = list })) > 0
  end
  same("2 marks in 40 texts, in 41, 3 in 60, 3 in 61",
       { true, false, true, false }, { track(40, 2), track(41, 2), track(60, 3), track(61, 3) })
end

do  -- Marks in combination, and at the end of a syllable.
  local cases = {
    { "a paragraph mark then a line mark", { "One\r", "\\/Two" }, { { "One", false }, { "Two", true } } },
    { "a paragraph mark then a CR", { "One", "\\\rTwo" }, { { "One", false }, { "Two", true } } },
    { "a mark alone before a line", { "One ", "/", "Two" }, { { "One ", false }, { "Two", false } } },
    { "a paragraph mark alone", { "One", "\\", "/Two" }, { { "One", false }, { "Two", true } } },
    { "a slash ending a syllable ends its line", { "are./", "Next" }, { { "are.", false }, { "Next", false } } },
    { "a backslash ending one ends the paragraph", { "end\\ ", "New" }, { { "end", false }, { "New", true } } },
    { "a slash inside a syllable stays", { "and/or" }, { { "and/or", false } } },
  }
  for _, case in ipairs(cases) do
    local list = {}
    for i, text in ipairs(case[2]) do list[i] = { text, (i - 1) * 240 } end
    local got = {}
    for i, line in ipairs(lyrics(song({ lyric = list }))) do got[i] = { line.text, line.paragraph } end
    same(case[1], case[3], got)
  end
end

do  -- A song of resolution 0 has no seconds: lines in tick order, none shown at a time.
  local empty = song({})
  empty.resolution = 0
  same("no lyrics, no raise", {}, summary(lyrics(empty)))
  local s = song({ tracks = 3, lyric = { { "Late\r", 900, 1 }, { "Early\r", 100, 2 } } })
  s.resolution = 0
  local lines = lyrics(s)
  same("lines without seconds, by tick", { { "Early", 100, 3 }, { "Late", 900, 2 } },
       { { lines[1].text, lines[1].tick, lines[1].track }, { lines[2].text, lines[2].tick, lines[2].track } })
  same("no seconds", { nil, nil, nil }, { lines[1].start, lines[1].stop, lines[1].syllables[1].seconds })
  check("no line at any time", lines:at(0) == nil and lines:at(1e9) == nil and lines:after(-1) == nil, "a line")
end

do  -- A prepared timing is used as given: here one of 60 bpm for a song of 120.
  local s = song({ trackend = 960, lyric = { { "One\r", 0 }, { "Two\r", 480 } } })
  local slow = require("scorlane.timing")(song({ bpm = { { bpm = 60, time = 0 } } }))
  same("seconds from the given timing", { { "One", 0, 1.0, 2, false }, { "Two", 1.0, 2.0, 2, false } },
       summary(lyrics(s, nil, slow)))
end

F.finish()
