// The advertising layer's components, registered for scene data and messages.
#pragma once

namespace core {
class ComponentTypes;
}

// Registers AdEmpty, UIListener, chapingAD, GameOver and plat.
void registerAdComponents(core::ComponentTypes& types);
