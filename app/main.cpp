// pillarleap: the game's executable. Reads the command line, builds the
// game session it asks for and runs it.
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "browser_loop.h"
#include "command_line.h"
#include "launch.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // One heap for every thread: the picture decoders' helper threads would
    // each get a heap of their own from glibc, which keeps what they freed
    // (about 6 MiB of the start's peak resident memory, with nothing gained:
    // they allocate a few buffers a picture, so there is nothing to contend).
    mallopt(M_ARENA_MAX, 1);
#endif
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
