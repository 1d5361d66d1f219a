// Reading the native-ad button path list: a list of N lines, each path
// distinct but one in ten repeating an earlier one, is split and each path
// stored once, as the main menu's UIListener does at its load.
#include <string>

#include <benchmark/benchmark.h>

#include "ads/ui_listener.h"

namespace {

std::string buttonList(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        const int n = i % 10 == 9 ? i / 2 : i;
        text += "Canvas/Panel" + std::to_string(n % 97) + "/Button" + std::to_string(n) + "\r\n";
    }
    return text;
}

void BM_ParseButtonPathList(benchmark::State& state) {
    const std::string text = buttonList(static_cast<int>(state.range(0)));
    std::size_t kept = 0;
    for (auto _ : state) {
        const auto entries = UIListener::parseButtonPathList(text);
        kept = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["paths_kept"] = static_cast<double>(kept);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseButtonPathList)->Arg(1000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
