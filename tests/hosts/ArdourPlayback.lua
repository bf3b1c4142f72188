-- Playback against export in Ardour's headless Lua session, one step per run:
--   KIVO_STEP=material: a session in KIVO_SESSION whose track "voice" holds 4 s of the Kivo Test
--     Voice from 1 s on (recorded from a generator track, then removed) and plays it through the
--     plug-in in KIVO_FORMAT (VST3 or LV2) with KIVO_SETTINGS ("label=value,..."; default: slot
--     1 in De-Ess at 24 dB); a track "capture" records the voice track's output.
--   KIVO_STEP=automate: automation on the parameter KIVO_AUTOMATE, an event every 7 ms all
--     through the session, played back.
--   KIVO_STEP=export: the session exported at KIVO_BUFFER samples per cycle to KIVO_OUT, as
--     32-bit float WAV; with KIVO_DRY=1, the plug-in switched off.
--   KIVO_STEP=capture: the session played at KIVO_BUFFER samples per cycle in real time, the
--     plug-in's output recorded on "capture"; prints the xruns Ardour marked meanwhile and the
--     recorded files' paths.
local folder = os.getenv ("KIVO_SESSION")
local step = os.getenv ("KIVO_STEP")
local buffer = tonumber (os.getenv ("KIVO_BUFFER") or "1024")
local seconds = 4
-- Silence before the voice: Ardour fades in the first samples after a real-time roll starts
-- (its declick), and only silence should meet that fade.
local lead = 1

AudioEngine:set_backend ("None (Dummy)", "Silence", "")
AudioEngine:set_buffer_size (buffer)

local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local recording = dofile (here .. "ArdourRecording.lua")
local track, feed, record = recording.track, recording.feed, recording.record
local format = os.getenv ("KIVO_FORMAT") or "VST3"
-- By default slot 1 in De-Ess at 24 dB: Ardour takes a VST3 parameter as 0 .. 1, an LV2 port in
-- its own range.
local settings = os.getenv ("KIVO_SETTINGS")
  or ("Slot 1 On=1,Slot 1 De-Ess=1,Slot 1 Depth=" .. (format == "LV2" and "24" or "1"))

if step == "material" then
  local s = create_session (folder, "playback", 48000)
  assert (s, "no session")
  local voice = recording.recordVoice (s, seconds + 0.5)
  for r in voice:playlist ():region_list ():iter () do r:set_position (Temporal.timepos_t (48000 * lead)) end

  local p
  if format == "LV2" then
    p = ARDOUR.LuaAPI.new_plugin (s, "urn:ostrel-audio:oa-voridod", ARDOUR.PluginType.LV2, "")
  else
    p = ARDOUR.LuaAPI.new_plugin (s, "OA VoRidod", ARDOUR.PluginType.VST3, "")
  end
  assert (not p:isnil (), "the plug-in was not found")
  assert (voice:add_processor_by_index (p, 0, nil, true) == 0, "the plug-in was not inserted")
  recording.setParameters (p, settings)

  local capture = track (s, "capture")
  feed (voice, capture)
  capture:output ():disconnect_all (nil) -- only the voice reaches the master bus
  s:save_state ("", false, false, false, false, false)
  print ("material ready")
  close_session ()
else
  local s = load_session (folder, "playback")
  assert (s, "the session did not open")
  print ("block size " .. s:get_block_size ())
  if step == "automate" then
    local control = recording.automation (s:route_by_name ("voice"):nth_plugin (0), os.getenv ("KIVO_AUTOMATE"))
    local list = control:alist ()
    local spacing = 336 -- 7 ms
    local events = math.floor (48000 * (seconds + lead) / spacing)
    for i = 0, events do
      list:add (Temporal.timepos_t (i * spacing), i % 2 == 0 and 0.2 or 0.8, false, false)
    end
    control:set_automation_state (ARDOUR.AutoState.Play)
    s:save_state ("", false, false, false, false, false)
    print ("automated " .. (events + 1) .. " events")
  elseif step == "export" then
    if os.getenv ("KIVO_DRY") == "1" then s:route_by_name ("voice"):nth_plugin (0):deactivate () end
    local e = s:simple_export ()
    e:set_folder (os.getenv ("KIVO_OUT"))
    e:set_name ("take")
    e:set_range (0, 48000 * (seconds + lead))
    -- 32-bit float WAV without dither (the preset the test puts in Ardour's configuration)
    assert (e:set_preset ("0c5f1b52-8d3e-4c8e-9f59-3a0f6d2e7b41"), "no float WAV export preset")
    assert (e:run_export (), "the export failed")
    print ("exported")
  else
    local capture = s:route_by_name ("capture"):to_track ()
    local voice = s:route_by_name ("voice"):to_track ()
    -- The voice plays its recording, into the capture track.
    voice:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
    feed (voice, capture)
    ARDOUR.LuaAPI.usleep (200000)
    assert (voice:rec_enable_control ():get_value () == 0, "the voice track is armed")
    assert (capture:input ():audio (0):connected_to (voice:output ():audio (0):name ()), "the capture hears no voice")
    local before = {}
    for r in capture:playlist ():region_list ():iter () do before[r:name ()] = true end
    print ("xruns " .. record (s, capture, seconds + lead + 0.5))
    -- Saving finishes the recorded files before they are read.
    s:save_state ("", false, false, false, false, false)
    for r in capture:playlist ():region_list ():iter () do
      local audio = r:to_audioregion ()
      for c = 0, audio:n_channels () - 1 do
        if not before[r:name ()] then print ("captured " .. audio:source (c):to_filesource ():path ()) end
      end
    end
  end
  close_session ()
end
