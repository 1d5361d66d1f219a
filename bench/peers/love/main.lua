-- The idle Game frame of the C++ benchmark, as a LÖVE game would write it:
-- columns 1.75 × 12 (their origin at the top), 3.1 apart, each bobbing on
-- a sine wave over heights -3 to -2 at 1 radian per second of game time; a
-- 0.6 × 0.7 character (mass 1, gravity × 1.835, no rotation, friction 6)
-- resting on the first and carried with it; a kinematic camera body
-- following the character. 0.02 s physics steps in 1/60 s frames; the
-- bodies are moved before each step, as the engine pushes its moves.
--
--   love bench/peers/love COLUMNS FRAMES    prints µs per frame
local columnCount = tonumber(arg[2]) or 21
local frames = tonumber(arg[3]) or 60000

local step, frameTime = 0.02, 1 / 60
local world, columns, phases, character, camera, carried

local function setup()
    love.physics.setMeter(1)
    world = love.physics.newWorld(0, -9.81, true)
    columns, phases = {}, {}
    for i = 1, columnCount do
        local body = love.physics.newBody(world, (i - 1) * 3.1, -2.5, "static")
        local fixture = love.physics.newFixture(body, love.physics.newRectangleShape(0, -6, 1.75, 12))
        fixture:setFriction(6)
        columns[i] = body
        phases[i] = ((i * 7919) % 200) / 100 - 1  -- a fixed spread of phases in [-1, 1)
    end
    character = love.physics.newBody(world, 0, -2.5 + 0.35, "dynamic")
    love.physics.newFixture(character, love.physics.newRectangleShape(0.6, 0.7)):setFriction(6)
    character:setFixedRotation(true)
    character:setGravityScale(1.835)
    character:setMass(1)
    camera = love.physics.newBody(world, 0, -0.5, "kinematic")
    carried = 1
end

local function height(i, t) return -2.5 + math.sin(t + phases[i]) * 0.5 end

local t, accumulated = 0, 0
local function frame()
    accumulated = accumulated + frameTime
    while accumulated >= step do
        accumulated = accumulated - step
        t = t + step
        for i = 1, columnCount do
            local c = columns[i]
            local x, y = c:getPosition()
            local ny = height(i, t)
            c:setPosition(x, ny)
            if i == carried then
                local px, py = character:getPosition()
                character:setPosition(px, py + ny - y)
                character:setAwake(true)
            end
        end
        local px = character:getX()
        camera:setLinearVelocity(10 * (px - camera:getX()), 0)
        world:update(step)
    end
end

function love.run()
    setup()
    for _ = 1, 600 do frame() end  -- warmed
    return function()
        local start = love.timer.getTime()
        for _ = 1, frames do frame() end
        local elapsed = love.timer.getTime() - start
        -- The work measured was the idle frame: the character still stands on its column.
        local _, cy = columns[carried]:getPosition()
        if math.abs(character:getY() - (cy + 0.35)) > 0.05 then
            io.stderr:write(string.format("the character left its column (%.3f, column top %.3f)\n", character:getY(), cy))
            return 1
        end
        io.write(string.format("%.4f\n", elapsed * 1e6 / frames))
        io.flush()
        return 0
    end
end
