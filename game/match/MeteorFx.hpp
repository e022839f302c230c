#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"

namespace engine {
class World;
}

namespace game {

/// One falling meteor of a shower on the client: it lands after its delay and is gone.
class MeteorFx final : public engine::Component {
public:
    static constexpr const char* ObjectName = "Meteor";

    /// Drops one at `pos` after `delay` seconds; nothing headless.
    static void Fall(engine::World& world, engine::Vec2 pos, float delay);

    void Update() override;

    [[nodiscard]] float Delay() const { return delay; }

private:
    float delay = 0.0f;
    float waited = 0.0f;
};

}  // namespace game
