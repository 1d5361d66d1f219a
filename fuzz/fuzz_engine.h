// The engine a fuzz target drives: the game session as the executable
// builds it, headless and quiet, on the shipped data, every game component
// registered, the standard modules on an offscreen output and no sound card.
#pragma once

#include <memory>

#include "core/kernel/engine.h"
#include "core/kernel/scene_manager.h"
#include "kit/test_game.h"

namespace fuzzing {

// The session's engine, kept alive by the session.
inline std::shared_ptr<core::Engine> makeEngine(std::unique_ptr<core::HostBridge> host = nullptr) {
    std::shared_ptr<Pillarleap::GameSession> session =
        testing_support::TestGame::shipped(PL_SOURCE_DATA).seed(5489).size(64, 64).host(std::move(host)).session();
    return std::shared_ptr<core::Engine>(session, &session->engine());
}

}  // namespace fuzzing
