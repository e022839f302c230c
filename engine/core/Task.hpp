#pragma once

#include "engine/core/Handle.hpp"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class CoroutineScheduler;
struct CoroutineEntry;

/// Identifies a started coroutine; zero is none.
struct CoroutineHandle {
    std::uint64_t id = 0;
    [[nodiscard]] bool IsNull() const { return id == 0; }
    bool operator==(const CoroutineHandle&) const = default;
};

/// A routine of the World's scheduler. Lazily started: pass it to Component::StartCoroutine, or
/// co_await it inside another Task to run it as a nested routine (the caller resumes when it ends).
/// Take parameters by value: references dangle after the first suspension.
class Task {
public:
    struct promise_type;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Task::promise_type> finished) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        CoroutineEntry* entry = nullptr;
        std::coroutine_handle<> continuation;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception();
    };

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> coroutine) : handle(coroutine) {}
    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool await_ready() const noexcept { return !handle || handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}

    [[nodiscard]] std::coroutine_handle<promise_type> Coroutine() const { return handle; }

private:
    std::coroutine_handle<promise_type> handle;
};

enum class WaitKind { None, NextFrame, ScaledSeconds, RealSeconds, EndOfFrame, FixedStep, Predicate };

/// One started coroutine and what it waits for. Owned by the scheduler.
struct CoroutineEntry {
    std::uint64_t id = 0;
    CoroutineScheduler* scheduler = nullptr;
    Task root;
    std::coroutine_handle<> current;  ///< innermost routine to resume
    Handle<Component> owner;
    bool hasOwner = false;
    WaitKind wait = WaitKind::None;
    double wakeTime = 0.0;
    std::uint64_t readyFrame = 0;
    std::function<bool()> predicate;
    bool isPredicateInverted = false;
    bool isFinished = false;
    bool isStopped = false;
    bool isFailed = false;
    bool isRunning = false;
};

/// Base of the waits below: records the wait on the routine's entry and suspends.
struct WaitAwaiter {
    WaitKind kind = WaitKind::NextFrame;
    double seconds = 0.0;
    std::function<bool()> predicate;
    bool isInverted = false;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> waiting);
    void await_resume() const noexcept {}
};

/// Waits the given seconds of scaled time (frozen while the time scale is 0).
[[nodiscard]] WaitAwaiter Seconds(double seconds);
/// Waits the given seconds of real time, whatever the time scale.
[[nodiscard]] WaitAwaiter RealSeconds(double seconds);
/// Resumes in the next frame, after Update.
[[nodiscard]] WaitAwaiter NextFrame();
/// Resumes after this frame has been rendered.
[[nodiscard]] WaitAwaiter EndOfFrame();
/// Resumes after the next physics step.
[[nodiscard]] WaitAwaiter NextFixedStep();
/// Checks the predicate once a frame (after Update), from the next frame on, until it holds.
[[nodiscard]] WaitAwaiter WaitUntil(std::function<bool()> predicate);
/// Waits while the predicate holds.
[[nodiscard]] WaitAwaiter WaitWhile(std::function<bool()> predicate);

}  // namespace engine
