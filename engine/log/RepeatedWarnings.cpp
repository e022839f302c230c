/*
 * Limits repeated warnings with one time window per pair of kind and source. Count either opens a
 * window and lets the warning through or tallies it, and a later Count or Flush reports the tally.
 * Nothing here locks the map, so calls on one object must not overlap.
 */
#include "engine/log/RepeatedWarnings.hpp"

namespace engine::log {

RepeatedWarnings::RepeatedWarnings(std::string tag, double intervalSeconds)
    : tag(std::move(tag)), intervalSeconds(intervalSeconds) {}

bool RepeatedWarnings::Count(double now, std::string_view kind, std::string_view source) {
    auto key = std::make_pair(std::string(kind), std::string(source));
    const auto found = windows.find(key);
    if (found == windows.end()) {
        windows.emplace(std::move(key), Window{.startTime = now, .suppressed = 0});
        return true;
    }
    // With a 1 s interval and a window opened at 10.0, warnings at 10.3 and 10.9 are tallied; one
    // at 11.0 reports 2 and starts a new window.
    if (now - found->second.startTime < intervalSeconds) {
        ++found->second.suppressed;
        return false;
    }
    Summarise(found->first, found->second);
    found->second = Window{.startTime = now, .suppressed = 0};
    return true;
}

void RepeatedWarnings::Flush(double now) {
    for (auto window = windows.begin(); window != windows.end();) {
        if (now - window->second.startTime < intervalSeconds) {
            ++window;
            continue;
        }
        Summarise(window->first, window->second);
        window = windows.erase(window);
    }
}

void RepeatedWarnings::Summarise(const std::pair<std::string, std::string>& key, const Window& window) const {
    if (window.suppressed == 0) return;
    Write(Level::Warning, tag,
          fmt::format("{} more like this in {} s: {} source={}", window.suppressed, intervalSeconds, key.first,
                      key.second));
}

}  // namespace engine::log
