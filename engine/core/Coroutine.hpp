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
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

// Names a running routine; 0 names none. Ids grow in start order.
using CoroutineId = std::uint64_t;

// Something a routine can wait on that finishes by itself (an async scene load, a download).
class Pollable {
public:
    virtual ~Pollable() = default;
    [[nodiscard]] virtual bool isDone() const = 0;
};

// What a suspended routine waits for. Every wait lasts at least until the next frame.
enum class WaitKind : std::uint8_t {
    None,
    NextFrame,
    Seconds,
    SecondsRealtime,
    Until,
    Operation,
    Routine,
    Failed // ended by an exception
};

// A wait tested every frame. The awaiter lives in the routine's frame while it waits, so
// the promise only points at it and routines that never poll carry none of this.
struct PolledWait {
    WaitKind kind = WaitKind::Until;
    CoroutineId routine = 0;
    std::function<bool()> predicate;
    std::shared_ptr<const Pollable> operation;
};

struct WaitAwaiter {
    PolledWait wait;
    bool await_ready() const noexcept { return false; }
    template <class Promise> void await_suspend(std::coroutine_handle<Promise> h) noexcept {
        auto& p = h.promise();
        p.waitKind = wait.kind;
        p.polled = &wait;
    }
    void await_resume() const noexcept {}
};

// The next frame's step 6. Only the kind is stored: the engine stamps the frame.
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class Promise> void await_suspend(std::coroutine_handle<Promise> h) noexcept {
        h.promise().waitKind = WaitKind::NextFrame;
    }
    void await_resume() const noexcept {}
};

// A wait of a length of scaled or real time, turned into a due time as it begins. The due
// time is written straight into the promise: nothing is copied there and read back wide.
template <WaitKind K> struct TimedAwaiter {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    template <class Promise> void await_suspend(std::coroutine_handle<Promise> h) noexcept {
        auto& p = h.promise();
        const TimeState& t = *detail::currentTime;
        p.waitKind = K;
        p.due = (K == WaitKind::Seconds ? t.time : t.realtime) + seconds;
    }
    void await_resume() const noexcept {}
};

// The next frame's step 6.
[[nodiscard]] inline NextFrameAwaiter nextFrame() {
    return {};
}
// `seconds` of scaled game time (stands still at time scale 0).
[[nodiscard]] inline TimedAwaiter<WaitKind::Seconds> waitForSeconds(float seconds) {
    return {seconds};
}
// `seconds` of real time.
[[nodiscard]] inline TimedAwaiter<WaitKind::SecondsRealtime> waitForSecondsRealtime(float seconds) {
    return {seconds};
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
        // Read by the engine after every resume: kept to 16 bytes, so that the frame of a
        // simple routine is small. A routine that threw waits no more, so its exception
        // shares the space of the wait.
        WaitKind waitKind = WaitKind::None;
        union {
            double due = 0;           // Seconds: game time; SecondsRealtime: real time
            const PolledWait* polled; // Until, Operation, Routine
            std::exception_ptr error; // Failed
        };

        promise_type() {}
        promise_type(const promise_type&) = delete;
        promise_type& operator=(const promise_type&) = delete;
        ~promise_type() {
            if (waitKind == WaitKind::Failed)
                error.~exception_ptr();
        }
        [[nodiscard]] bool failed() const { return waitKind == WaitKind::Failed; }
        // The exception that ended the routine (once), or none.
        std::exception_ptr takeError() {
            if (waitKind != WaitKind::Failed)
                return nullptr;
            std::exception_ptr e = std::move(error);
            error.~exception_ptr();
            waitKind = WaitKind::None;
            due = 0;
            return e;
        }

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
        void unhandled_exception() noexcept {
            if (waitKind == WaitKind::Failed)
                return;
            new (&error) std::exception_ptr(std::current_exception());
            waitKind = WaitKind::Failed;
        }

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
    // Gives up ownership of the frame (the scheduler keeps the handle from here on).
    [[nodiscard]] Handle release() { return std::exchange(h_, {}); }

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
