-- Ardour's own DSP statistics for a plug-in in a session that plays, headless:
--   KIVO_STATS_SESSION: a new session there, with KIVO_STATS_TRACKS (default 8) stereo tracks
--     that each play the same KIVO_STATS_SECONDS (default 12) of the Kivo Test Voice, recorded
--     once from a generator track, through KIVO_STATS_PLUGIN ("none": the tracks alone) of
--     KIVO_STATS_TYPE (VST3 or LV2), set as KIVO_STATS_SETTINGS says ("label=value,...", the
--     labels the host shows).
--   KIVO_BUFFER: samples per cycle (default 1024).
-- After the first 2 s of playback it resets the inserts' statistics and plays 8 s more, then
-- prints one line: "stats INSERT_AVG_US INSERT_MAX_US ENGINE_DSP_LOAD_PERCENT PROCESS_CPU_PERCENT",
-- the first two the average and worst of PluginInsert:get_stats over the tracks (microseconds
-- per cycle), the last the whole process's CPU while measuring, as a share of one core.
local folder = os.getenv ("KIVO_STATS_SESSION")
local numTracks = tonumber (os.getenv ("KIVO_STATS_TRACKS") or "8")
local seconds = tonumber (os.getenv ("KIVO_STATS_SECONDS") or "12")
local pluginName = os.getenv ("KIVO_STATS_PLUGIN") or "none"
local kind = os.getenv ("KIVO_STATS_TYPE") or "VST3"

AudioEngine:set_backend ("None (Dummy)", "Silence", "")
AudioEngine:set_buffer_size (tonumber (os.getenv ("KIVO_BUFFER") or "1024"))

local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local recording = dofile (here .. "../../tests/hosts/ArdourRecording.lua")


local s = create_session (folder, "stats", 48000)
assert (s, "no session")
local voice = recording.recordVoice (s, seconds)
voice:input ():disconnect_all (nil)
local region
for r in voice:playlist ():region_list ():iter () do region = r end
assert (region, "nothing was recorded")

local tracks = { voice }
for i = 2, numTracks do
  local t = recording.track (s, "voice " .. i)
  t:input ():disconnect_all (nil)
  local copy = ARDOUR.RegionFactory.clone_region (region, true, false)
  t:playlist ():add_region (copy, region:position (), 1, false)
  tracks[i] = t
end

local inserts = {}
if pluginName ~= "none" then
  for i, t in ipairs (tracks) do
    local p = ARDOUR.LuaAPI.new_plugin (s, pluginName, kind == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3, "")
    assert (not p:isnil (), "the plug-in was not found: " .. pluginName)
    assert (t:add_processor_by_index (p, 0, nil, true) == 0, "the plug-in was not inserted")
    recording.setParameters (p, os.getenv ("KIVO_STATS_SETTINGS"))
    inserts[i] = p:to_insert ()
  end
end

s:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
local rate = s:nominal_sample_rate ()
local function waitUntil (sample)
  for _ = 1, 1200 do
    if s:transport_sample () >= sample then return end
    ARDOUR.LuaAPI.usleep (20000)
  end
end

waitUntil (2 * rate)
for _, pi in ipairs (inserts) do pi:clear_stats () end
local cpuBefore = os.clock () -- the process's CPU seconds, every thread
local startSample = s:transport_sample ()
local loadSum, loadCount = 0, 0
while s:transport_sample () < 10 * rate do
  ARDOUR.LuaAPI.usleep (100000)
  loadSum = loadSum + AudioEngine:get_dsp_load ()
  loadCount = loadCount + 1
end
-- The dummy backend plays in real time: the transport's progress is the time that passed.
local cpuPercent = 100 * (os.clock () - cpuBefore) / ((s:transport_sample () - startSample) / rate)
s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)

local avgSum, worst = 0, 0
for _, pi in ipairs (inserts) do
  local ok, t = pi:get_stats (0, 0, 0, 0)
  assert (ok, "no statistics")
  avgSum = avgSum + t[3]
  worst = math.max (worst, t[2])
end
local avg = #inserts > 0 and avgSum / #inserts or 0
print (string.format ("stats %.1f %.1f %.2f %.2f", avg, worst, loadSum / math.max (1, loadCount), cpuPercent))
close_session ()
