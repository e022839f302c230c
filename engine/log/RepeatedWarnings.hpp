#pragma once

#include "engine/log/Log.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace engine::log {

/// Keeps warnings that one source (a peer, an address) can set off at will to one line per kind
/// and source a second: the first one is written in full, the ones after it within its second
/// are only counted, and Flush writes the count as one summary line once that second is over.
/// The caller passes its clock (seconds), so a stepped clock decides when summaries go out.
class RepeatedWarnings {
public:
    explicit RepeatedWarnings(std::string tag, double intervalSeconds = 1.0);

    /// `kind` names what happened in a fixed text ("not authenticated"); the line is formatted
    /// only when it is written.
    template <class... Args>
    void Warn(double now, std::string_view kind, std::string_view source, fmt::format_string<Args...> format,
              Args&&... args) {
        if (Count(now, kind, source)) Write(Level::Warning, tag, fmt::format(format, std::forward<Args>(args)...));
    }

    /// Writes the summaries whose second is over and forgets quiet sources.
    void Flush(double now);

    void SetInterval(double seconds) { intervalSeconds = seconds; }

private:
    struct Window {
        double startTime = 0.0;
        std::uint64_t suppressed = 0;
    };

    /// True when this warning is the first of its window and is to be written.
    [[nodiscard]] bool Count(double now, std::string_view kind, std::string_view source);
    void Summarise(const std::pair<std::string, std::string>& key, const Window& window) const;

    std::string tag;
    double intervalSeconds;
    std::map<std::pair<std::string, std::string>, Window> windows;
};

}  // namespace engine::log
