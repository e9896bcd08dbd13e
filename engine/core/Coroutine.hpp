// Coroutines: C++20 routines that a behaviour owns and the engine resumes once a frame
// (step 6), each waiting on one of the waits below.
#pragma once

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
    Kind kind = Kind::None;
    double seconds = 0;           // requested length (Seconds, SecondsRealtime)
    double due = 0;               // game time (Seconds) or real time (SecondsRealtime)
    std::uint64_t sinceFrame = 0; // frame the wait began in
    std::function<bool()> predicate;
    std::shared_ptr<const Pollable> operation;
    CoroutineId routine = 0;
};

namespace detail {
// Stamps a wait with the current frame and turns its length into a due time.
void armWait(Wait& wait);
} // namespace detail

struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    template <class Promise> void await_suspend(std::coroutine_handle<Promise> h) {
        detail::armWait(wait);
        h.promise().wait = std::move(wait);
    }
    void await_resume() const noexcept {}
};

// The next frame's step 6.
[[nodiscard]] WaitAwaiter nextFrame();
// `seconds` of scaled game time (stands still at time scale 0).
[[nodiscard]] WaitAwaiter waitForSeconds(float seconds);
// `seconds` of real time.
[[nodiscard]] WaitAwaiter waitForSecondsRealtime(float seconds);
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
        Wait wait;
        std::exception_ptr error;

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
