// A preference write as the frame thread sees it: frames of an engine on a
// real SqlitePrefStore file in /tmp in which one component writes one value
// (as a pickup does mid-run), beside the same frames without the write. Each
// frame is timed on its own so the p99 shows any frame that waits on the
// disk. A write that has returned must survive the process being killed: a
// child process writes, kills itself with SIGKILL, and the value is read back.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/kernel/engine.h"
#include "core/kernel/reflect.h"
#include "core/prefs/sqlite_pref_store.h"

namespace {

class PrefWriter : public core::Component {
public:
    static void describe(core::TypeBuilder<PrefWriter>& t) { t.name("PrefWriter"); }

protected:
    void update() override { engine().prefs().setInt("BenchTokens", ++written_); }

private:
    int written_ = 0;
};

std::string storePath(const char* name) {
    return (std::filesystem::temp_directory_path() / ("pillarleap-bench-" + std::to_string(getpid()) + "-" + name))
        .string();
}

void removeStore(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1));
    return samples[at];
}

void timedFrames(benchmark::State& state, bool write) {
    const std::string path = storePath(write ? "write.sqlite3" : "empty.sqlite3");
    removeStore(path);
    {
        core::Log storeLog;
        core::EngineConfig config;
        config.logToStderr = false;
        config.prefs = core::SqlitePrefStore::open(path, storeLog);
        core::Engine engine(std::move(config));
        auto& o = engine.scene().createObject("Store user");
        if (write) o.addComponent<PrefWriter>();
        engine.step(2);
        std::vector<double> frameMicros;
        frameMicros.reserve(static_cast<std::size_t>(state.max_iterations));
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            engine.step(1);
            frameMicros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["p50_us"] = percentile(frameMicros, 0.50);
        state.counters["p99_us"] = percentile(frameMicros, 0.99);
        state.counters["max_us"] = percentile(frameMicros, 1.0);
        state.counters["saving"] = static_cast<core::SqlitePrefStore&>(engine.prefs()).saving() ? 1 : 0;
    }
    removeStore(path);
}

void BM_FrameWithPrefWrite(benchmark::State& state) { timedFrames(state, true); }
void BM_EmptyFrame(benchmark::State& state) { timedFrames(state, false); }
BENCHMARK(BM_FrameWithPrefWrite)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyFrame)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// 1 when a value whose write returned is read back after the writer was killed.
void BM_WriteSurvivesKill(benchmark::State& state) {
    const std::string path = storePath("kill.sqlite3");
    constexpr int value = 424242;
    int survived = 0, trials = 0;
    for (auto _ : state) {
        removeStore(path);
        const pid_t child = fork();
        if (child == 0) {
            core::Log log;
            auto store = core::SqlitePrefStore::open(path, log);
            store->setInt("BenchKilled", value);
            raise(SIGKILL);
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        core::Log log;
        auto store = core::SqlitePrefStore::open(path, log);
        ++trials;
        if (WIFSIGNALED(status) && store->getInt("BenchKilled", 0) == value) ++survived;
    }
    removeStore(path);
    state.counters["survived"] = trials ? static_cast<double>(survived) / trials : 0;
}
BENCHMARK(BM_WriteSurvivesKill)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
