// How many named messages a minute of live play sends: the autoplay bot
// plays the real "Game" scene as the live frame does (1/60 s frames, seed
// 42), at skill 1 and at a person's skill (0.7), over the first ten
// simulated minutes. A watcher of the engine's messages counts every send,
// by name; the counters are per simulated minute and per frame, the names
// (the ten most sent) go to stderr. It times nothing: the figure says what a
// per-send trick could at most be worth on the live frame.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "autoplay/autoplay_bot.h"
#include "core/kernel/scene_manager.h"
#include "game_bench_support.h"

namespace {

constexpr int framesPerSecond = 60;
constexpr int minutes = 10;

void messageSends(benchmark::State& state, double skill) {
    for (auto _ : state) {
        bench_support::GameEngineOptions options;
        options.fixedFrameTime = 1.0 / framesPerSecond;
        bench_support::GameEngine engine = bench_support::makeGameEngine(std::move(options));
        if (!engine->scenes().loadNow("Game")) {
            state.SkipWithError("the Game scene did not load");
            return;
        }
        Pillarleap::BotSettings settings;
        settings.skill = skill;
        settings.seed = 42;
        Pillarleap::AutoplayBot bot(*engine, settings);
        std::map<std::string, long long, std::less<>> byName;
        long long sends = 0;
        const auto watcher = engine->addMessageObserver([&](core::SceneObject&, std::string_view message, const core::Value&) {
            ++sends;
            auto it = byName.find(message);
            if (it == byName.end()) it = byName.emplace(std::string(message), 0).first;
            ++it->second;
        });
        const long long frames = static_cast<long long>(minutes) * 60 * framesPerSecond;
        for (long long f = 0; f < frames; ++f) {
            bot.beforeFrame();
            engine->step(1);
        }
        engine->removeMessageObserver(watcher);
        state.counters["sendsPerMinute"] = static_cast<double>(sends) / minutes;
        state.counters["sendsPerFrame"] = static_cast<double>(sends) / static_cast<double>(frames);
        state.counters["landingsPerMinute"] = bot.stats().landings / static_cast<double>(minutes);
        std::vector<std::pair<long long, std::string>> ranked;
        for (const auto& [name, count] : byName) ranked.emplace_back(count, name);
        std::sort(ranked.rbegin(), ranked.rend());
        std::fprintf(stderr, "skill %.1f, per simulated minute:", skill);
        for (std::size_t i = 0; i < ranked.size() && i < 10; ++i)
            std::fprintf(stderr, " %s %.1f", ranked[i].second.c_str(), static_cast<double>(ranked[i].first) / minutes);
        std::fprintf(stderr, " (%zu names)\n", ranked.size());
    }
}

}  // namespace

BENCHMARK_CAPTURE(messageSends, skill_1, 1.0)->Name("BM_MessageSends/skill:1")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(messageSends, skill_0_7, 0.7)->Name("BM_MessageSends/skill:0.7")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
