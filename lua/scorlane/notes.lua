-- Every note of a song in time order: scorlane.notes(song).
--
-- Notes are ordered by noteon, then by track, then by their place in the
-- track. Tracks are already in noteon order, so a merge sorts them, four at a
-- time: a first pass merges groups of four tracks, reading the song's note
-- tables in order, and gives each note one number that sorts like it: its
-- noteon times (n + 1) plus its place in that pass's output (exact while it
-- stays below 2^53). Further passes merge those numbers alone, and a last one
-- turns them back into notes. No table per note, and no Lua function call per
-- comparison. A track whose ticks wrapped around 2^32 is not in order; such a
-- song is sorted by comparisons instead.

local huge, ceil = math.huge, math.ceil
local EXACT = 2 ^ 53
local NO_NOTES = {}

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

-- Merges the notes of up to four tracks, song[ka] to song[kd] (ascending track
-- numbers; nil for none), into keys and notes from position out + 1 on. Track song[k] is slot[k] in the key: key = noteon * mk + position
-- * slots + slot[k]. Ties go to the earlier track. Returns the last position
-- written, and the last noteon written, or nil when the noteons did not come
-- out in order (a track out of order).
local function mergeTracks(song, ka, kb, kc, kd, slot, slots, mk, out, keys, notes)
  local sa, sb, sc, sd = slot[ka], kb and slot[kb], kc and slot[kc], kd and slot[kd]
  local ta, tb, tc, td = song[ka], kb and song[kb] or NO_NOTES, kc and song[kc] or NO_NOTES,
                         kd and song[kd] or NO_NOTES
  local ia, ib, ic, id = 1, 1, 1, 1
  local na, nb, nc, nd = ta[1], tb[1], tc[1], td[1]
  local ha, hb, hc, hd = na and na.noteon or huge, nb and nb.noteon or huge,
                         nc and nc.noteon or huge, nd and nd.noteon or huge
  local last, ordered = -huge, true
  for _ = 1, #ta + #tb + #tc + #td do
    local note, on, sl
    if ha <= hb then
      if ha <= hc then
        if ha <= hd then
          note, on, sl = na, ha, sa; ia = ia + 1; na = ta[ia]; ha = na and na.noteon or huge
        else
          note, on, sl = nd, hd, sd; id = id + 1; nd = td[id]; hd = nd and nd.noteon or huge
        end
      elseif hc <= hd then
        note, on, sl = nc, hc, sc; ic = ic + 1; nc = tc[ic]; hc = nc and nc.noteon or huge
      else
        note, on, sl = nd, hd, sd; id = id + 1; nd = td[id]; hd = nd and nd.noteon or huge
      end
    elseif hb <= hc then
      if hb <= hd then
        note, on, sl = nb, hb, sb; ib = ib + 1; nb = tb[ib]; hb = nb and nb.noteon or huge
      else
        note, on, sl = nd, hd, sd; id = id + 1; nd = td[id]; hd = nd and nd.noteon or huge
      end
    elseif hc <= hd then
      note, on, sl = nc, hc, sc; ic = ic + 1; nc = tc[ic]; hc = nc and nc.noteon or huge
    else
      note, on, sl = nd, hd, sd; id = id + 1; nd = td[id]; hd = nd and nd.noteon or huge
    end
    out = out + 1
    if on < last then ordered = false end
    last = on
    keys[out] = on * mk + out * slots + sl
    notes[out] = note
  end
  return out, ordered and last or nil
end

-- The same order by comparisons, for songs that the merge cannot sort.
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

-- The latest noteoff of `notes` at the end of each block of `size` notes, and
-- at the last note.
local function latestOfBlocks(notes, size)
  local latests, latest, blocks = {}, -1, 0
  for i = 1, #notes do
    local value = notes[i].noteoff
    if value > latest then latest = value end
    if i % size == 0 or i == #notes then
      blocks = blocks + 1
      latests[blocks] = latest
    end
  end
  return latests
end

-- Sorts the notes as described above. Returns the sorted notes and their
-- tracks and, when `blockSize` is given, the latest noteoff of each block of
-- that many sorted notes and all before it. The sort reuses its own scratch
-- lists for what it returns: fresh memory is a large part of the cost of big
-- lists.
local function sortNotes(song, blockSize)
  -- The tracks that have notes, each with its slot (from 0) in the keys.
  local trackOfSlot, slot, slots, count = {}, {}, 0, 0
  for k = 1, #song do
    local notesInTrack = #song[k]
    if notesInTrack > 0 then
      trackOfSlot[slots], slot[k] = k, slots
      slots = slots + 1
      count = count + notesInTrack
    end
  end
  local mk = (count + 1) * slots

  -- First pass: groups of four tracks, each into a sorted run.
  local keys, notes, starts = {}, {}, {}
  local runs, out, latestOn, ordered = 0, 0, 0, true
  for first = 1, slots, 4 do
    runs = runs + 1
    starts[runs] = out + 1
    local lastOn
    out, lastOn = mergeTracks(song, trackOfSlot[first - 1], trackOfSlot[first],
                              trackOfSlot[first + 1], trackOfSlot[first + 2], slot, slots, mk,
                              out, keys, notes)
    if not lastOn then
      ordered = false
    elseif lastOn > latestOn then
      latestOn = lastOn
    end
  end

  if not ordered or (latestOn + 1) * mk > EXACT then
    local sortedNotes, sortedTracks = sortByComparison(song)
    if not blockSize then return sortedNotes, sortedTracks end
    return sortedNotes, sortedTracks, latestOfBlocks(sortedNotes, blockSize)
  end

  -- Further passes on the keys alone.
  local src, dst = keys, nil
  local oneRun = runs <= 1
  if not oneRun then
    starts[runs + 1] = count + 1
    dst = {}
    while runs > 1 do
      runs = mergeFours(src, dst, starts, runs)
      src, dst = dst, src
    end
  end
  -- Keys back to notes and tracks: key i becomes the track of note i in place,
  -- and the first pass's order of notes is gathered into the other list.
  if oneRun then
    -- One run: the first pass's order is the result.
    for i = 1, count do src[i] = trackOfSlot[src[i] % slots] end
    if not blockSize then return notes, src end
    return notes, src, latestOfBlocks(notes, blockSize)
  end
  if not blockSize then
    for i = 1, count do
      local r = src[i] % mk
      local s = r % slots
      dst[i], src[i] = notes[(r - s) / slots], trackOfSlot[s]
    end
    return dst, src
  end
  local blockLatest, latest = {}, -1
  for block = 1, ceil(count / blockSize) do
    local last = block * blockSize
    if last > count then last = count end
    for i = (block - 1) * blockSize + 1, last do
      local r = src[i] % mk
      local s = r % slots
      local note = notes[(r - s) / slots]
      dst[i], src[i] = note, trackOfSlot[s]
      local off = note.noteoff
      if off > latest then latest = off end
    end
    blockLatest[block] = latest
  end
  return dst, src, blockLatest
end

local M = {}

--- All notes of all tracks in time order (by noteon; notes that start together
-- keep track order, then file order). Returns the song's own note tables, and
-- a parallel list of the track number (the key in the song) of each.
function M.notes(song)
  return sortNotes(song, false)
end

-- The same, and the latest noteoff among the first b * blockSize sorted notes,
-- for each block b (the last block may be shorter).
function M.withLatestEnds(song, blockSize)
  return sortNotes(song, blockSize)
end

return M
