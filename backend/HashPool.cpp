/*
 * Runs password work on a fixed set of threads fed from one bounded queue. Hash and Verify wrap
 * their work in a packaged_task and pass it to Submit, and the caller waits on the future. The
 * mutex guards the queue and isStopping.
 */
#include "backend/HashPool.hpp"

#include <algorithm>
#include <memory>

namespace backend {

HashPool::HashPool(std::size_t threadCount, std::size_t maxWaiting) : maxWaiting(maxWaiting) {
    // At least one thread is started even for a count of 0, since queued jobs would otherwise
    // never run.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, threadCount); ++i) threads.emplace_back([this] { Work(); });
}

HashPool::~HashPool() {
    {
        std::lock_guard lock(mutex);
        isStopping = true;
    }
    hasWork.notify_all();
    for (std::thread& thread : threads) thread.join();
}

std::optional<std::future<std::optional<std::string>>> HashPool::Hash(std::string password, PasswordParams params) {
    // std::function needs a copyable callable and packaged_task can only be moved, hence the
    // shared_ptr.
    auto task = std::make_shared<std::packaged_task<std::optional<std::string>()>>(
        [password = std::move(password), params] { return HashPassword(password, params); });
    auto result = task->get_future();
    if (!Submit([task] { (*task)(); })) return std::nullopt;
    return result;
}

std::optional<std::future<bool>> HashPool::Verify(std::string hash, std::string password) {
    auto task = std::make_shared<std::packaged_task<bool()>>(
        [hash = std::move(hash), password = std::move(password)] { return VerifyPassword(hash, password); });
    auto result = task->get_future();
    if (!Submit([task] { (*task)(); })) return std::nullopt;
    return result;
}

bool HashPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        // Running jobs don't count: 2 threads and a maxWaiting of 8 allow 10 unfinished jobs.
        if (isStopping || waiting.size() >= maxWaiting) return false;
        waiting.push_back(std::move(job));
    }
    hasWork.notify_one();
    return true;
}

void HashPool::Work() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            hasWork.wait(lock, [this] { return isStopping || !waiting.empty(); });
            // Empty here means stopping, so threads leave only once the queue is drained.
            if (waiting.empty()) return;
            job = std::move(waiting.front());
            waiting.pop_front();
        }
        // Runs without the lock, so other threads can queue and take jobs meanwhile.
        job();
    }
}

}  // namespace backend
