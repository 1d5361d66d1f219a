// The kernel's own costs: one named-message dispatch (and the heap
// allocations it makes, counted by this program's own operator new) for the
// same message again and for two messages in turn, a name longer than 16
// bytes, a type with many operations, messages to many objects in turn, with names written in
// the code as the game's are (hashed while compiling) and one name read from
// data (hashed at every send), beside a direct virtual call; and one frame of
// many objects with a trivial per-frame step.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/kernel/engine.h"
#include "core/kernel/reflect.h"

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

// A type with many operations, as the game's controller has (17): the one
// asked for is found among all of them.
class Busy : public core::Component {
public:
    static void describe(core::TypeBuilder<Busy>& t) {
        t.name("Busy");
        t.op("ChangeScore", &Busy::Add);
        t.op("UpdateScore", &Busy::Add);
        t.op("LevelUp", &Busy::Add);
        t.op("SetScoreMultiplier", &Busy::Add);
        t.op("Pause", &Busy::Add);
        t.op("Unpause", &Busy::Add);
        t.op("GameOver", &Busy::Add);
        t.op("Restart", &Busy::Add);
        t.op("MainMenu", &Busy::Add);
        t.op("Continue", &Busy::Add);
        t.op("ChangeContinues", &Busy::Add);
        t.op("SetPlayer", &Busy::Add);
        t.op("StartJump", &Busy::Add);
        t.op("EndJump", &Busy::Add);
        t.op("RescalePlayer", &Busy::Add);
        t.op("ActivatePowerup", &Busy::Add);
        t.op("SaveStats", &Busy::Add);
        t.op("AddToTheRunningTotalOfPoints", &Busy::Add);  // 28 bytes
        t.op("Sub", &Busy::Sub);
    }
    void Add(int n) { total += n; }
    void Sub(int n) { total -= n; }
    int total = 0;
};

struct DispatchCase {
    std::vector<core::MessageName> names;  // sent in turn
    int objects;                           // receivers sent to in turn
    bool fromData = false;                 // sent as text, as a name read from data is
};

// Sends `names` in turn to `objects` objects in turn, each holding Quiet,
// Busy and Quiet components: one of three answers.
void BM_Dispatch(benchmark::State& state, DispatchCase c) {
    core::Engine engine(quietConfig());
    std::vector<core::SceneObject*> targets;
    for (int i = 0; i < c.objects; ++i) {
        auto& o = engine.scene().createObject("Target");
        o.addComponent<Quiet>();
        o.addComponent<Busy>();
        o.addComponent<Quiet>();
        targets.push_back(&o);
    }
    const std::size_t names = c.names.size();
    std::vector<std::string> texts;
    for (const core::MessageName& n : c.names) texts.emplace_back(n.text());
    const core::Value arg(1.0f);
    for (auto* o : targets)
        for (const core::MessageName& n : c.names) o->sendMessage(n, arg);  // first-use caches filled outside the count
    // The order of the sends written out beforehand, so that the timed loop
    // steps through it without the divisions that picking them would cost.
    struct Send {
        core::SceneObject* target;
        std::size_t name;
    };
    std::vector<Send> order;
    for (std::size_t n = 0; n < names; ++n)
        for (auto* o : targets) order.push_back({o, n});
    const std::size_t allocationsBefore = allocationCount;
    std::size_t k = 0;
    for (auto _ : state) {
        const Send& send = order[k];
        if (++k == order.size()) k = 0;
        if (c.fromData) send.target->sendMessage(texts[send.name], arg);
        else send.target->sendMessage(c.names[send.name], arg);
    }
    const std::size_t allocations = allocationCount - allocationsBefore;
    benchmark::DoNotOptimize(targets.front()->getComponent<Busy>()->total);
    state.counters["allocsPerSend"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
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
BENCHMARK_CAPTURE(BM_Dispatch, SameMessageManyOps, DispatchCase{{"StartJump"}, 1});
BENCHMARK_CAPTURE(BM_Dispatch, TwoMessagesInTurn, DispatchCase{{"StartJump", "EndJump"}, 1});
BENCHMARK_CAPTURE(BM_Dispatch, LongName, DispatchCase{{"AddToTheRunningTotalOfPoints"}, 1});
BENCHMARK_CAPTURE(BM_Dispatch, LongNameInTurn, DispatchCase{{"AddToTheRunningTotalOfPoints", "Sub"}, 1});
BENCHMARK_CAPTURE(BM_Dispatch, ManyObjectsInTurn, DispatchCase{{"StartJump", "EndJump"}, 64});
BENCHMARK_CAPTURE(BM_Dispatch, LongNameFromData, DispatchCase{{"AddToTheRunningTotalOfPoints", "Sub"}, 1, true});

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
