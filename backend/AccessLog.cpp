/*
 * Logs requests with their duration, measured from a start that Begin keeps per thread, so Begin
 * and the Write without a start must run on the same thread.
 */
#include "backend/AccessLog.hpp"

#include "engine/log/Log.hpp"

#include <string>

namespace backend {
namespace {

thread_local AccessLog::Clock::time_point requestStart = AccessLog::Clock::now();

// The decoded path may hold any byte; control characters would forge log lines.
std::string Printable(std::string_view text) {
    constexpr std::size_t MaxLength = 200;
    std::string printable(text.substr(0, MaxLength));
    for (char& c : printable) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // replaced too, breaking UTF-8 paths.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return printable;
}

}  // namespace

void AccessLog::Begin(Clock::time_point start) { requestStart = start; }

void AccessLog::Write(std::string_view method, std::string_view path, int status) {
    Write(method, path, status, requestStart);
}

void AccessLog::Write(std::string_view method, std::string_view path, int status, Clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    engine::log::Info("http", "{} {} {} {}ms", Printable(method), Printable(path), status, elapsed.count());
}

}  // namespace backend
