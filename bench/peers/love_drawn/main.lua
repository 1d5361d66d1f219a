-- The play scene's frames as Pillarleap drew them, drawn by LÖVE: frame
-- by frame the same pictures at the same sizes and places, the same shapes
-- and colours, in the same order (each frame's drawing calls, written by
-- `pillarleap --draw-list DIR`; past the last it starts again). Everything
-- the calls need is made once before the first frame (pictures, quads,
-- meshes), as a LÖVE game would keep them; each frame then only draws and
-- presents. Frames are paced to 60 a second, as Pillarleap paces its own
-- on a display whose vsync does not wait (Xvfb).
--
--   love bench/peers/love_drawn DIR FRAMES
local dir = arg[2]
local frames = tonumber(arg[3]) or 600

local function readFile(path)
    local f = assert(io.open(path, "rb"))
    local bytes = f:read("*a")
    f:close()
    return bytes
end

-- Each frame as a list of functions, one a call.
local function prepare(list)
    local images = {}
    for id, t in pairs(list.textures) do
        local data = love.image.newImageData(love.filesystem.newFileData(readFile(dir .. "/" .. t.file), t.file))
        local image = love.graphics.newImage(data)
        image:setFilter(t.nearest and "nearest" or "linear", t.nearest and "nearest" or "linear")
        images[id] = image
    end
    local g = love.graphics
    local function stepsOf(calls)
        local steps = {}
        for _, c in ipairs(calls) do
            local step
            if c.kind == "clear" then
                local r, gr, b, a = unpack(c.color)
                step = function() g.clear(r, gr, b, a) end
            elseif c.kind == "rect" then
                local r, gr, b, a = unpack(c.color)
                local x, y, w, h = unpack(c.rect)
                step = function()
                    g.setColor(r, gr, b, a)
                    g.rectangle("fill", x, y, w, h)
                end
            elseif c.kind == "line" then
                local r, gr, b, a = unpack(c.color)
                local x0, y0, x1, y1 = c.from[1], c.from[2], c.to[1], c.to[2]
                step = function()
                    g.setColor(r, gr, b, a)
                    g.line(x0, y0, x1, y1)
                end
            elseif c.kind == "picture" then
                local image = images[c.texture]
                if image then
                    local r, gr, b, a = unpack(c.color)
                    local sx, sy, sw, sh = unpack(c.source)
                    local x, y, w, h = unpack(c.rect)
                    local quad = g.newQuad(sx, sy, sw, sh, image:getDimensions())
                    local fx = (c.flip == "h" or c.flip == "hv") and -1 or 1
                    local fy = (c.flip == "v" or c.flip == "hv") and -1 or 1
                    -- Turned about the destination's centre, mirrored within it.
                    local cx, cy, angle = x + w / 2, y + h / 2, math.rad(c.rotation)
                    local kx, ky = fx * w / sw, fy * h / sh
                    step = function()
                        g.setColor(r, gr, b, a)
                        g.draw(image, quad, cx, cy, angle, kx, ky, sw / 2, sh / 2)
                    end
                end
            elseif c.kind == "geometry" then
                local vertices = {}
                for i, v in ipairs(c.vertices) do vertices[i] = v end
                local mesh = g.newMesh(vertices, "triangles", "static")
                mesh:setVertexMap(c.indices)
                if c.texture ~= 0 and images[c.texture] then mesh:setTexture(images[c.texture]) end
                step = function()
                    g.setColor(1, 1, 1, 1)
                    g.draw(mesh)
                end
            elseif c.kind == "clip" then
                local x, y, w, h = unpack(c.rect)
                if w > 0 then
                    local x0, y0 = math.floor(x), math.floor(y)
                    local x1, y1 = math.ceil(x + w), math.ceil(y + h)
                    step = function() g.setScissor(x0, y0, x1 - x0, y1 - y0) end
                else
                    step = function() g.setScissor() end
                end
            end
            if step then steps[#steps + 1] = step end
        end
        return steps
    end
    local frameSteps = {}
    for i, calls in ipairs(list.frames) do frameSteps[i] = stepsOf(calls) end
    return frameSteps
end

-- An error ends the run with a message instead of LÖVE's error screen,
-- which would wait for a player.
function love.errorhandler(message)
    io.stderr:write("love_drawn: ", tostring(message), "\n")
end

function love.run()
    local frameSteps = prepare(assert(loadfile(dir .. "/draws.lua"))())
    local drawn = 0
    local due = love.timer.getTime()
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        local steps = frameSteps[drawn % #frameSteps + 1]
        for i = 1, #steps do steps[i]() end
        love.graphics.present()
        drawn = drawn + 1
        if drawn >= frames then return 0 end
        -- A frame that ran late is not caught up.
        due = due + 1 / 60
        local now = love.timer.getTime()
        if due > now then love.timer.sleep(due - now) else due = now end
    end
end
