-- What the Ardour session scripts share to make a recorded session, loaded with dofile:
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

-- Record `length` seconds from the start of the session onto `target`, then disarm it.
function recording.record (s, target, length)
  target:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
  s:maybe_enable_record (false)
  s:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (300000)
  s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (math.floor (length * 1000000))
  s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (1000000)
  s:disable_record (false, false)
  target:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
  -- The engine takes the change in its next cycles: a session saved before would keep the
  -- track armed, and an armed track plays its input instead of its recording.
  ARDOUR.LuaAPI.usleep (200000)
  assert (target:rec_enable_control ():get_value () == 0, "the track stays armed")
end

return recording
