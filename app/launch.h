// From the command line's options to the session they ask for: where the
// game's data are, which store the run keeps its records in, which output,
// sound and players it has, and how long it runs.
#pragma once

#include <memory>
#include <string>

#include "core/log/log.h"

#include "command_line.h"
#include "game/game_session.h"

namespace app {

struct Launch {
    // What the store says while it opens, before the engine's own log
    // exists; the store keeps it, so it outlives the session.
    std::unique_ptr<core::Log> bootLog = std::make_unique<core::Log>();
    Pillarleap::SessionOptions session;
    Pillarleap::RunLimits limits;
    // Not 0: the status to exit with at once, what was wrong said on stderr
    // (a usage error, a replay that cannot be read, no data, no display).
    int exitStatus = 0;
};

Launch launchFor(const Options& options);

}  // namespace app
