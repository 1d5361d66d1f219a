// Timed routines: C++20 coroutines that a component runs across frames.
//
//   core::Routine Blink(float seconds) {
//       co_await core::waitSeconds(seconds);    // game time: stands still at time scale 0
//       co_await core::waitRealSeconds(0.5f);  // real time: runs on while paused
//       co_await core::nextFrame();
//       co_await core::nextFixedStep();        // resumes right after the next physics step
//   }
//
// A routine is started with Component::startRoutine (or by a named message to
// an operation returning Routine); it runs at once up to its first wait. Every
// wait resumes in a later frame than the one that started it, even a wait of
// 0 seconds. A routine ends when it returns, when it is stopped, or when its
// component's object is deactivated or destroyed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace core {

class RoutineScheduler;

enum class WaitKind : std::uint8_t { None, Frame, GameSeconds, RealSeconds, FixedStep };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double seconds = 0;    // for timed waits: how long, fixed when the wait begins
    double until = 0;      // for timed waits: the clock value to reach
    std::uint64_t frame = 0;  // the frame in which the wait began
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        RoutineScheduler* scheduler = nullptr;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Hands the coroutine over to a scheduler.
    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    Handle handle_;
};

// Awaitable produced by the wait functions below.
struct Wait {
    WaitKind kind;
    double seconds = 0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

inline Wait nextFrame() { return {WaitKind::Frame}; }
inline Wait nextFixedStep() { return {WaitKind::FixedStep}; }
inline Wait waitSeconds(double gameSeconds) { return {WaitKind::GameSeconds, gameSeconds}; }
inline Wait waitRealSeconds(double realSeconds) { return {WaitKind::RealSeconds, realSeconds}; }

}  // namespace core
