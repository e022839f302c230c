/*
 * Lets routines suspend, nest and wait by writing their state into the CoroutineEntry they share
 * with the scheduler. Awaiting a Task links the child to its parent and moves entry->current down
 * to it; finishing moves it back up. A wait stores its condition in the entry and suspends,
 * leaving the scheduler to resume the routine.
 */
#include "engine/core/Task.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/CoroutineScheduler.hpp"
#include "engine/log/Log.hpp"

#include <exception>

namespace engine {

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(std::coroutine_handle<Task::promise_type> finished) noexcept {
    promise_type& promise = finished.promise();
    CoroutineEntry* entry = promise.entry;
    // After a failure or a stop the parent is not resumed, so an exception in a nested routine
    // ends the whole coroutine instead of reaching its caller.
    if (!entry || entry->isFailed || entry->isStopped) return std::noop_coroutine();
    if (promise.continuation) {
        entry->current = promise.continuation;
        return promise.continuation;
    }
    entry->isFinished = true;
    return std::noop_coroutine();
}

void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& error) {
        log::Error("coroutine", "coroutine stopped by an exception: {}", error.what());
    } catch (...) {
        log::Error("coroutine", "coroutine stopped by an unknown exception");
    }
    if (entry) entry->isFailed = true;
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (handle) handle.destroy();
        handle = std::exchange(other.handle, {});
    }
    return *this;
}

Task::~Task() {
    if (handle) handle.destroy();
}

std::coroutine_handle<> Task::await_suspend(std::coroutine_handle<promise_type> parent) {
    CoroutineEntry* entry = parent.promise().entry;
    handle.promise().entry = entry;
    handle.promise().continuation = parent;
    if (entry) entry->current = handle;
    // Returning the child's handle starts it at once, within the same resume and without deepening
    // the stack.
    return handle;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Task::promise_type> waiting) {
    CoroutineEntry* entry = waiting.promise().entry;
    Assert(entry != nullptr, "co_await outside a started coroutine");
    if (!entry) return;
    const Time& clock = entry->scheduler->Clock();
    entry->current = waiting;
    entry->wait = kind;
    // The default is the next frame, even for Seconds(0): a wait begun in frame 10 gets readyFrame
    // 11.
    entry->readyFrame = clock.frameCount + 1;
    entry->predicate = std::move(predicate);
    entry->isPredicateInverted = isInverted;
    if (kind == WaitKind::ScaledSeconds) entry->wakeTime = clock.time + seconds;
    if (kind == WaitKind::RealSeconds) entry->wakeTime = clock.realtimeSinceStartup + seconds;
    // These two points may still lie ahead in the current frame, so a wait begun in frame 10 keeps
    // 10.
    if (kind == WaitKind::EndOfFrame || kind == WaitKind::FixedStep) entry->readyFrame = clock.frameCount;
}

WaitAwaiter Seconds(double seconds) { return WaitAwaiter{WaitKind::ScaledSeconds, seconds, {}, false}; }
WaitAwaiter RealSeconds(double seconds) { return WaitAwaiter{WaitKind::RealSeconds, seconds, {}, false}; }
WaitAwaiter NextFrame() { return WaitAwaiter{WaitKind::NextFrame, 0.0, {}, false}; }
WaitAwaiter EndOfFrame() { return WaitAwaiter{WaitKind::EndOfFrame, 0.0, {}, false}; }
WaitAwaiter NextFixedStep() { return WaitAwaiter{WaitKind::FixedStep, 0.0, {}, false}; }
WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    return WaitAwaiter{WaitKind::Predicate, 0.0, std::move(predicate), false};
}
WaitAwaiter WaitWhile(std::function<bool()> predicate) {
    return WaitAwaiter{WaitKind::Predicate, 0.0, std::move(predicate), true};
}

}  // namespace engine
