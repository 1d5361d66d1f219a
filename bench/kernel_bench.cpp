// The kernel's own costs: one named-message dispatch (and the heap
// allocations it makes, counted by this program's own operator new), and one
// frame of many objects with a trivial per-frame step.
#include <cstddef>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "core/engine/engine.h"
#include "core/message/reflect.h"

namespace {
// Every allocation through operator new in this program; single-threaded.
std::size_t allocationCount = 0;
}  // namespace

// GCC 12 takes the forwarding below for a mismatched pair once it inlines a
// sized delete into a new-expression's caller; both ends are ours and match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// Out of line, so that the compiler never pairs a new-expression with free().
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
#pragma GCC diagnostic pop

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
    o.sendMessage("Add", arg);  // any first-use caches filled outside the count
    const std::size_t allocationsBefore = allocationCount;
    for (auto _ : state) {
        o.sendMessage("Add", arg);
    }
    const std::size_t allocations = allocationCount - allocationsBefore;
    benchmark::DoNotOptimize(counter.total);
    state.counters["allocsPerSend"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MessageDispatch);

void BM_DirectVirtualCall(benchmark::State& state) {
    struct Base {
        virtual ~Base() = default;
        virtual void add(int n) = 0;
    };
    struct Impl : Base {
        int total = 0;
        // Kept a real call: inlined behind a speculative devirtualisation the
        // reference would be a compare and an add, not a call.
        [[gnu::noinline]] void add(int n) override { total += n; }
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
