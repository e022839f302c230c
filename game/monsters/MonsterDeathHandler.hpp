#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace game {

class Health;
class MonsterDeathVisual;

/// On a client, a monster that dies stops colliding and moving at once, fades out and is
/// removed locally before the server's removal arrives.
class MonsterDeathHandler final : public engine::Component {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void HandleDeath();

private:
    engine::Handle<Health> health;
    engine::Handle<MonsterDeathVisual> deathVisual;
};

}  // namespace game
