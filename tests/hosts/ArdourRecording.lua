-- What the Ardour session scripts share to make a recorded session and set up a plug-in on it,
-- loaded with dofile:
--   local recording = dofile (folder .. "ArdourRecording.lua")
local recording = {}

-- A new stereo track at the end of the session.
function recording.track (s, name)
  return s:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
end

-- Route `from`'s stereo output into `to`'s input, and nothing else.
function recording.feed (from, to)
  to:input ():disconnect_all (nil)
  for c = 0, 1 do
    assert (to:input ():audio (c):connect (from:output ():audio (c):name ()) == 0, "no connection")
  end
end

-- The xruns Ardour has marked in the session (while it records, with xrun markers on).
function recording.xruns (s)
  local n = 0
  for l in s:locations ():list ():iter () do
    if l:is_mark () and string.find (l:name (), "^xrun%d*$") then n = n + 1 end
  end
  return n
end

-- Record `length` seconds from the start of the session onto `target`, then disarm it. It waits
-- for the transport's position, not for the clock: on a loaded machine the dummy backend falls
-- behind. Returns the xruns Ardour marked meanwhile.
function recording.record (s, target, length)
  ARDOUR.config ():set_create_xrun_marker (true)
  local xrunsBefore = recording.xruns (s)
  target:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
  s:maybe_enable_record (false)
  s:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (300000)
  s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  local goal = math.floor (length * s:nominal_sample_rate ())
  for _ = 1, math.floor (length * 20) + 1200 do -- a minute longer at most
    if s:transport_sample () >= goal then break end
    ARDOUR.LuaAPI.usleep (50000)
  end
  s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (1000000)
  s:disable_record (false, false)
  target:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
  -- The engine takes the change in its next cycles: a session saved before would keep the
  -- track armed, and an armed track plays its input instead of its recording.
  ARDOUR.LuaAPI.usleep (200000)
  assert (target:rec_enable_control ():get_value () == 0, "the track stays armed")
  return recording.xruns (s) - xrunsBefore
end

-- Records `seconds` of the Kivo Test Voice onto a new track "voice" from the session's start,
-- from a generator track that is switched off afterwards. Returns the voice track.
function recording.recordVoice (s, seconds)
  local generator = recording.track (s, "generator")
  local voice = recording.track (s, "voice")
  local g = ARDOUR.LuaAPI.new_luaproc (s, "Kivo Test Voice")
  assert (not g:isnil (), "no Kivo Test Voice")
  assert (generator:add_processor_by_index (g, 0, nil, true) == 0)
  recording.feed (generator, voice)
  recording.record (s, voice, seconds)
  generator:set_active (false, nil) -- its part is done
  return voice
end

-- Sets the plug-in insert `p`'s parameters from "label=value,label=value" (the labels the host
-- shows, the values in the host's range: an LV2 port's own, 0 .. 1 for VST3). Ardour numbers
-- the controls for this: an LV2 plug-in's audio ports are ports too.
function recording.setParameters (p, settings)
  local plugin = p:to_insert ():plugin (0)
  for label, value in string.gmatch (settings or "", "([^=,]+)=([^,]+)") do
    local found = false
    local control = 0
    for i = 0, plugin:parameter_count () - 1 do
      if plugin:parameter_is_control (i) then
        if plugin:parameter_is_input (i) and plugin:parameter_label (i) == label then
          assert (ARDOUR.LuaAPI.set_processor_param (p, control, tonumber (value)), label .. " cannot be " .. value)
          found = true
        end
        control = control + 1
      end
    end
    assert (found, "no parameter " .. label)
  end
end

-- The automation control of the plug-in insert `p`'s parameter `label`.
function recording.automation (p, label)
  local plugin = p:to_insert ():plugin (0)
  for i = 0, plugin:parameter_count () - 1 do
    if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) and plugin:parameter_label (i) == label then
      local parameter = Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i)
      return p:to_automatable ():automation_control (parameter, false)
    end
  end
  assert (false, "no parameter " .. label)
end

return recording
