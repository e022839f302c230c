#include "backend/RateLimiter.hpp"

#include <iterator>

namespace backend {

RateLimiter::RateLimiter(int maxFailures, int windowSeconds) : maxFailures(maxFailures), windowSeconds(windowSeconds) {}

bool RateLimiter::IsBlocked(const std::string& key, std::int64_t now) {
    std::lock_guard guard(mutex);
    auto found = failures.find(key);
    if (found == failures.end()) return false;
    Prune(found->second, now);
    if (found->second.empty()) {
        failures.erase(found);
        return false;
    }
    return static_cast<int>(found->second.size()) >= maxFailures;
}

void RateLimiter::RecordFailure(const std::string& key, std::int64_t now) {
    std::lock_guard guard(mutex);
    if (failures.size() >= SweepThreshold) Sweep(now);
    auto& times = failures[key];
    Prune(times, now);
    times.push_back(now);
    // Memory stays bounded by keys seen within one window; drop the oldest beyond the limit.
    while (static_cast<int>(times.size()) > maxFailures) times.pop_front();
}

void RateLimiter::Clear(const std::string& key) {
    std::lock_guard guard(mutex);
    failures.erase(key);
}

void RateLimiter::Sweep(std::int64_t now) {
    for (auto entry = failures.begin(); entry != failures.end();) {
        Prune(entry->second, now);
        entry = entry->second.empty() ? failures.erase(entry) : std::next(entry);
    }
}

void RateLimiter::Prune(std::deque<std::int64_t>& times, std::int64_t now) const {
    while (!times.empty() && times.front() <= now - windowSeconds) times.pop_front();
}

}  // namespace backend
