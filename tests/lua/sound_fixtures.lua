-- What the sound tests share: test songs written through the module, players
-- of them on a SoundFont of one sine, and measures of the sound they render
-- (level, pitch, onsets).
-- Usage: local S = dofile(here .. "/sound_fixtures.lua")(scorlane, library)
local here = (debug.getinfo(1, "S").source:match("^@(.*)[/\\]") or ".")
local Sine = dofile(here .. "/sine_soundfont.lua")

return function(scorlane, library)
  local RATE = 44100
  local sineFont = Sine.bytes()
  local S = { RATE = RATE, sineFont = sineFont }

  -- Options of a player on the sine font, with no reverb or chorus to blur it.
  function S.options(extra)
    local o = { soundfontbytes = sineFont, reverb = false, chorus = false, library = library }
    for k, v in pairs(extra or {}) do o[k] = v end
    return o
  end

  -- A song of one track per list of notes: { key, start, length [, velocity] }
  -- in quarter notes of 480 ticks, at 120 bpm unless `tempo` events are given.
  function S.song(tracks, extra)
    local events = { header = { format = 1, resolution = 480 } }
    for t, notes in ipairs(tracks) do
      local list = {}
      for _, e in ipairs(extra and extra[t] or {}) do list[#list + 1] = e end
      for _, n in ipairs(notes) do
        local channel = n.channel or 0
        list[#list + 1] = { kind = "noteon", time = math.floor(n[2] * 480), channel = channel,
                            notenum = n[1], velocity = n[4] or 100 }
        list[#list + 1] = { kind = "noteoff", time = math.floor((n[2] + n[3]) * 480),
                            channel = channel, notenum = n[1], velocity = 0 }
      end
      table.sort(list, function(a, b) return a.time < b.time end)
      events[t] = list
    end
    return scorlane.write(events)
  end

  function S.player(bytes, extra)
    return assert(scorlane.playerbytes(bytes, S.options(extra)))
  end

  -- The left channel of 16-bit frames (stereo unless `channels` says) as
  -- numbers from -1 to 1.
  function S.left(pcm, channels)
    local out = {}
    for i = 1, #pcm - 1, 2 * (channels or 2) do
      local low, high = pcm:byte(i, i + 1)
      local value = high * 256 + low
      if value >= 32768 then value = value - 65536 end
      out[#out + 1] = value / 32768
    end
    return out
  end

  function S.seconds(t) return math.floor(t * RATE + 0.5) end

  function S.rms(samples, from, to)
    local sum = 0
    for i = from, to do sum = sum + samples[i] * samples[i] end
    return math.sqrt(sum / (to - from + 1))
  end

  function S.peak(samples, from, to)
    local most = 0
    for i = from, to do most = math.max(most, math.abs(samples[i])) end
    return most
  end

  -- Frequency over frames from..to (at RATE unless `rate` says), from its
  -- upward zero crossings, each placed between its two samples.
  function S.frequency(samples, from, to, rate)
    local first, last, count
    for i = from, to - 1 do
      local a, b = samples[i], samples[i + 1]
      if a < 0 and b >= 0 then
        local at = i + a / (a - b)
        if first then count = count + 1 else first, count = at, 0 end
        last = at
      end
    end
    if not first or count == 0 then return 0 end
    return count * (rate or RATE) / (last - first)
  end

  function S.cents(measured, expected) return 1200 * math.log(measured / expected) / math.log(2) end
  function S.keyFrequency(key) return 440 * 2 ^ ((key - 69) / 12) end

  -- The first frame whose sound passes `level`, counted from 1.
  function S.onset(samples, from, level)
    for i = from or 1, #samples do
      if math.abs(samples[i]) > (level or 0) then return i end
    end
  end
  return S
end
