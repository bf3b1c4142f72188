-- Exports through Ardour's headless Lua session, as a user's scripted export would, one step
-- per run:
--   KIVO_STEP=material: a session in KIVO_EXPORT_SESSION whose stereo track "voice" holds
--     KIVO_EXPORT_SECONDS (default 6) of the Kivo Test Voice, recorded from a generator track
--     that is then switched off, and plays it through KIVO_EXPORT_PLUGIN ("none": alone).
--     KIVO_EXPORT_TYPE is VST3, LV2 or Lua (a Lua DSP script by name); KIVO_EXPORT_SETTINGS
--     lists "name=value" pairs of the plug-in's parameters, by the names the host shows.
--   KIVO_STEP=export: the session exported as 32-bit float WAV (no dither, so that two clean
--     exports are identical) to KIVO_EXPORT_SESSION/export/take.wav.
--     KIVO_EXPORT_WAIT_MS waits that long between opening the session and the export,
--     KIVO_EXPORT_SETTLE_MS that long after the export before going on;
--     KIVO_EXPORT_RELEASE=early lets the export object go before the session closes.
--   KIVO_STEP=open: the session opened and closed again, nothing exported.
-- KIVO_BUFFER sets the samples per cycle (default 1024).
local folder = os.getenv ("KIVO_EXPORT_SESSION")
local step = os.getenv ("KIVO_STEP") or "export"
local seconds = tonumber (os.getenv ("KIVO_EXPORT_SECONDS") or "6")

AudioEngine:set_backend ("None (Dummy)", "Silence", "")
AudioEngine:set_buffer_size (tonumber (os.getenv ("KIVO_BUFFER") or "1024"))

-- The recording steps are the Ardour tests' own.
local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local recording = dofile (here .. "../../tests/hosts/ArdourRecording.lua")

local function insertPlugin (s, route)
  local name = os.getenv ("KIVO_EXPORT_PLUGIN") or "none"
  if name == "none" then return end
  local kind = os.getenv ("KIVO_EXPORT_TYPE") or "VST3"
  local p
  if kind == "Lua" then
    p = ARDOUR.LuaAPI.new_luaproc (s, name)
  else
    p = ARDOUR.LuaAPI.new_plugin (s, name, kind == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3, "")
  end
  assert (not p:isnil (), "the plug-in was not found: " .. name)
  assert (route:add_processor_by_index (p, 0, nil, true) == 0, "the plug-in was not inserted")
  recording.setParameters (p, os.getenv ("KIVO_EXPORT_SETTINGS"))
  local plugin = p:to_insert ():plugin (0)
  print ("plugin: " .. plugin:name ())
end

if step == "material" then
  local s = create_session (folder, "voice", 48000)
  assert (s, "no session")
  local voice = recording.recordVoice (s, seconds + 0.5)
  voice:input ():disconnect_all (nil)
  insertPlugin (s, voice)
  s:save_state ("", false, false, false, false, false)
  print ("material ready")
  close_session ()
elseif step == "open" then
  -- The session opened and closed, nothing exported: what a crash owes to the export.
  assert (load_session (folder, "voice"), "the session did not open")
  print ("opened")
  close_session ()
else
  local s = load_session (folder, "voice")
  assert (s, "the session did not open")
  local waitMs = tonumber (os.getenv ("KIVO_EXPORT_WAIT_MS") or "0")
  if waitMs > 0 then ARDOUR.LuaAPI.usleep (waitMs * 1000) end
  local e = s:simple_export ()
  e:set_folder (folder .. "/export")
  e:set_name ("take")
  e:set_range (0, 48000 * seconds)
  assert (e:set_preset ("0c5f1b52-8d3e-4c8e-9f59-3a0f6d2e7b41"), "no float WAV export preset")
  assert (e:run_export (), "the export failed")
  print ("exported")
  local settleMs = tonumber (os.getenv ("KIVO_EXPORT_SETTLE_MS") or "0")
  if settleMs > 0 then ARDOUR.LuaAPI.usleep (settleMs * 1000) end
  if os.getenv ("KIVO_EXPORT_RELEASE") == "early" then
    e = nil
    collectgarbage ()
  end
  close_session ()
end
