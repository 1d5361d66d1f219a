// pillarleap: the game's executable. Reads the command line, builds the
// game session it asks for and runs it.
#include <cstdio>

#include "browser_loop.h"
#include "command_line.h"
#include "launch.h"

int main(int argc, char** argv) {
    app::CommandLine commandLine = app::parseCommandLine(argc, argv);
    if (commandLine.exitStatus) return *commandLine.exitStatus;

    app::Launch launch = app::launchFor(commandLine.options);
    if (launch.exitStatus) return launch.exitStatus;

    auto built = Pillarleap::GameSession::build(std::move(launch.session));
    if (!built.session) {
        if (built.usage) return app::usageError(built.error);
        std::fprintf(stderr, "pillarleap: %s\n", built.error.c_str());
        return built.status;
    }
    app::answerPage(built.session->engine());
    return built.session->run(launch.limits);
}
