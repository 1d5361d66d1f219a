-- A 540×960 window, as the game's; only what drawing one frame needs.
function love.conf(t)
    t.identity = "pillarleap-peer-start"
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
