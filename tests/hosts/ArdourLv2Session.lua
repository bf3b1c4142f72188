-- Ardour's headless Lua session: finds the LV2 plug-in by URI, loads the preset named in
-- KIVO_ARDOUR_PRESET, puts the plug-in on a track, saves the session (with the plug-in's
-- state) in KIVO_ARDOUR_SESSION and opens it again, and prints what its own controls of the
-- plug-in read then.
local folder = os.getenv ("KIVO_ARDOUR_SESSION")
AudioEngine:set_backend ("None (Dummy)", "", "")

local s = create_session (folder, "voice", 48000)
assert (s, "no session")
local p = ARDOUR.LuaAPI.new_plugin (s, "urn:ostrel-audio:oa-voridod", ARDOUR.PluginType.LV2, "")
assert (not p:isnil (), "the plug-in was not found")
local plugin = p:to_insert ():plugin (0)
print ("plugin: " .. plugin:name () .. " by " .. plugin:maker () .. ", " .. plugin:get_info ().category)

local preset = plugin:preset_by_label (os.getenv ("KIVO_ARDOUR_PRESET"))
assert (preset, "no preset " .. os.getenv ("KIVO_ARDOUR_PRESET"))
assert (plugin:load_preset (preset), "the preset did not load")
print ("preset: " .. preset.label)

local track = s:new_audio_track (2, 2, nil, 1, "voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
assert (track:add_processor_by_index (p, 0, nil, true) == 0, "the plug-in was not inserted")
s:save_state ("", false, false, false, false, false)
close_session ()

s = load_session (folder, "voice")
assert (s, "the saved session did not open")
local reopened = s:route_by_name ("voice"):nth_plugin (0)
print ("reopened: " .. reopened:name ())
local insert = reopened:to_insert ()
plugin = insert:plugin (0)
local control = 0 -- Ardour numbers the control ports, outputs among them
for port = 0, plugin:parameter_count () - 1 do
  if plugin:parameter_is_control (port) then
    if plugin:parameter_is_input (port) then
      local value, _ = ARDOUR.LuaAPI.get_plugin_insert_param (insert, control, false)
      print (string.format ("control: %s=%.9g", plugin:parameter_label (port), value))
    end
    control = control + 1
  end
end
close_session ()
