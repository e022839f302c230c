#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend {

/// Counts events per key (failures of a name or an address, sign-ups, reports) in a sliding
/// window. Thread-safe.
class RateLimiter {
public:
    RateLimiter(int maxEvents, int windowSeconds);

    /// True when the key has used up its events within the window ending at `now`.
    [[nodiscard]] bool IsBlocked(const std::string& key, std::int64_t now);
    void RecordFailure(const std::string& key, std::int64_t now);
    /// Checks and records in one step: false when the key is blocked, else the attempt counts
    /// from now on, so requests that run at the same time never pass together beyond the limit.
    [[nodiscard]] bool TryRecord(const std::string& key, std::int64_t now);
    /// Takes back one recorded attempt of the key, as for an attempt that turned out fine.
    void Forgive(const std::string& key);
    void Clear(const std::string& key);

private:
    // Keys are dropped once their events leave the window, so many probed names cannot pile up.
    static constexpr std::size_t SweepThreshold = 10000;

    std::deque<std::int64_t>& TimesOf(const std::string& key, std::int64_t now);
    void Prune(std::deque<std::int64_t>& times, std::int64_t now) const;
    void Sweep(std::int64_t now);

    int maxEvents;
    int windowSeconds;
    std::mutex mutex;
    std::unordered_map<std::string, std::deque<std::int64_t>> events;
};

}  // namespace backend
