ardour {
  ["type"] = "dsp",
  name = "Kivo Test Load",
  category = "Utility",
  license = "AGPL-3.0-or-later",
  author = "Ostrel Audio",
  description = [[Passes stereo audio through untouched and burns CPU on every cycle, in proportion to its length: a control that costs about what a busy plug-in costs, for the export crash counts.]]
}

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

function dsp_params ()
  return { { ["type"] = "input", name = "Work", min = 0, max = 1000, default = 40, integer = true } }
end

local sink = 0.0

function dsp_run (ins, outs, n_samples)
  local rounds = math.floor (CtrlPorts:array ()[1]) * n_samples
  local x = sink
  for i = 1, rounds do x = x * 0.999 + i * 1e-9 end
  sink = x
  for c = 1, 2 do
    if not ins[c]:sameinstance (outs[c]) then
      ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
    end
  end
end
