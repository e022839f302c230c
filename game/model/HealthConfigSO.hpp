#pragma once

namespace game {

struct HealthConfigSO {
    float maxHealth = 100.0f;
};

}  // namespace game
