-- One export through Ardour's headless Lua session, as a user's would be: a stereo track
-- whose noise (Ardour's own generator) goes through the plug-in named in KIVO_EXPORT_PLUGIN
-- ("none" for the track alone), exported as WAV into KIVO_EXPORT_SESSION/export
-- (KIVO_EXPORT_NOISE=0: silence, without the generator).
-- KIVO_EXPORT_TYPE is VST3 or LV2; KIVO_EXPORT_SETTINGS lists "name=value" pairs of the
-- plug-in's parameters, by their names as the host shows them.
local folder = os.getenv ("KIVO_EXPORT_SESSION")
local pluginName = os.getenv ("KIVO_EXPORT_PLUGIN") or "none"
local pluginType = os.getenv ("KIVO_EXPORT_TYPE") or "VST3"
local settings = os.getenv ("KIVO_EXPORT_SETTINGS") or ""
local seconds = 6

AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (folder, "export", 48000)
assert (s, "no session")

local track = s:new_audio_track (2, 2, nil, 1, "voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

if pluginName ~= "none" then
  local kind = pluginType == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
  local p = ARDOUR.LuaAPI.new_plugin (s, pluginName, kind, "")
  assert (not p:isnil (), "the plug-in was not found: " .. pluginName)
  assert (track:add_processor_by_index (p, 0, nil, true) == 0, "the plug-in was not inserted")
  local plugin = p:to_insert ():plugin (0)
  for name, value in string.gmatch (settings, "([^=,]+)=([^,]+)") do
    local found = false
    for i = 0, plugin:parameter_count () - 1 do
      if plugin:parameter_is_input (i) and plugin:parameter_label (i) == name then
        ARDOUR.LuaAPI.set_processor_param (p, i, tonumber (value))
        found = true
      end
    end
    assert (found, "no parameter " .. name)
  end
  print ("plugin: " .. plugin:name ())
end

-- The noise goes in front of the plug-in.
if os.getenv ("KIVO_EXPORT_NOISE") ~= "0" then
  local noise = ARDOUR.LuaAPI.new_luaproc (s, "ACE Noise")
  assert (not noise:isnil (), "no noise generator")
  assert (track:add_processor_by_index (noise, 0, nil, true) == 0, "the noise generator was not inserted")
end

local e = s:simple_export ()
e:set_folder (folder .. "/export")
e:set_name ("take")
e:set_range (0, 48000 * seconds)
assert (e:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
assert (e:run_export (), "the export failed")
print ("exported")
close_session ()
