// Coroutines: C++20 routines that a behaviour owns and the engine resumes once a frame
// (step 6), each waiting on one of the waits below.
#pragma once

#include "engine/core/base/Pool.hpp"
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
        h.promise().setWait(wait.kind, &wait);
    }
    void await_resume() const noexcept {}
};

// The next frame's step 6. Only the kind is stored: the engine stamps the frame.
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class Promise> void await_suspend(std::coroutine_handle<Promise> h) noexcept {
        h.promise().setWait(WaitKind::NextFrame, nullptr);
    }
    void await_resume() const noexcept {}
};

// A wait of a length of scaled or real time, turned into a due time as it begins. The due
// time stays in the awaiter, which lives in the routine's frame while it waits.
template <WaitKind K> struct TimedAwaiter {
    double seconds = 0;
    alignas(8) double due = 0; // Seconds: game time; SecondsRealtime: real time
    bool await_ready() const noexcept { return false; }
    template <class Promise> void await_suspend(std::coroutine_handle<Promise> h) noexcept {
        const TimeState& t = *detail::currentTime;
        due = (K == WaitKind::Seconds ? t.time : t.realtime) + seconds;
        h.promise().setWait(K, &due);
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

template <class P> inline constexpr bool isPollablePointer = false;
template <class T>
inline constexpr bool isPollablePointer<std::shared_ptr<T>> = std::is_base_of_v<Pollable, T>;

// A routine; move-only owner of the coroutine frame. Runs at once up to its first wait.
class [[nodiscard]] Coroutine {
public:
    struct promise_type {
        // Read by the engine after every resume, so kept to one word and a simple routine's
        // frame to 48 bytes: the wait's kind in the low bits, and what it waits on (in the
        // routine's frame) in the rest. A routine that threw waits no more: the word then
        // holds its exception.
        promise_type() = default;
        promise_type(const promise_type&) = delete;
        promise_type& operator=(const promise_type&) = delete;
        ~promise_type() { takeError(); }

        [[nodiscard]] WaitKind waitKind() const { return WaitKind(word_ & kindMask); }
        // Until, Operation, Routine: the wait, or null.
        [[nodiscard]] const PolledWait* polled() const {
            return reinterpret_cast<const PolledWait*>(word_ & ~kindMask);
        }
        // Seconds: game time; SecondsRealtime: real time.
        [[nodiscard]] double due() const {
            auto* d = reinterpret_cast<const double*>(word_ & ~kindMask);
            return d ? *d : 0.0;
        }
        void setWait(WaitKind kind, const void* on) noexcept {
            word_ = reinterpret_cast<std::uintptr_t>(on) | std::uintptr_t(kind);
        }
        [[nodiscard]] bool failed() const { return waitKind() == WaitKind::Failed; }
        // The exception that ended the routine (once), or none.
        std::exception_ptr takeError() {
            if (!failed())
                return nullptr;
            std::unique_ptr<std::exception_ptr> held(
                reinterpret_cast<std::exception_ptr*>(word_ & ~kindMask));
            word_ = 0;
            return std::move(*held);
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
        // A routine that ended waits on nothing: a next-frame wait means it still runs.
        void return_void() noexcept { setWait(WaitKind::None, nullptr); }
        void unhandled_exception() noexcept {
            if (failed())
                return;
            auto held = std::make_unique<std::exception_ptr>(std::current_exception());
            setWait(WaitKind::Failed, held.release());
        }

        // `co_await op` where op is a shared_ptr to something Pollable (an async load).
        template <class T>
        requires std::is_base_of_v<Pollable, T>
            WaitAwaiter await_transform(const std::shared_ptr<T>& op) {
            return waitFor(op);
        }
        // Every other awaiter as it is; a forwarding reference would otherwise win over the
        // overload above for a shared_ptr lvalue or temporary.
        template <class A>
        A&& await_transform(A&& awaiter) noexcept
            requires(!isPollablePointer<std::remove_cvref_t<A>>) {
            return std::forward<A>(awaiter);
        }

    private:
        static constexpr std::uintptr_t kindMask = 7; // every WaitKind; pointees align to 8
        static_assert(std::uintptr_t(WaitKind::Failed) <= kindMask);
        static_assert(alignof(PolledWait) > kindMask && alignof(std::exception_ptr) > kindMask);
        std::uintptr_t word_ = 0;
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
