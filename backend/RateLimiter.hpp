#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend {

/// Counts failures per key (a name or an address) in a sliding window. Thread-safe.
class RateLimiter {
public:
    RateLimiter(int maxFailures, int windowSeconds);

    /// True when the key has used up its failures within the window ending at `now`.
    [[nodiscard]] bool IsBlocked(const std::string& key, std::int64_t now);
    void RecordFailure(const std::string& key, std::int64_t now);
    void Clear(const std::string& key);

private:
    // Keys are dropped once their failures leave the window, so many probed names cannot pile up.
    static constexpr std::size_t SweepThreshold = 10000;

    void Prune(std::deque<std::int64_t>& times, std::int64_t now) const;
    void Sweep(std::int64_t now);

    int maxFailures;
    int windowSeconds;
    std::mutex mutex;
    std::unordered_map<std::string, std::deque<std::int64_t>> failures;
};

}  // namespace backend
