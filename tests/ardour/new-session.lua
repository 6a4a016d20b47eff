-- Makes an Ardour 7 session: 48 kHz on the Dummy backend's "Silence" device, one stereo audio
-- track "Delay" with Tolvane Delay inserted after the fader, saved. Runs in Ardour's headless
-- Lua interpreter (Debian's ardour package), with the plug-in in ~/.vst3 of its HOME:
--   ardour7-lua new-session.lua SESSION_FOLDER
local dir = arg[1]
local name = "tolvane"
AudioEngine:set_backend ("None (Dummy)", "", "")
-- The device that Ardour's GUI then runs, so that it asks nothing about a changed device.
AudioEngine:set_device_name ("Silence")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (1024)
local s = create_session (dir, name, 48000)
if not s then print ("NO SESSION in " .. dir); os.exit (1) end
local tracks = Session:new_audio_track (2, 2, nil, 1, "Delay", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Tolvane Delay", ARDOUR.PluginType.VST3, "")
if plugin:isnil () then print ("NO PLUGIN: is Tolvane Delay.vst3 in ~/.vst3?"); os.exit (1) end
track:add_processor_by_index (plugin, -1, nil, true)
if Session:save_state ("", false, false, false, false, false) ~= 0 then print ("NOT SAVED"); os.exit (1) end
print ("SESSION " .. Session:path () .. "/" .. name .. ".ardour")
Session:close ()
