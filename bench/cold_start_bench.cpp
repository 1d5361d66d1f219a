// Cold start: the wall time from starting the process to its exit after
// drawing and saving its first frame of "MainMenu" (`pillarleap --headless
// --frames 1 --screenshot FILE`), with a fresh preference file (made at exit)
// and with an existing one, beside the bare SDL program that opens the same
// offscreen renderer, draws one frame and saves it. The three are started
// with posix_spawn in turn, run after run, so a drift of the shared machine
// reaches all alike; each figure is the median of its runs. The saved
// pictures are checked: a run that drew nothing does not count.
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

bool drewPicture(const std::string& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    std::filesystem::remove(file, error);
    return size > 100;
}

void removeStore(const std::string& prefs) {
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefs + suffix, error);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_ColdStart(benchmark::State& state) {
    const auto tmp = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(getpid());
    const std::string fresh = (tmp / ("pillarleap-bench-cold-" + tag + ".sqlite3")).string();
    const std::string kept = (tmp / ("pillarleap-bench-kept-" + tag + ".sqlite3")).string();
    const std::string picture = (tmp / ("pillarleap-bench-cold-" + tag + ".png")).string();
    auto game = [&](const std::string& prefs) {
        return std::vector<std::string>{PL_BENCH_GAME_EXE, "--headless", "--frames", "1", "--scene", "MainMenu",
                                        "--screenshot", picture, "--prefs", prefs, "--data", PL_BENCH_DATA};
    };
    const std::vector<std::string> bare{PL_BENCH_BARE_SDL_EXE, picture};
    removeStore(kept);
    timeProcess(game(kept));  // the existing store, made once
    std::vector<double> freshMs, keptMs, bareMs;
    auto run = [&](const std::vector<std::string>& args, std::vector<double>& into) {
        const double t = timeProcess(args);
        if (t < 0 || !drewPicture(picture)) return false;
        into.push_back(t);
        return true;
    };
    for (auto _ : state) {
        removeStore(fresh);
        if (!run(game(fresh), freshMs) || !run(game(kept), keptMs) || !run(bare, bareMs)) {
            state.SkipWithError("a run failed or saved no picture");
            break;
        }
        state.SetIterationTime(freshMs.back() / 1000.0);
    }
    removeStore(fresh);
    removeStore(kept);
    if (freshMs.empty() || bareMs.size() != freshMs.size()) return;
    std::vector<double> freshOver, keptOver;
    for (std::size_t i = 0; i < freshMs.size(); ++i) {
        freshOver.push_back(freshMs[i] - bareMs[i]);
        keptOver.push_back(keptMs[i] - bareMs[i]);
    }
    state.counters["fresh_ms"] = median(freshMs);
    state.counters["existing_ms"] = median(keptMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["fresh_over_bare_ms"] = median(freshOver);
    state.counters["existing_over_bare_ms"] = median(keptOver);
    state.counters["runs"] = static_cast<double>(freshMs.size());
}
BENCHMARK(BM_ColdStart)->Iterations(runs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
