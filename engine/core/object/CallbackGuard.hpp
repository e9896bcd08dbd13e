// CallbackGuard: runs component callbacks so that what they throw is logged and ends only
// that callback, and knows which callback is running (what a refusal names). The engine,
// the scheduler and wired events all call through it.
#pragma once

#include <exception>
#include <stdexcept>
#include <utility>

namespace engine {

class Component;

// Thrown by createGameObject past settings().maxObjects, after the refusal is logged; the
// engine ends the callback quietly (instantiate returns nullptr instead).
class ObjectLimitReached : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A component callback or routine that is running, as a refusal names it.
struct Caller {
    Component* component = nullptr;
    const char* callback = nullptr; // "update", "a coroutine", "invoke 'offGo'"
};

class CallbackGuard {
public:
    // The component callback running now (the innermost), or none; what a refusal names.
    // Routines being resumed are not marked here (their scheduler knows them).
    [[nodiscard]] static Caller caller() { return caller_; }
    // Marks `component` as the caller while it lives.
    class CallerScope {
    public:
        CallerScope(Component& component, const char* callback) : outer_(caller_) {
            caller_ = {&component, callback};
        }
        ~CallerScope() { caller_ = outer_; }
        CallerScope(const CallerScope&) = delete;
        CallerScope& operator=(const CallerScope&) = delete;

    private:
        Caller outer_;
    };
    // Runs `fn` as callback `callback` of `component`, logging anything it throws.
    template <class F> static void guarded(Component& component, const char* callback, F&& fn) {
        CallerScope scope(component, callback);
        guardedUnmarked(component, callback, std::forward<F>(fn));
    }
    // The same without marking the caller: for the per-frame passes, whose list knows the
    // component it visits, so the hottest calls pay nothing for it.
    template <class F>
    static void guardedUnmarked(Component& component, const char* callback, F&& fn) {
        try {
            fn();
        } catch (const ObjectLimitReached&) {
            // Logged once per caller where it was refused.
        } catch (const std::exception& e) {
            reportThrow(component, callback, e.what());
        } catch (...) {
            reportThrow(component, callback, "unknown exception");
        }
    }
    // Logs an exception that left callback `callback` of `component`.
    static void reportThrow(Component& component, const char* callback, const char* what);

private:
    static inline Caller caller_;
};

} // namespace engine
