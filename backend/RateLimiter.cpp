/*
 * Keeps a queue of event times in seconds for each key, oldest first, and limits a key by the
 * length of its queue. The public methods take the mutex first; TimesOf, Sweep and Prune take none
 * and rely on the caller holding it. Recording goes through TimesOf, which drops outdated times
 * before the queue is counted or extended.
 */
#include "backend/RateLimiter.hpp"

#include <iterator>

namespace backend {

RateLimiter::RateLimiter(int maxEvents, int windowSeconds) : maxEvents(maxEvents), windowSeconds(windowSeconds) {}

bool RateLimiter::IsBlocked(const std::string& key, std::int64_t now) {
    std::lock_guard guard(mutex);
    auto found = events.find(key);
    if (found == events.end()) return false;
    Prune(found->second, now);
    if (found->second.empty()) {
        events.erase(found);
        return false;
    }
    return static_cast<int>(found->second.size()) >= maxEvents;
}

// Records even when the key is already at the limit, so further failures prolong the block,
// whereas TryRecord leaves a refused attempt out.
void RateLimiter::RecordFailure(const std::string& key, std::int64_t now) {
    std::lock_guard guard(mutex);
    auto& times = TimesOf(key, now);
    times.push_back(now);
    // Memory stays bounded by keys seen within one window; drop the oldest beyond the limit.
    while (static_cast<int>(times.size()) > maxEvents) times.pop_front();
}

bool RateLimiter::TryRecord(const std::string& key, std::int64_t now) {
    std::lock_guard guard(mutex);
    auto& times = TimesOf(key, now);
    if (static_cast<int>(times.size()) >= maxEvents) return false;
    times.push_back(now);
    return true;
}

void RateLimiter::Forgive(const std::string& key) {
    std::lock_guard guard(mutex);
    auto found = events.find(key);
    if (found == events.end()) return;
    if (!found->second.empty()) found->second.pop_back();
    if (found->second.empty()) events.erase(found);
}

void RateLimiter::Clear(const std::string& key) {
    std::lock_guard guard(mutex);
    events.erase(key);
}

std::deque<std::int64_t>& RateLimiter::TimesOf(const std::string& key, std::int64_t now) {
    // The sweep comes before the lookup because a new entry starts empty: a later sweep would
    // erase it and leave the returned reference dangling.
    if (events.size() >= SweepThreshold) Sweep(now);
    auto& times = events[key];
    Prune(times, now);
    return times;
}

void RateLimiter::Sweep(std::int64_t now) {
    for (auto entry = events.begin(); entry != events.end();) {
        Prune(entry->second, now);
        entry = entry->second.empty() ? events.erase(entry) : std::next(entry);
    }
}

// With a window of 300 and now at 1000, a time of 700 is dropped and 701 stays. Stopping at the
// first recent one relies on times being added in ascending order.
void RateLimiter::Prune(std::deque<std::int64_t>& times, std::int64_t now) const {
    while (!times.empty() && times.front() <= now - windowSeconds) times.pop_front();
}

}  // namespace backend
