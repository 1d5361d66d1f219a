-- A 540×960 window, as the game's, with vsync as the game asks for it; only
-- the modules drawing needs.
function love.conf(t)
    t.identity = "pillarleap-peer-drawn"
    t.window.title = "peer"
    t.window.width = 540
    t.window.height = 960
    t.window.vsync = 1
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
end
