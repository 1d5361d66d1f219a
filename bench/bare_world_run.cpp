// The whole-process reference of the headless autoplay rows: a bare Box2D
// program that does, with no engine, roughly the physics a run does (five
// static columns moved every step, a body resting on the first, a camera
// body following it) for as many 0.02 s steps as the game's simulated
// seconds hold, then exits. Timed beside the game in the same run, it tells
// how fast the machine was while the game was timed, so a whole-process
// figure is read against it rather than against another day's machine.
//   bare_world_run SECONDS
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <box2d/box2d.h>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3600.0;
    if (!(seconds > 0) || seconds > 1e7) {
        std::fprintf(stderr, "bare_world_run: SECONDS must be a positive number of simulated seconds\n");
        return 2;
    }
    constexpr float dt = 0.02f;
    b2World world(b2Vec2(0.0f, -30.0f));
    b2Body* columns[5];
    for (int i = 0; i < 5; ++i) {
        b2BodyDef def;
        def.position.Set(static_cast<float>(i) * 4.0f, 0.0f);
        columns[i] = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.8f, 5.0f);
        columns[i]->CreateFixture(&box, 0.0f);
    }
    b2BodyDef characterDef;
    characterDef.type = b2_dynamicBody;
    characterDef.position.Set(0.0f, 5.5f);
    characterDef.fixedRotation = true;
    b2Body* character = world.CreateBody(&characterDef);
    b2PolygonShape body;
    body.SetAsBox(0.3f, 0.5f);
    character->CreateFixture(&body, 1.0f);
    b2BodyDef cameraDef;
    cameraDef.type = b2_kinematicBody;
    b2Body* camera = world.CreateBody(&cameraDef);

    const long steps = static_cast<long>(seconds / dt);
    for (long s = 0; s < steps; ++s) {
        const float bob = 0.2f * std::sin(static_cast<float>(s) * dt);
        for (int i = 0; i < 5; ++i) columns[i]->SetTransform(b2Vec2(static_cast<float>(i) * 4.0f, bob), 0.0f);
        camera->SetTransform(character->GetPosition(), 0.0f);
        world.Step(dt, 8, 3);
    }
    // Printed so the work cannot be optimised away and a reader sees it rested.
    std::printf("%.3f\n", static_cast<double>(character->GetPosition().y));
    return 0;
}
