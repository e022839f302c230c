#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/EventHandlers.hpp"

#include <vector>

namespace engine {
class SpriteRenderer;
class World;
}  // namespace engine

namespace game {

/// The tavern's notice board: it glows while the mouse is over it, and a click on it (or a tap in
/// touch mode) opens the leaderboard. Client only.
class NoticeBoard final : public engine::Component,
                          public engine::ui::IPointerEnterHandler,
                          public engine::ui::IPointerExitHandler,
                          public engine::ui::IPointerClickHandler {
public:
    static constexpr const char* ObjectName = "tavern_notice_board";
    /// A tap this far outside the board still hits it (world units).
    static constexpr float TapSlack = 0.2f;

    /// The board's picture, drawn from rows.
    [[nodiscard]] static engine::SpritePtr Sprite();
    /// Start-up hook: gives the scene's board object its component; nothing on a headless process.
    static void Boot(engine::World& world);
    /// A short tap at a world point: true when it hit a board (the leaderboard then opens).
    static bool TryTap(engine::World& world, engine::Vec2 point);
    /// The enabled boards of the World.
    [[nodiscard]] static std::vector<NoticeBoard*> All(engine::World& world);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnPointerEnter(engine::ui::PointerEventData& eventData) override;
    void OnPointerExit(engine::ui::PointerEventData& eventData) override;
    void OnPointerClick(engine::ui::PointerEventData& eventData) override;

    [[nodiscard]] bool IsHovered() const { return hovered; }

private:
    struct Registry {
        std::vector<engine::Handle<NoticeBoard>> all;
    };

    engine::Handle<engine::SpriteRenderer> sr;
    engine::Color baseColor = engine::Color::White;
    bool hovered = false;
};

}  // namespace game
