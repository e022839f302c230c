#pragma once

#include <chrono>
#include <string_view>

namespace backend {

/// The access log: one line per request with its method, path, status and the milliseconds since
/// its first byte arrived.
class AccessLog {
public:
    using Clock = std::chrono::steady_clock;

    /// Marks the start of the request this thread serves next; the router's logger reads it.
    static void Begin(Clock::time_point start);
    /// The line of the request begun on this thread.
    static void Write(std::string_view method, std::string_view path, int status);
    /// The line of a request that started at `start`.
    static void Write(std::string_view method, std::string_view path, int status, Clock::time_point start);
};

}  // namespace backend
