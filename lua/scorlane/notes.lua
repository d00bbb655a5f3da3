-- Every note of a song in time order: scorlane.notes(song).
--
-- Notes are ordered by noteon, then by track, then by their place in the
-- track. Each track is already in noteon order, so merges sort them, four
-- lists at a time: a first pass merges groups of four tracks straight from the
-- song's note tables, and each further pass merges four of the lists the pass
-- before made, until one is left. A tie goes to the list that came first,
-- which holds the earlier tracks. No table per note, no Lua function call per
-- comparison. A track whose ticks wrapped around 2^32 is not in noteon order;
-- such a song is sorted by comparisons instead. Under PUC Lua with the native
-- module, its sortnotes does the same in C (scorlane/natives.lua).

local arguments = require("scorlane.arguments")
local newArray = require("scorlane.arrays").new
local natives = require("scorlane.natives")
local huge = math.huge
local NO_NOTES = {}

-- Merges the notes of up to four tracks, song[ka] to song[kd] (ascending track
-- numbers; nil for none), into notes[at] and tracks[at] from `at` on. Returns
-- the position after the last one written, and the last noteon written, or nil
-- when the noteons did not come out in order (a track out of order).
local function mergeTracks(song, ka, kb, kc, kd, at, notes, tracks)
  local ta, tb, tc, td = song[ka], kb and song[kb] or NO_NOTES, kc and song[kc] or NO_NOTES,
                         kd and song[kd] or NO_NOTES
  local ia, ib, ic, id = 1, 1, 1, 1
  local na, nb, nc, nd = ta[1], tb[1], tc[1], td[1]
  local ha, hb, hc, hd = na and na.noteon or huge, nb and nb.noteon or huge,
                         nc and nc.noteon or huge, nd and nd.noteon or huge
  local last, ordered = -huge, true
  local stop = at + #ta + #tb + #tc + #td
  for out = at, stop - 1 do
    local note, on, k
    if ha <= hb then
      if ha <= hc then
        if ha <= hd then
          note, on, k = na, ha, ka; ia = ia + 1; na = ta[ia]; ha = na and na.noteon or huge
        else
          note, on, k = nd, hd, kd; id = id + 1; nd = td[id]; hd = nd and nd.noteon or huge
        end
      elseif hc <= hd then
        note, on, k = nc, hc, kc; ic = ic + 1; nc = tc[ic]; hc = nc and nc.noteon or huge
      else
        note, on, k = nd, hd, kd; id = id + 1; nd = td[id]; hd = nd and nd.noteon or huge
      end
    elseif hb <= hc then
      if hb <= hd then
        note, on, k = nb, hb, kb; ib = ib + 1; nb = tb[ib]; hb = nb and nb.noteon or huge
      else
        note, on, k = nd, hd, kd; id = id + 1; nd = td[id]; hd = nd and nd.noteon or huge
      end
    elseif hc <= hd then
      note, on, k = nc, hc, kc; ic = ic + 1; nc = tc[ic]; hc = nc and nc.noteon or huge
    else
      note, on, k = nd, hd, kd; id = id + 1; nd = td[id]; hd = nd and nd.noteon or huge
    end
    if on < last then ordered = false end
    last = on
    notes[out], tracks[out] = note, k
  end
  return stop, ordered and last or nil
end

-- Merges groups of up to four neighbouring sorted lists of srcNotes (with
-- their tracks in srcTracks) into dstNotes and dstTracks, at the same
-- positions. List r spans starts[r] to starts[r + 1] - 1; `starts` is
-- rewritten for the merged lists. Returns their number. The same selection as
-- mergeTracks, written out again: a call per note would double the cost.
local function mergeLists(srcNotes, srcTracks, dstNotes, dstTracks, starts, lists)
  local merged, last = 0, lists + 1
  for r = 1, lists, 4 do
    -- Lists r to r + 3; those past the last one are empty.
    local ia, ea = starts[r], starts[r + 1]
    local ib, eb = ea, starts[r + 2 < last and r + 2 or last]
    local ic, ec = eb, starts[r + 3 < last and r + 3 or last]
    local id, ed = ec, starts[r + 4 < last and r + 4 or last]
    merged = merged + 1
    starts[merged] = ia
    local ha = ia < ea and srcNotes[ia].noteon or huge
    local hb = ib < eb and srcNotes[ib].noteon or huge
    local hc = ic < ec and srcNotes[ic].noteon or huge
    local hd = id < ed and srcNotes[id].noteon or huge
    for out = ia, ed - 1 do
      local from
      if ha <= hb then
        if ha <= hc then
          if ha <= hd then
            from = ia; ia = ia + 1; ha = ia < ea and srcNotes[ia].noteon or huge
          else
            from = id; id = id + 1; hd = id < ed and srcNotes[id].noteon or huge
          end
        elseif hc <= hd then
          from = ic; ic = ic + 1; hc = ic < ec and srcNotes[ic].noteon or huge
        else
          from = id; id = id + 1; hd = id < ed and srcNotes[id].noteon or huge
        end
      elseif hb <= hc then
        if hb <= hd then
          from = ib; ib = ib + 1; hb = ib < eb and srcNotes[ib].noteon or huge
        else
          from = id; id = id + 1; hd = id < ed and srcNotes[id].noteon or huge
        end
      elseif hc <= hd then
        from = ic; ic = ic + 1; hc = ic < ec and srcNotes[ic].noteon or huge
      else
        from = id; id = id + 1; hd = id < ed and srcNotes[id].noteon or huge
      end
      dstNotes[out], dstTracks[out] = srcNotes[from], srcTracks[from]
    end
  end
  starts[merged + 1] = starts[last]
  for r = merged + 2, lists + 1 do starts[r] = nil end
  return merged
end

-- The same order by comparisons, for songs that the merges cannot sort.
local function sortByComparison(song)
  local notes, tracks, count = {}, {}, 0
  for k = 1, #song do
    local track = song[k]
    for i = 1, #track do
      count = count + 1
      notes[count], tracks[count] = track[i], k
    end
  end
  local order = {}
  for j = 1, count do order[j] = j end
  table.sort(order, function(a, b)
    local x, y = notes[a].noteon, notes[b].noteon
    if x ~= y then return x < y end
    return a < b
  end)
  local sortedNotes, sortedTracks = {}, {}
  for i = 1, count do
    local j = order[i]
    sortedNotes[i], sortedTracks[i] = notes[j], tracks[j]
  end
  return sortedNotes, sortedTracks
end

--- All notes of all tracks in time order (by noteon; notes that start together
-- keep track order, then file order). Returns the song's own note tables, and
-- a parallel list of the track number (the key in the song) of each.
local function sortNotes(song)
  arguments.song(song, 1, "notes", "notes")
  local sortInC = natives.sortnotes
  if sortInC then
    local notes, tracks = sortInC(song)
    if notes then return notes, tracks end
  end
  local withNotes, count = {}, 0
  for k = 1, #song do
    local notesInTrack = #song[k]
    if notesInTrack > 0 then
      withNotes[#withNotes + 1] = k
      count = count + notesInTrack
    end
  end

  local notes, tracks, starts = newArray(count), newArray(count), {}
  local lists, at = 0, 1
  for g = 1, #withNotes, 4 do
    lists = lists + 1
    starts[lists] = at
    local lastOn
    at, lastOn = mergeTracks(song, withNotes[g], withNotes[g + 1], withNotes[g + 2],
                             withNotes[g + 3], at, notes, tracks)
    if not lastOn then return sortByComparison(song) end
  end
  if lists <= 1 then return notes, tracks end

  starts[lists + 1] = count + 1
  local otherNotes, otherTracks = newArray(count), newArray(count)
  while lists > 1 do
    lists = mergeLists(notes, tracks, otherNotes, otherTracks, starts, lists)
    notes, tracks, otherNotes, otherTracks = otherNotes, otherTracks, notes, tracks
  end
  return notes, tracks
end

return sortNotes
