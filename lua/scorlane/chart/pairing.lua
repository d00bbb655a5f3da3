-- The notes of one track of events, paired as chart readers pair them: a
-- note-on opens (key, channel); a second note-on of an open pair is ignored; a
-- note-off (or a note-on of velocity 0) closes it. What has no partner is left
-- out with a warning.

local P = {}

--- Gives the list of notes its index by key: notes.byKey[key] lists that
-- key's notes in order, so that a marker's spans are found without a walk
-- over every note.
function P.index(notes)
  local byKey = {}
  for _, note in ipairs(notes) do
    local list = byKey[note.key]
    if not list then
      list = {}
      byKey[note.key] = list
    end
    list[#list + 1] = note
  end
  notes.byKey = byKey
  return notes
end

--- Puts paired notes of several tracks in the order they start (then by
-- key, then channel), and indexes them.
function P.sort(notes)
  table.sort(notes, function(a, b)
    if a.tick ~= b.tick then return a.tick < b.tick end
    if a.key ~= b.key then return a.key < b.key end
    return a.channel < b.channel
  end)
  return P.index(notes)
end

--- Notes { key, channel, velocity, tick, length } in the order they start
-- (a track's own order at one tick), indexed by key (P.index); `warn(message)`
-- is called for each unpaired event.
function P.pair(track, warn)
  local open, notes = {}, {}
  for _, event in ipairs(track) do
    local kind = event.kind
    if kind == "noteon" or kind == "noteoff" then
      local slot = event.notenum * 16 + event.channel
      local started = open[slot]
      if kind == "noteon" and event.velocity > 0 then
        if started then
          warn(string.format("note %d at tick %d starts again before it ends: ignored",
                             event.notenum, event.time))
        else
          local note = { key = event.notenum, channel = event.channel,
                         velocity = event.velocity, tick = event.time }
          notes[#notes + 1] = note
          open[slot] = note
        end
      elseif started then
        started.length = event.time - started.tick
        open[slot] = nil
      else
        warn(string.format("note %d ends at tick %d without a start", event.notenum, event.time))
      end
    end
  end
  local paired = {}
  for _, note in ipairs(notes) do
    if note.length then
      paired[#paired + 1] = note
    else
      warn(string.format("note %d at tick %d has no end: left out", note.key, note.tick))
    end
  end
  return P.index(paired)
end

return P
