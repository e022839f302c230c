#pragma once

#include <string>

namespace engine {
class World;
}

namespace game {

/// What the performance overlay keeps of the match (one per World).
class PerfDebug {
public:
    struct Announcement {
        std::string message;
        /// Unscaled seconds when it arrived.
        double time = 0.0;
    };

    /// Stores the message and the current unscaled time as the last announcement.
    static void NoteAnnounce(engine::World& world, const std::string& message);
    /// The last announcement; empty with time 0 before the first.
    [[nodiscard]] static Announcement LastAnnounce(const engine::World& world);
};

}  // namespace game
