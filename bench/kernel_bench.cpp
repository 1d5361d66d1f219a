// The kernel's own costs: one named-message dispatch, and one frame of many
// objects with a trivial per-frame step.
#include <benchmark/benchmark.h>

#include "core/engine/engine.h"
#include "core/message/reflect.h"

namespace {

class Counter : public core::Component {
public:
    static void describe(core::TypeBuilder<Counter>& t) {
        t.name("Counter");
        t.op("Add", &Counter::Add);
    }
    void Add(int n) { total += n; }
    int total = 0;

protected:
    void update() override { ++total; }
};

class Quiet : public core::Component {
public:
    static void describe(core::TypeBuilder<Quiet>& t) { t.name("Quiet"); }
};

core::EngineConfig quietConfig() {
    core::EngineConfig c;
    c.logToStderr = false;
    return c;
}

void BM_MessageDispatch(benchmark::State& state) {
    core::Engine engine(quietConfig());
    auto& o = engine.scene().createObject("Target");
    o.addComponent<Quiet>();
    auto& counter = o.addComponent<Counter>();
    o.addComponent<Quiet>();
    const core::Value arg(1.0f);
    for (auto _ : state) {
        o.sendMessage("Add", arg);
    }
    benchmark::DoNotOptimize(counter.total);
}
BENCHMARK(BM_MessageDispatch);

void BM_DirectVirtualCall(benchmark::State& state) {
    struct Base {
        virtual ~Base() = default;
        virtual void add(int n) = 0;
    };
    struct Impl : Base {
        int total = 0;
        void add(int n) override { total += n; }
    };
    Impl impl;
    Base* volatile base = &impl;
    for (auto _ : state) base->add(1);
    benchmark::DoNotOptimize(impl.total);
}
BENCHMARK(BM_DirectVirtualCall);

void BM_FrameOfObjects(benchmark::State& state) {
    core::Engine engine(quietConfig());
    for (int i = 0; i < state.range(0); ++i) engine.scene().createObject("O").addComponent<Counter>();
    engine.step();
    for (auto _ : state) engine.step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfObjects)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
