-- Cold start to the first drawn frame: open the window, draw one frame (a
-- background and a column), present it, take the presented frame back (so
-- it was really drawn) and quit: what the bare SDL program and the game's
-- `--frames 1` do.
function love.run()
    return function()
        love.graphics.clear(40 / 255, 44 / 255, 52 / 255)
        love.graphics.setColor(230 / 255, 120 / 255, 40 / 255)
        love.graphics.rectangle("fill", 230, 480, 80, 480)
        local drawn = false
        love.graphics.captureScreenshot(function() drawn = true end)
        love.graphics.present()
        if not drawn then
            io.stderr:write("the frame was not drawn\n")
            return 1
        end
        return 0
    end
end
