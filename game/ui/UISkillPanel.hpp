#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/EventHandlers.hpp"

#include <cstdint>

namespace engine {
class Object;
namespace ui {
class Image;
}
}  // namespace engine

namespace game {

class PlayerStats;

/// One skill tile of the stats tab: a plus sign while a point can be spent, and a click spends
/// one on its skill.
class UISkillPanel final : public engine::Component,
                           public engine::ui::IPointerEnterHandler,
                           public engine::ui::IPointerExitHandler,
                           public engine::ui::IPointerClickHandler {
public:
    /// Travels as a variable-length integer of its number; unknown numbers pass through.
    enum class SkillType : std::int32_t { Attack = 0, Defense = 1, Speed = 2, Crit = 3, Tech = 4 };
    static constexpr float UpgradeVolume = 0.5f;

    SkillType skillType = SkillType::Attack;
    engine::Handle<engine::Object> plusIcon;
    engine::Handle<engine::ui::Image> background;
    engine::SpritePtr normalSprite;
    engine::SpritePtr hoverSprite;
    engine::Handle<engine::ui::Image> plusImage;
    engine::SpritePtr plusNormal;
    engine::SpritePtr plusHover;

    void Initialize(PlayerStats* playerStats);
    void Refresh();
    [[nodiscard]] bool CanUpgrade() const;
    [[nodiscard]] bool IsHovered() const { return isHovered; }

    void OnEnable() override;
    void OnDestroy() override;
    void OnPointerEnter(engine::ui::PointerEventData& eventData) override;
    void OnPointerExit(engine::ui::PointerEventData& eventData) override;
    void OnPointerClick(engine::ui::PointerEventData& eventData) override;

private:
    void Unsubscribe();

    engine::Handle<PlayerStats> stats;
    bool isHovered = false;
};

}  // namespace game
