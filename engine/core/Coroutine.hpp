// Coroutines: C++20 routines that a behaviour owns and the engine resumes once a frame
// (step 6), each waiting on one of the waits below.
#pragma once

#include "engine/core/Pool.hpp"
#include "engine/time/TimeState.hpp"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

// Names a running routine; 0 names none.
using CoroutineId = std::uint64_t;

// Something a routine can wait on that finishes by itself (an async scene load, a download).
class Pollable {
public:
    virtual ~Pollable() = default;
    [[nodiscard]] virtual bool isDone() const = 0;
};

// What a suspended routine waits for. Every wait lasts at least until the next frame.
struct Wait {
    enum class Kind { None, NextFrame, Seconds, SecondsRealtime, Until, Operation, Routine };
    // What the engine reads every frame comes first, to share a cache line with the frame's
    // resume pointer.
    Kind kind = Kind::None;
    std::uint64_t sinceFrame = 0; // frame the wait began in
    double due = 0;               // game time (Seconds) or real time (SecondsRealtime)
    double seconds = 0;           // requested length (Seconds, SecondsRealtime)
    CoroutineId routine = 0;
    std::function<bool()> predicate;
    std::shared_ptr<const Pollable> operation;
};

namespace detail {
// Stamps a wait with the current frame and turns its length into a due time.
inline void armWait(Wait& wait) {
    const TimeState& t = *currentTime;
    wait.sinceFrame = t.frameCount;
    if (wait.kind == Wait::Kind::Seconds)
        wait.due = t.time + wait.seconds;
    else if (wait.kind == Wait::Kind::SecondsRealtime)
        wait.due = t.realtime + wait.seconds;
}
} // namespace detail

struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    template <class Promise> void await_suspend(std::coroutine_handle<Promise> h) {
        // Field by field: most waits carry no predicate or operation to move.
        Wait& w = h.promise().wait;
        w.kind = wait.kind;
        w.seconds = wait.seconds;
        w.routine = wait.routine;
        if (wait.predicate || w.predicate)
            w.predicate = std::move(wait.predicate);
        if (wait.operation || w.operation)
            w.operation = std::move(wait.operation);
        detail::armWait(w);
    }
    void await_resume() const noexcept {}
};

// A wait that carries only a kind and a length: nothing to move into the promise.
struct TimedAwaiter {
    Wait::Kind kind;
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    template <class Promise> void await_suspend(std::coroutine_handle<Promise> h) {
        Wait& w = h.promise().wait;
        w.kind = kind;
        w.seconds = seconds;
        detail::armWait(w);
    }
    void await_resume() const noexcept {}
};

// The next frame's step 6.
[[nodiscard]] inline TimedAwaiter nextFrame() {
    return {Wait::Kind::NextFrame};
}
// `seconds` of scaled game time (stands still at time scale 0).
[[nodiscard]] inline TimedAwaiter waitForSeconds(float seconds) {
    return {Wait::Kind::Seconds, seconds};
}
// `seconds` of real time.
[[nodiscard]] inline TimedAwaiter waitForSecondsRealtime(float seconds) {
    return {Wait::Kind::SecondsRealtime, seconds};
}
// Until `predicate` is true, tested once a frame from the next frame on.
[[nodiscard]] WaitAwaiter waitUntil(std::function<bool()> predicate);
// Until `operation` is done.
[[nodiscard]] WaitAwaiter waitFor(std::shared_ptr<const Pollable> operation);
// Until the routine `id` has ended.
[[nodiscard]] WaitAwaiter waitForRoutine(std::uint64_t id);

// A routine; move-only owner of the coroutine frame. Runs at once up to its first wait.
class [[nodiscard]] Coroutine {
public:
    struct promise_type {
        std::exception_ptr error;
        Wait wait;

        static void* operator new(std::size_t bytes) { return pool::allocate(bytes); }
        static void operator delete(void* p, std::size_t bytes) noexcept {
            pool::release(p, bytes);
        }

        Coroutine get_return_object() {
            return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        // `co_await op` where op is a shared_ptr to something Pollable (an async load).
        template <class T>
        requires std::is_base_of_v<Pollable, T>
            WaitAwaiter await_transform(const std::shared_ptr<T>& op) {
            return waitFor(op);
        }
        template <class A> A&& await_transform(A&& awaiter) noexcept {
            return std::forward<A>(awaiter);
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine() = default;
    Coroutine(Coroutine&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    Coroutine& operator=(Coroutine&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, {});
        }
        return *this;
    }
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ~Coroutine() { reset(); }

    [[nodiscard]] bool valid() const { return bool(h_); }
    [[nodiscard]] bool done() const { return !h_ || h_.done(); }
    [[nodiscard]] promise_type& promise() const { return h_.promise(); }
    void resume() { h_.resume(); }
    [[nodiscard]] Handle handle() const { return h_; }

private:
    explicit Coroutine(Handle h) : h_(h) {}
    void reset() {
        if (h_)
            h_.destroy();
        h_ = {};
    }
    Handle h_;
};

} // namespace engine
