#pragma once

#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <string>
#include <vector>

namespace game {

/// The server's weather of one arena: every few seconds a cloud shadow from one of its templates at
/// a random point of its spawn rectangle, spawned on all clients. Clients never spawn anything.
class WeatherManager final : public net::NetworkBehaviour {
public:
    float spawnInterval = 3.0f;
    engine::Vec2 spawnAreaMin;
    engine::Vec2 spawnAreaMax;
    std::vector<std::string> cloudPrefabs;

    /// Server only: one cloud from a random template at a random point of the rectangle.
    void SpawnCloud();
    void Update() override;

    [[nodiscard]] float Timer() const { return timer; }

private:
    float timer = 0.0f;
    bool hasReportedNoTemplates = false;
};

}  // namespace game
