#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class World;
}

namespace game {

/// The match HUD's bar of skills to spend points on. This form knows whether it is open; its
/// buttons come with the HUD's skill panel.
class UISkillBar final : public engine::Component {
public:
    [[nodiscard]] static UISkillBar* Instance(const engine::World& world);

    void Awake() override;
    /// New points arrived in a match: the bar opens so that they can be spent.
    void OpenForNewPoints();
    [[nodiscard]] bool IsOpen() const { return isOpen; }

private:
    bool isOpen = false;
};

}  // namespace game
