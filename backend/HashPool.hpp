#pragma once

#include "backend/Secrets.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace backend {

/// Password hashing and checking on threads of their own, so that a burst of logins or sign-ups
/// neither takes every HTTP worker nor grows memory without bound (each hash holds its memory
/// cost while it runs). A job submitted while `maxWaiting` jobs already wait is refused: the
/// caller answers 503 then.
class HashPool {
public:
    HashPool(std::size_t threadCount, std::size_t maxWaiting);
    ~HashPool();  // finishes the jobs already queued
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    /// The new hash (nothing when hashing failed), or no future when the queue is full.
    [[nodiscard]] std::optional<std::future<std::optional<std::string>>> Hash(std::string password,
                                                                              PasswordParams params);
    /// Whether the password matches the hash, or no future when the queue is full.
    [[nodiscard]] std::optional<std::future<bool>> Verify(std::string hash, std::string password);

    /// Runs any job on the hashing threads; false when the queue is full.
    [[nodiscard]] bool Submit(std::function<void()> job);

private:
    void Work();

    std::size_t maxWaiting;
    mutable std::mutex mutex;
    std::condition_variable hasWork;
    std::deque<std::function<void()>> waiting;
    bool isStopping = false;
    std::vector<std::thread> threads;
};

}  // namespace backend
