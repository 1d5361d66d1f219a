// Cold start: the wall time from starting the process to its exit after the
// first frame of "MainMenu" (`pillarleap --headless --frames 1`, a fresh
// preference file in /tmp), beside the bare SDL program that opens the same
// offscreen renderer and presents one frame. Both are started with
// posix_spawn; each figure is the median of its runs.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int runs = 21;

// Milliseconds from spawn to exit, or a negative number when it failed.
double timeProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

void medianStart(benchmark::State& state, const std::vector<std::string>& args, const std::string& prefs) {
    std::vector<double> ms;
    for (auto _ : state) {
        if (!prefs.empty()) std::filesystem::remove(prefs);
        const double t = timeProcess(args);
        if (t < 0) {
            state.SkipWithError(("could not run " + args[0]).c_str());
            return;
        }
        ms.push_back(t);
        state.SetIterationTime(t / 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["min_ms"] = ms.front();
    state.counters["runs"] = static_cast<double>(ms.size());
    if (!prefs.empty())
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefs + suffix);
}

void BM_ColdStartGame(benchmark::State& state) {
    const std::string prefs = (std::filesystem::temp_directory_path() /
                               ("pillarleap-bench-cold-" + std::to_string(getpid()) + ".sqlite3"))
                                  .string();
    medianStart(state, {PL_BENCH_GAME_EXE, "--headless", "--frames", "1", "--scene", "MainMenu", "--prefs", prefs,
                        "--data", PL_BENCH_DATA},
                prefs);
}
BENCHMARK(BM_ColdStartGame)->Iterations(runs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ColdStartBareSdl(benchmark::State& state) { medianStart(state, {PL_BENCH_BARE_SDL_EXE}, ""); }
BENCHMARK(BM_ColdStartBareSdl)->Iterations(runs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
