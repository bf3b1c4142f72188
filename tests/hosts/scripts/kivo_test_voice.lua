ardour {
  ["type"] = "dsp",
  name = "Kivo Test Voice",
  category = "Utility",
  license = "AGPL-3.0-or-later",
  author = "Ostrel Audio",
  description = [[A voice-like test signal for the plug-in's Ardour tests: syllables of a 140 Hz buzz and, every 0.6 s, 120 ms of hiss around 6.5 kHz. The same samples in every run.]]
}

function dsp_ioconfig () return { { audio_in = 0, audio_out = 2 } } end

local rate = 48000
local n = 0               -- samples generated so far
local seed = 12345        -- the hiss' noise, from a fixed seed
local y1, y2 = 0.0, 0.0   -- the hiss' resonator

function dsp_init (sample_rate) rate = sample_rate end

local function noise ()
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed / 1073741824.0 - 1.0
end

function dsp_run (ins, outs, n_samples)
  local left, right = outs[1]:array (), outs[2]:array ()
  local w = 2.0 * math.cos (2.0 * math.pi * 6500.0 / rate)
  for s = 1, n_samples do
    local t = n / rate
    local syllable = t % 0.35 < 0.25 and math.sin (math.pi * (t % 0.35) / 0.25) or 0.0
    local buzz = 0.0
    for k = 1, 12 do buzz = buzz + math.sin (2.0 * math.pi * 140.0 * k * t) / k end
    local excitation = (t % 0.6 < 0.12) and 0.5 * noise () or 0.0
    local hiss = excitation + 0.9 * w * y1 - 0.81 * y2
    y2 = y1
    y1 = hiss
    local v = 0.12 * syllable * buzz + 0.15 * hiss
    left[s] = v
    right[s] = 0.9 * v
    n = n + 1
  end
end
