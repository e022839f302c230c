/*
 * Keeps each coroutine in an entry and resumes it when the pass for its kind of wait finds it due.
 * Start runs a task at once, later passes continue it, and the stop calls only set a flag. Collect
 * frees stopped, finished and failed entries once passDepth is back to zero, so no entry
 * disappears while a loop or a running coroutine still uses it.
 */
#include "engine/core/CoroutineScheduler.hpp"

#include "engine/core/Component.hpp"

#include <algorithm>
#include <iterator>

namespace engine {
namespace {

// Clocks add frame deltas in double precision; a wait due at 0.12 s must not miss the frame at 0.12.
constexpr double TimeTolerance = 1e-9;

}  // namespace


CoroutineScheduler::~CoroutineScheduler() { entries.clear(); }

CoroutineHandle CoroutineScheduler::Start(Task task, Handle<Component> owner, bool hasOwner) {
    if (!task.Coroutine()) return {};
    auto entry = std::make_unique<CoroutineEntry>();
    entry->id = nextId++;
    entry->scheduler = this;
    entry->owner = owner;
    entry->hasOwner = hasOwner;
    entry->current = task.Coroutine();
    task.Coroutine().promise().entry = entry.get();
    entry->root = std::move(task);
    // Entries live on the heap, so this reference stays good when the coroutine starts others and
    // the vector grows.
    CoroutineEntry& started = *entry;
    entries.push_back(std::move(entry));
    Resume(started);
    // The id is copied before Collect, which frees the entry at once if the task has already
    // ended.
    const CoroutineHandle handle{started.id};
    if (passDepth == 0) Collect();
    return handle;
}

void CoroutineScheduler::Stop(CoroutineHandle coroutine) {
    if (CoroutineEntry* entry = Find(coroutine)) entry->isStopped = true;
    if (passDepth == 0) Collect();
}

void CoroutineScheduler::StopAllOf(const Component* owner) {
    for (auto& entry : entries) {
        if (entry->hasOwner && entry->owner.Get() == owner) entry->isStopped = true;
    }
    if (passDepth == 0) Collect();
}

void CoroutineScheduler::StopAll() {
    for (auto& entry : entries) entry->isStopped = true;
    if (passDepth == 0) Collect();
}

bool CoroutineScheduler::IsRunning(CoroutineHandle coroutine) const {
    const CoroutineEntry* entry = Find(coroutine);
    return entry && !entry->isFinished && !entry->isStopped && !entry->isFailed;
}

std::size_t CoroutineScheduler::RunningCount() const {
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
        return !entry->isFinished && !entry->isStopped && !entry->isFailed;
    }));
}

void CoroutineScheduler::ResumeFrameWaits() { ResumePass(WaitKind::NextFrame, WaitKind::RealSeconds); }

void CoroutineScheduler::ResumeEndOfFrame() { ResumePass(WaitKind::EndOfFrame, WaitKind::EndOfFrame); }

void CoroutineScheduler::ResumeFixedStep() { ResumePass(WaitKind::FixedStep, WaitKind::FixedStep); }

// Kinds are compared as a range, so the order of WaitKind's values decides which waits a pass
// covers. Predicate waits are tested separately and join the pass that begins at NextFrame.
void CoroutineScheduler::ResumePass(WaitKind first, WaitKind last) {
    ++passDepth;
    // Coroutines started during the pass are appended behind this count and wait for a later pass.
    // Nothing is erased while passDepth is raised, so the indices hold.
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        CoroutineEntry& entry = *entries[i];
        const bool isKind = (entry.wait >= first && entry.wait <= last) ||
                            (first == WaitKind::NextFrame && entry.wait == WaitKind::Predicate);
        if (!isKind || entry.isFinished || entry.isStopped || entry.isFailed || entry.isRunning) continue;
        if (IsDue(entry)) Resume(entry);
    }
    --passDepth;
    if (passDepth == 0) Collect();
}

bool CoroutineScheduler::IsDue(const CoroutineEntry& entry) const {
    switch (entry.wait) {
        case WaitKind::NextFrame: return time.frameCount >= entry.readyFrame;
        // Both the frame and the time must be reached. With a wakeTime of 0.12, a clock at
        // 0.1199999995 is due, because the tolerance lifts it to 0.1200000005.
        case WaitKind::ScaledSeconds: return time.frameCount >= entry.readyFrame && time.time + TimeTolerance >= entry.wakeTime;
        case WaitKind::RealSeconds:
            return time.frameCount >= entry.readyFrame && time.realtimeSinceStartup + TimeTolerance >= entry.wakeTime;
        case WaitKind::EndOfFrame:
        case WaitKind::FixedStep: return time.frameCount >= entry.readyFrame;
        case WaitKind::Predicate:
            // The frame is checked first, so the predicate is not called before readyFrame. An
            // inverted one is due when it returns false, and an empty one is never due.
            return time.frameCount >= entry.readyFrame && entry.predicate &&
                   entry.predicate() != entry.isPredicateInverted;
        case WaitKind::None: return false;
    }
    return false;
}

void CoroutineScheduler::Resume(CoroutineEntry& entry) {
    // A coroutine whose owner no longer resolves is marked instead of resumed, so its body never
    // runs on without the owner.
    if (entry.hasOwner && !entry.owner.Get()) {
        entry.isStopped = true;
        return;
    }
    // Cleared before resuming, so that only a wait set during this run counts; clearing afterwards
    // would wipe it out.
    entry.wait = WaitKind::None;
    entry.predicate = nullptr;
    entry.isRunning = true;
    ++passDepth;
    entry.current.resume();
    --passDepth;
    entry.isRunning = false;
}

void CoroutineScheduler::Collect() {
    const auto isDead = [](const std::unique_ptr<CoroutineEntry>& entry) {
        return !entry->isRunning && (entry->isFinished || entry->isStopped || entry->isFailed);
    };
    const auto firstDead = std::stable_partition(entries.begin(), entries.end(),
                                                 [&](const auto& entry) { return !isDead(entry); });
    // The dead leave the list before any of them is freed, so a destructor that calls back into
    // the scheduler finds entries complete.
    std::vector<std::unique_ptr<CoroutineEntry>> dead(std::make_move_iterator(firstDead),
                                                      std::make_move_iterator(entries.end()));
    entries.erase(firstDead, entries.end());
    // Freeing a frame runs its destructors, which may stop other routines: those only mark.
    ++passDepth;
    // Routines marked by these destructors stay in entries until the next Collect.
    dead.clear();
    --passDepth;
}

CoroutineEntry* CoroutineScheduler::Find(CoroutineHandle coroutine) const {
    if (coroutine.IsNull()) return nullptr;
    for (const auto& entry : entries) {
        if (entry->id == coroutine.id) return entry.get();
    }
    return nullptr;
}

}  // namespace engine

