#pragma once

#include "engine/math/Random.hpp"
#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The server's weather of one arena: every few seconds a cloud shadow from one of its templates at
/// a random point of its spawn rectangle, spawned on all clients. Clients never spawn anything.
class WeatherManager final : public net::NetworkBehaviour {
public:
    float spawnInterval = 3.0f;
    engine::Vec2 spawnAreaMin;
    engine::Vec2 spawnAreaMax;
    std::vector<std::string> cloudPrefabs;

    /// The weather's own random source of the World, so clouds never shift what the World's
    /// shared source gives the rest of the match.
    [[nodiscard]] static engine::Random& Random(engine::World& world);

    /// Server only: one cloud from a random template at a random point of the rectangle.
    void SpawnCloud();
    void Update() override;

    [[nodiscard]] float Timer() const { return timer; }

private:
    float timer = 0.0f;
    bool hasReportedNoTemplates = false;
};

}  // namespace game
