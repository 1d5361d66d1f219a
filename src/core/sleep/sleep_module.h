// The sleep module's entry point: trees far from the camera leave the frame.
#pragma once

namespace core {

class Engine;

// Adds the OffscreenSleepSystem and registers SleepOffscreen for scene data.
// Install it after physics, animation and rendering, the systems it pauses
// (see tree_sleep.h), so that its pass runs after theirs in a frame's
// beginning. Call once per engine.
void installSleep(Engine& engine);

}  // namespace core
