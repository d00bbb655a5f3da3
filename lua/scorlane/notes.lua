-- Every note of a song in time order: scorlane.notes(song).
--
-- Notes are ordered by noteon, then by track, then by their place in the
-- track. Each note gets one number that sorts the same way: its noteon times
-- (n + 1) plus its place in all tracks laid end to end, which is exact while
-- it stays below 2^53. The tracks are already sorted runs of such numbers (a
-- track whose ticks wrapped around 2^32 is two runs), so a merge of the runs,
-- four at a time, sorts them: no table per note, and no Lua function call per
-- comparison.

local huge = math.huge
local EXACT = 2 ^ 53

-- Merges groups of up to four neighbouring runs of `src` into `dst`. Run r
-- spans src[starts[r]] to src[starts[r + 1] - 1]; `starts` is rewritten for
-- the merged runs. Returns their number.
local function mergeFours(src, dst, starts, runs)
  local out, merged, last = 0, 0, runs + 1
  for r = 1, runs, 4 do
    -- Runs r to r + 3; those past the last run are empty.
    local ia, ea = starts[r], starts[r + 1]
    local ib, eb = ea, starts[r + 2 < last and r + 2 or last]
    local ic, ec = eb, starts[r + 3 < last and r + 3 or last]
    local id, ed = ec, starts[r + 4 < last and r + 4 or last]
    merged = merged + 1
    starts[merged] = ia
    local first = ia
    local ka = ia < ea and src[ia] or huge
    local kb = ib < eb and src[ib] or huge
    local kc = ic < ec and src[ic] or huge
    local kd = id < ed and src[id] or huge
    -- Keys are unique, so strict comparisons choose one run at every step.
    for _ = first, ed - 1 do
      out = out + 1
      if ka < kb then
        if ka < kc then
          if ka < kd then
            dst[out] = ka; ia = ia + 1; ka = ia < ea and src[ia] or huge
          else
            dst[out] = kd; id = id + 1; kd = id < ed and src[id] or huge
          end
        elseif kc < kd then
          dst[out] = kc; ic = ic + 1; kc = ic < ec and src[ic] or huge
        else
          dst[out] = kd; id = id + 1; kd = id < ed and src[id] or huge
        end
      elseif kb < kc then
        if kb < kd then
          dst[out] = kb; ib = ib + 1; kb = ib < eb and src[ib] or huge
        else
          dst[out] = kd; id = id + 1; kd = id < ed and src[id] or huge
        end
      elseif kc < kd then
        dst[out] = kc; ic = ic + 1; kc = ic < ec and src[ic] or huge
      else
        dst[out] = kd; id = id + 1; kd = id < ed and src[id] or huge
      end
    end
  end
  starts[merged + 1] = out + 1
  for r = merged + 2, runs + 1 do starts[r] = nil end
  return merged
end

-- The same order by a comparison sort, for songs whose keys would not be exact.
local function sortByComparison(notes, tracks)
  local order = {}
  for j = 1, #notes do order[j] = j end
  table.sort(order, function(a, b)
    local x, y = notes[a].noteon, notes[b].noteon
    if x ~= y then return x < y end
    return a < b
  end)
  local sortedNotes, sortedTracks = {}, {}
  for i = 1, #order do
    local j = order[i]
    sortedNotes[i], sortedTracks[i] = notes[j], tracks[j]
  end
  return sortedNotes, sortedTracks
end

-- Writes into `out` the running maximum of `values`, and returns it.
local function latestOfPrefixes(values, out)
  local latest = -1
  for i = 1, #values do
    local value = values[i]
    if value > latest then latest = value end
    out[i] = latest
  end
  return out
end

-- Sorts the notes as described above. Returns the sorted notes and their
-- tracks and, when `withLatestEnds` is set, the latest noteoff of each prefix
-- of the sorted notes. The sort reuses its own scratch lists for what it
-- returns: fresh memory is a large part of the cost of big lists.
local function sortNotes(song, withLatestEnds)
  local count = 0
  for k = 1, #song do count = count + #song[k] end
  local m = count + 1

  -- All tracks end to end, with each note's key, and where the sorted runs start.
  local notes, tracks, keys, starts = {}, {}, {}, {}
  local offs = withLatestEnds and {} or nil
  local j, runs, previous, latestOn = 0, 0, huge, 0
  for k = 1, #song do
    local track = song[k]
    for i = 1, #track do
      local note = track[i]
      local on = note.noteon
      j = j + 1
      notes[j], tracks[j] = note, k
      if offs then offs[j] = note.noteoff end
      local key = on * m + j
      keys[j] = key
      if key < previous then
        runs = runs + 1
        starts[runs] = j
        if runs > 1 and notes[j - 1].noteon > latestOn then latestOn = notes[j - 1].noteon end
      end
      previous = key
    end
  end
  if j > 0 and notes[j].noteon > latestOn then latestOn = notes[j].noteon end

  if runs <= 1 then
    -- Already in order: the lists laid end to end are the result.
    if offs then return notes, tracks, latestOfPrefixes(offs, offs) end
    return notes, tracks
  end
  if (latestOn + 1) * m > EXACT then
    local sortedNotes, sortedTracks = sortByComparison(notes, tracks)
    if offs then
      for i = 1, count do offs[i] = sortedNotes[i].noteoff end
      return sortedNotes, sortedTracks, latestOfPrefixes(offs, offs)
    end
    return sortedNotes, sortedTracks
  end

  starts[runs + 1] = count + 1
  local src, dst = keys, {}
  while runs > 1 do
    runs = mergeFours(src, dst, starts, runs)
    src, dst = dst, src
  end
  -- Key i becomes note i in place; the other scratch list takes the tracks.
  if not offs then
    for i = 1, count do
      local p = src[i] % m
      src[i], dst[i] = notes[p], tracks[p]
    end
    return src, dst
  end
  local latestEnds, latest = {}, -1
  for i = 1, count do
    local p = src[i] % m
    src[i], dst[i] = notes[p], tracks[p]
    local off = offs[p]
    if off > latest then latest = off end
    latestEnds[i] = latest
  end
  return src, dst, latestEnds
end

local M = {}

--- All notes of all tracks in time order (by noteon; notes that start together
-- keep track order, then file order). Returns the song's own note tables, and
-- a parallel list of the track number (the key in the song) of each.
function M.notes(song)
  return sortNotes(song, false)
end

-- The same, and the latest noteoff of each prefix of the sorted notes.
M.withLatestEnds = function(song) return sortNotes(song, true) end

return M
