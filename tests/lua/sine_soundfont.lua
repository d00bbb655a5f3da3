-- A SoundFont of one preset (bank 0, program 0) playing one looped sine,
-- sampled so that key 69 sounds at exactly 440 Hz: what the player's tests
-- measure pitch, onsets and silence against. Built byte by byte here: no
-- SoundFont file needs to ship with the tests.

local S = {}

local function le(value, bytes)
  local out = {}
  for i = 1, bytes do
    out[i] = string.char(value % 256)
    value = math.floor(value / 256)
  end
  return table.concat(out)
end

local function name20(text)
  return text .. string.rep("\0", 20 - #text)
end

local function chunk(tag, body)
  if #body % 2 == 1 then body = body .. "\0" end
  return tag .. le(#body, 4) .. body
end

local function list(tag, ...)
  local body = tag .. table.concat({ ... })
  return "LIST" .. le(#body, 4) .. body
end

S.PERIOD = 100             -- samples per cycle
S.SAMPLE_RATE = 44000      -- so one cycle is 1/440 s
S.ROOT_KEY = 69
S.AMPLITUDE = 16384

--- The SoundFont's bytes.
function S.bytes()
  local cycles, loopStart, loopEnd = 12, 2 * S.PERIOD, 10 * S.PERIOD
  local samples = {}
  for i = 0, cycles * S.PERIOD - 1 do
    local value = math.floor(S.AMPLITUDE * math.sin(2 * math.pi * i / S.PERIOD) + 0.5)
    samples[#samples + 1] = le(value % 65536, 2)
  end
  local length = #samples
  for _ = 1, 46 do samples[#samples + 1] = "\0\0" end  -- the zeros every sample ends with
  local info = list("INFO", chunk("ifil", le(2, 2) .. le(1, 2)), chunk("isng", "EMU8000\0"),
                    chunk("INAM", "Sine\0"))
  local sdta = list("sdta", chunk("smpl", table.concat(samples)))
  local zeros = function(n) return string.rep("\0", n) end
  local pdta = list("pdta",
    chunk("phdr", name20("Sine") .. le(0, 2) .. le(0, 2) .. le(0, 2) .. zeros(12)
                  .. name20("EOP") .. le(0, 2) .. le(0, 2) .. le(1, 2) .. zeros(12)),
    chunk("pbag", le(0, 2) .. le(0, 2) .. le(1, 2) .. le(0, 2)),
    chunk("pmod", zeros(10)),
    chunk("pgen", le(41, 2) .. le(0, 2) .. zeros(4)),              -- instrument 0
    chunk("inst", name20("Sine") .. le(0, 2) .. name20("EOI") .. le(1, 2)),
    chunk("ibag", le(0, 2) .. le(0, 2) .. le(2, 2) .. le(0, 2)),
    chunk("imod", zeros(10)),
    chunk("igen", le(54, 2) .. le(1, 2)                             -- loop on
                  .. le(53, 2) .. le(0, 2) .. zeros(4)),            -- sample 0, last
    chunk("shdr", name20("Sine") .. le(0, 4) .. le(length, 4) .. le(loopStart, 4) .. le(loopEnd, 4)
                  .. le(S.SAMPLE_RATE, 4) .. string.char(S.ROOT_KEY, 0) .. le(0, 2) .. le(1, 2)
                  .. name20("EOS") .. zeros(26)))
  local body = "sfbk" .. info .. sdta .. pdta
  return "RIFF" .. le(#body, 4) .. body
end

return S
