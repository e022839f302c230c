#pragma once

#include "engine/core/Task.hpp"
#include "engine/core/Time.hpp"

#include <memory>
#include <vector>

namespace engine {

/// Runs a World's coroutines at the points of the frame their waits name. Stopping only marks a
/// routine; frames are freed between passes, never while one of them runs.
class CoroutineScheduler {
public:
    explicit CoroutineScheduler(const Time& time) : time(time) {}
    ~CoroutineScheduler();
    CoroutineScheduler(const CoroutineScheduler&) = delete;
    CoroutineScheduler& operator=(const CoroutineScheduler&) = delete;

    /// Starts the task and runs it up to its first wait. A null owner means nobody stops it but
    /// Stop().
    CoroutineHandle Start(Task task, Handle<Component> owner, bool hasOwner);
    void Stop(CoroutineHandle coroutine);
    void StopAllOf(const Component* owner);
    [[nodiscard]] bool IsRunning(CoroutineHandle coroutine) const;
    [[nodiscard]] std::size_t RunningCount() const;

    /// After Update: next-frame, timed and predicate waits.
    void ResumeFrameWaits();
    void ResumeEndOfFrame();
    void ResumeFixedStep();
    void StopAll();

    [[nodiscard]] const Time& Clock() const { return time; }

private:
    void ResumePass(WaitKind first, WaitKind last);
    [[nodiscard]] bool IsDue(const CoroutineEntry& entry) const;
    void Resume(CoroutineEntry& entry);
    void Collect();
    [[nodiscard]] CoroutineEntry* Find(CoroutineHandle coroutine) const;

    const Time& time;
    std::vector<std::unique_ptr<CoroutineEntry>> entries;
    std::uint64_t nextId = 1;
    int passDepth = 0;
};

}  // namespace engine
