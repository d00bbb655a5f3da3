-- The example game's judge (examples/love/judge.lua) on charts built with the
-- writer, played by script (autoplay.lua): a perfect run scores every note, a
-- run of nothing none, a HOPO is hit without strumming, and the window, the
-- streak, the multiplier and star power count as the game says.
--   lua5.1 judge_test.lua LUA_MODULE_DIR NATIVE_MODULE_DIR
local luaDir, nativeDir = assert(arg[1]), assert(arg[2])
local here = arg[0]:match("^(.*)[/\\]") or "."
package.path = luaDir .. "/?.lua;" .. here .. "/../../examples/love/?.lua;" .. package.path
package.cpath = nativeDir .. "/?.so;" .. nativeDir .. "/?.dll;" .. package.cpath

local F = dofile(here .. "/fixtures.lua")
local check, same = F.check, F.same
local C = dofile(here .. "/chart_fixtures.lua")
local Judge = require("judge")
local autoplay = require("autoplay")

local X = 96
-- Expert guitar: a strum, a HOPO, a chord, an open note's absence, a tap, and
-- a star-power phrase over the first two notes. 120 bpm: 480 ticks a half second.
local chart = C.chartOf({ { 0, X }, { 120, X + 1 }, { 960, X }, { 960, X + 2 }, { 1920, X + 4 },
                          { 2400, X + 3 }, { 0, 116, 200 }, { 2400, 104, 10 } })
local notes = chart.parts.guitar.expert
same("the chart played", { "strum", "hopo", "strum", "strum", "tap" },
     { notes[1].kind, notes[2].kind, notes[3].kind, notes[4].kind, notes[5].kind })

do
  local judge = autoplay.perfect(Judge.new(notes, "frets"))
  same("a perfect run hits every note", { 5, 0, 5 }, { judge.hits, judge.misses, judge.best })
  same("its score: 50 a note at a multiplier of 1", 250, judge.score)
  same("a star-power phrase hit whole fills a quarter of the bar", 0.25, judge.energy)
  judge = autoplay.nothing(Judge.new(notes, "frets"))
  same("a run of nothing hits none", { 0, 5, 0 }, { judge.hits, judge.misses, judge.score })
  judge = autoplay.perfect(Judge.new(notes, "frets"), true)
  same("HOPOs and taps fingered without strumming are hit", { 5, 0 }, { judge.hits, judge.misses })
end

do  -- The window, the HOPO's need of a streak, anchoring and chords.
  local cases = {  -- what, inputs { "strum" | lane, seconds, [held lanes] }, hits
    { "a strum 70 ms late hits", { { "strum", 0.07, { 1 } } }, 1 },
    { "a strum 80 ms late misses", { { "strum", 0.08, { 1 } } }, 0 },
    { "a HOPO fingered after a miss is not hit", { { 2, 0.125 } }, 0 },
    { "a single note with a lower fret held too (anchoring)", { { "strum", 0, { 1 } },
      { "strum", 0.125, { 1, 2 } } }, 2 },
    { "a single note with a higher fret held is not hit", { { "strum", 0, { 1, 2 } } }, 0 },
    { "a chord needs exactly its frets", { { "strum", 0, { 1 } }, { "strum", 0.125, { 2 } },
      { "strum", 1, { 1, 3, 4 } } }, 2 },
  }
  for _, case in ipairs(cases) do
    local judge = Judge.new(notes, "frets")
    for _, input in ipairs(case[2]) do
      if input[1] == "strum" then
        judge.held = {}
        for _, lane in ipairs(input[3]) do judge.held[lane] = true end
        judge:strum(input[2])
      else
        judge:press(input[1], input[2])
      end
    end
    same(case[1], case[3], judge.hits)
  end
end

do  -- Streak, multiplier and star power.
  local many = {}
  for i = 0, 24 do many[#many + 1] = { i * 480, X + (i % 2) * 2 } end
  many[#many + 1] = { 0, 116, 480 * 4 }
  many[#many + 1] = { 480 * 5, 116, 480 * 4 }
  local long = C.chartOf(many).parts.guitar.expert
  local judge = Judge.new(long, "frets")
  local activated
  for i, note in ipairs(long) do
    if i == 11 then activated = judge:activate(note.seconds - 0.01) end
    judge.held = { [note.lanes[1]] = true }
    judge:strum(note.seconds)
  end
  -- 10 notes at x1, 10 at x2, 5 at x3; star power, on from note 11 for 16 s, doubles the last 15.
  same("two phrases whole fill half the bar, which activates", true, activated)
  same("the multiplier rises every 10 in a row, star power doubles", 10 * 50 + 10 * 100 * 2 + 5 * 150 * 2,
       judge.score)
  judge = Judge.new(long, "frets")
  judge.held = { [1] = true }
  judge:strum(0)
  judge:strum(0.2)
  same("a strum that hits nothing breaks the streak", 0, judge.streak)
end

do  -- Drums: a pad hits the next note of its lane.
  local drums = C.chartOf({ { 0, X }, { 0, X + 1 }, { 240, X + 2 } }, nil, { name = "PART DRUMS" })
  local hits = drums.parts.drums.expert
  same("a perfect drum run", 3, autoplay.perfect(Judge.new(hits, "drums")).hits)
  local judge = Judge.new(hits, "drums")
  judge:press(2, 0)
  judge:press(1, 0)
  same("the wrong pad hits nothing, the right one its note", { 1, 1 }, { judge.hits, judge.streak })
end

F.finish()
