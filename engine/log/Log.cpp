/*
 * Formats log lines and hands them to one console stream and to the registered capture sinks, with
 * the shared settings in a single LoggerState. Write holds that state's mutex while printing and
 * delivering, so lines from different threads do not interleave and a sink cannot unregister in
 * mid-delivery. Locks are taken in one order: the logger's mutex first, then the sink's own.
 */
#include "engine/log/Log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace engine::log {
namespace {

struct LoggerState {
    std::mutex mutex;
    std::vector<CaptureSink*> sinks;
    std::FILE* file = nullptr;
    Level consoleLevel = Level::Info;
    bool isConsoleEnabled = true;
};

// Built on first use, so static objects may log during start-up. A sink's constructor calls this,
// so the state also outlives sinks of static lifetime.
LoggerState& State() {
    static LoggerState state;
    return state;
}

const char* LevelName(Level level) {
    switch (level) {
        case Level::Info: return "INFO";
        case Level::Warning: return "WARN";
        case Level::Error: return "ERROR";
    }
    return "?";
}

std::string Timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Keeps only the part below a second: 1234567 ms since the epoch prints as 00:20:34.567 in
    // UTC.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("{:02}:{:02}:{:02}.{:03}", utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
}

}  // namespace

void Write(Level level, std::string_view tag, std::string text) {
    LoggerState& state = State();
    Line line{level, std::string(tag), std::move(text)};
    std::lock_guard lock(state.mutex);
    // Relies on Level being declared in rising severity. The sinks below bypass this filter.
    if (state.isConsoleEnabled && level >= state.consoleLevel) {
        std::FILE* out = state.file ? state.file : stderr;
        fmt::print(out, "{} {} {}: {}\n", Timestamp(), LevelName(level), line.tag, line.text);
        std::fflush(out);
    }
    for (CaptureSink* sink : state.sinks) sink->Receive(line);
}

bool SetOutputFile(const std::string& path) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    // The old file is closed before the new one is opened, so a failure returns false and leaves
    // output on standard error.
    if (state.file) std::fclose(state.file);
    state.file = nullptr;
    if (path.empty()) return true;
    // Log lines name accounts and addresses: the file is for its owner alone.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) return false;
    state.file = ::fdopen(descriptor, "a");
    // The stream owns the descriptor only if fdopen succeeds; otherwise it would leak without this
    // close.
    if (!state.file) ::close(descriptor);
    return state.file != nullptr;
}

void SetConsoleLevel(Level level) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.consoleLevel = level;
}

void SetConsoleEnabled(bool enabled) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.isConsoleEnabled = enabled;
}

CaptureSink::CaptureSink() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(this);
}

CaptureSink::~CaptureSink() {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase(state.sinks, this);
}

std::vector<Line> CaptureSink::Lines() const {
    std::lock_guard lock(mutex);
    return lines;
}

bool CaptureSink::Contains(std::string_view text) const { return Count(text) > 0; }

bool CaptureSink::Contains(Level level, std::string_view text) const {
    std::lock_guard lock(mutex);
    return std::any_of(lines.begin(), lines.end(), [&](const Line& line) {
        return line.level == level && line.text.find(text) != std::string::npos;
    });
}

// An empty text matches every line, because find returns 0 for it.
int CaptureSink::Count(std::string_view text) const {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const Line& line) {
        return line.text.find(text) != std::string::npos;
    }));
}

void CaptureSink::Clear() {
    std::lock_guard lock(mutex);
    lines.clear();
}

// Write calls this with the logger's mutex held, and that mutex is not recursive, so nothing here
// may log.
void CaptureSink::Receive(const Line& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
}

}  // namespace engine::log
