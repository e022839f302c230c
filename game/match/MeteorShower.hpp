#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"

#include <utility>
#include <vector>

namespace engine {
class Random;
}

namespace game {

class Health;
class MatchManager;
struct Match;

/// The server's meteor shower and unicorn rain: waves of impacts around the living players of a
/// match, told to every client of the match ahead of their landing, hurting players and monsters
/// inside an impact's ellipse when it lands. The routine runs on the match manager.
class MeteorShower {
public:
    static constexpr float Radius = 1.3f;
    static constexpr float HeightFactor = 0.75f;
    static constexpr float WarnSeconds = 1.5f;
    static constexpr int Waves = 11;
    static constexpr float WaveInterval = 1.2f;
    static constexpr float FirstWaveDelay = 2.0f;
    static constexpr float Stagger = 0.7f;
    static constexpr int MaxPerWave = 14;
    static constexpr float MinSpacing = 1.7f;
    static constexpr int Damage = 24;
    static constexpr int MinDamage = 12;
    static constexpr float HitGrace = 0.7f;
    static constexpr float Push = 3.0f;
    static constexpr float NearSpread = 0.8f;
    static constexpr float RingMin = 2.2f;
    static constexpr float RingMax = 5.0f;
    static constexpr const char* MeteorCause = "hit by a meteor";
    static constexpr const char* UnicornCause = "hit by a falling unicorn";

    /// An announced impact that has not landed; server clock of its landing.
    struct Impact {
        engine::Vec2 pos;
        double time = 0.0;
        bool operator==(const Impact&) const = default;
    };

    /// Server: the shower for that run of the match.
    [[nodiscard]] static engine::Task Run(MatchManager& host, int matchId, int runNumber, bool unicorns);

    /// Whether the point lies in the impact's ellipse widened by `extra`.
    [[nodiscard]] static bool Contains(engine::Vec2 centre, engine::Vec2 point, float extra);

    /// The wave's spots for these target positions, by the adding rule (at most 14, 1.7 apart).
    [[nodiscard]] static std::vector<engine::Vec2> PickSpots(const std::vector<engine::Vec2>& targets,
                                                             engine::Random& random);

    /// Each target this shower hit, with the server time of its last hit.
    using LastHits = std::vector<std::pair<engine::Handle<Health>, double>>;

    /// One landing: the match's players, then its monsters, while the run lasts.
    static void Hit(MatchManager& host, int matchId, int runNumber, engine::Vec2 position, double now,
                    LastHits& lastHit, bool unicorns);
    /// One target: hurt when inside the ellipse and not hit by this shower in the last 0.7 s.
    static void TryHit(Health* health, engine::Vec2 position, double now, LastHits& lastHit, bool unicorns);

private:
    static void SendWave(MatchManager& host, Match& match, std::vector<Impact>& pending, double now, bool unicorns);
    static void Forget(Match& match, const std::vector<Impact>& pending);
};

}  // namespace game
