// Every component of the game, registered for scene data and named messages
// in one call (the executable, the end-to-end tests and the benchmarks).
#pragma once

namespace core {
class ComponentTypes;
}

namespace Pillarleap {

void registerGameComponents(core::ComponentTypes& types);

}  // namespace Pillarleap
