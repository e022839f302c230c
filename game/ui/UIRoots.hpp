#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// Holds the object under which the client keeps every player object. One per scene.
class UIRoots final : public engine::Component {
public:
    /// Set by the scene; may stay unset.
    engine::Handle<engine::Object> PlayersRoot;

    void Awake() override;

    [[nodiscard]] static UIRoots* Instance(const engine::World& world);
};

}  // namespace game
