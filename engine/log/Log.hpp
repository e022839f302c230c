#pragma once

#include <fmt/format.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

/// The one logger of the program. Lines go to standard error (or a file set by the app) and to
/// every installed capture sink. Never pass tokens, passwords, keys or request bodies.
namespace engine::log {

enum class Level { Info, Warning, Error };

struct Line {
    Level level = Level::Info;
    std::string tag;
    std::string text;
};

/// Writes one line at the given level. Thread-safe.
void Write(Level level, std::string_view tag, std::string text);

template <class... Args>
void Info(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
    Write(Level::Info, tag, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void Warn(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
    Write(Level::Warning, tag, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void Error(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
    Write(Level::Error, tag, fmt::format(format, std::forward<Args>(args)...));
}

/// Sends the default output to a file (appended) instead of standard error; empty path restores it.
bool SetOutputFile(const std::string& path);

/// Minimum level written to the default output (capture sinks see every line).
void SetConsoleLevel(Level level);

/// Turns the default output off or on again; capture sinks still see every line. For fuzz
/// targets, which would otherwise spend their time writing.
void SetConsoleEnabled(bool enabled);

/// Collects every line written while it lives. Tests read it; several may be alive at once.
class CaptureSink {
public:
    CaptureSink();
    ~CaptureSink();
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    [[nodiscard]] std::vector<Line> Lines() const;
    /// True when some line's text contains the given text.
    [[nodiscard]] bool Contains(std::string_view text) const;
    /// True when some line of that level contains the given text.
    [[nodiscard]] bool Contains(Level level, std::string_view text) const;
    [[nodiscard]] int Count(std::string_view text) const;
    void Clear();

    void Receive(const Line& line);

private:
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

}  // namespace engine::log
