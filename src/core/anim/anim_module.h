// The clip-animation module's entry point: what an engine needs to run
// Animation components and load clips.
#pragma once

namespace core {

class Engine;

// Registers the Animation component type, the clip loader (JSON files in
// `<assets root>/anims/`) and the AnimationSystem. Call once per engine.
void installAnimation(Engine& engine);

}  // namespace core
