#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/EventHandlers.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/KitStyle.hpp"
#include "game/ui/UISkillPanel.hpp"

#include <array>
#include <optional>
#include <string>

namespace engine {
class World;
}

namespace game {

class PlayerStats;

/// Spends skill points in a match without the stats tab: a pulsing green badge beside the player
/// plate while points are unspent, and below it (badge, K, or a point gained in a match) the
/// "SPEND SKILL POINT" bar of five skills with an info line. On a touch screen badge and bar sit at
/// the bottom right instead. Built in code on the plate; the headless server never makes it.
class UISkillBar final : public engine::Component {
public:
    static constexpr float ButtonW = 34.0f;
    static constexpr float ButtonH = 30.0f;
    static constexpr float Gap = 3.0f;
    static constexpr float Pad = 4.0f;
    static constexpr float InfoH = 20.0f;
    static constexpr engine::Color GoldColor = KitStyle::Gold;
    static constexpr engine::Color TextColor = KitStyle::BodyText;
    static constexpr engine::Color MutedColor = KitStyle::MutedText;
    static constexpr double RefreshSeconds = 0.2;

    using SkillType = UISkillPanel::SkillType;

    /// Waits for the player plate, then adds and builds the bar on it once.
    class SkillBarBoot final : public engine::Component {
    public:
        void Update() override;
    };

    /// Shows a skill's info line while a pointer is on its button.
    class SkillHover final : public engine::Component,
                             public engine::ui::IPointerEnterHandler,
                             public engine::ui::IPointerExitHandler,
                             public engine::ui::IPointerDownHandler {
    public:
        SkillType type = SkillType::Attack;

        void OnPointerEnter(engine::ui::PointerEventData& eventData) override;
        void OnPointerExit(engine::ui::PointerEventData& eventData) override;
        void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    };

    /// One skill's button and the text of its level.
    struct SkillButton {
        SkillType type;
        engine::Handle<engine::ui::Text> value;
        engine::Handle<engine::Object> button;
    };

    /// Start-up hook: a client with graphics gets the boot object once.
    static void Boot(engine::World& world);
    [[nodiscard]] static UISkillBar* Instance(const engine::World& world);
    [[nodiscard]] static engine::SpritePtr PlusSprite();
    /// The info line of a skill.
    [[nodiscard]] static std::string SkillInfo(SkillType type);
    /// The hint shown while no skill is pointed at.
    [[nodiscard]] static std::string Hint(bool touch);
    /// The badge's grey level while the bar is closed: 1 − 0.38 × a triangle wave of 1.25 s.
    [[nodiscard]] static float PulseGrey(double unscaledTime);

    void Awake() override;
    void Update() override;

    void Build(engine::ui::RectTransform& plate);
    /// New points arrived in a match: the bar opens so that they can be spent.
    void OpenForNewPoints() { SetOpen(true); }
    void SetOpen(bool value);
    void Spend(SkillType type);
    void ShowInfo(std::optional<SkillType> type);
    void RefreshValues(const PlayerStats& stats);

    [[nodiscard]] bool IsOpen() const { return open; }
    [[nodiscard]] engine::Object* Badge() const { return badge.Get(); }
    [[nodiscard]] engine::Object* TouchBadge() const { return touchBadge.Get(); }
    [[nodiscard]] engine::ui::Text* BadgeLabel() const { return (touchBadgeText ? touchBadgeText : badgeText).Get(); }
    [[nodiscard]] engine::Object* Bar() const { return bar.Get(); }
    [[nodiscard]] engine::ui::Text* Info() const { return info.Get(); }
    [[nodiscard]] const std::array<SkillButton, 5>& Buttons() const { return buttons; }
    [[nodiscard]] const std::array<engine::Handle<engine::ui::RectTransform>, 5>& PlusIcons() const { return plusIcons; }

private:
    [[nodiscard]] PlayerStats* LocalStats() const;
    [[nodiscard]] int AvailablePoints() const;
    [[nodiscard]] engine::Object& MakeBadge(engine::Object& parent, const char* name, engine::Vec2 size);
    void BuildBar(engine::ui::RectTransform& plate);
    void BuildTouchLayout(engine::ui::RectTransform& plate);
    void UpdateBadge(int points, double now);
    void AnimateOpenBar(double now);

    engine::Handle<engine::ui::RectTransform> plate;
    engine::Handle<engine::Object> badge;
    engine::Handle<engine::ui::Text> badgeText;
    engine::Handle<engine::Object> touchBadge;
    engine::Handle<engine::ui::Text> touchBadgeText;
    std::array<engine::Handle<engine::ui::RectTransform>, 5> plusIcons{};
    engine::Handle<engine::Object> bar;
    engine::Handle<engine::ui::Text> info;
    std::array<SkillButton, 5> buttons{};
    bool open = false;
    double nextRefresh = 0.0;
};

}  // namespace game
