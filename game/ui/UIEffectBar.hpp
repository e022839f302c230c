#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>


namespace game {

class Health;
class PlayerStats;

/// The row of status icons beside the quick weapon bar: the timed blessings with a shrinking
/// bar, damage over time and slowing, and the crafted buffs of the match. Pointing at an icon (or
/// tapping it) shows what it does. The quick weapon bar adds it on a client with graphics; it
/// builds itself on the first frame that finds a quick weapon slot.
class UIEffectBar final : public engine::Component {
public:
    enum class Kind : std::uint8_t { Might, Haste, Guard, Poison, Burn, Frost, BoneShield, BatCloak, ChestSight };
    static constexpr float SlotSize = 18.0f;
    static constexpr float Gap = 2.0f;

    /// One effect shown this frame: its time fraction left (-1 for none) and whether it is dimmed.
    struct Active {
        Kind kind;
        float frac;
        bool dim;
    };
    struct Text {
        const char* title;
        const char* description;
    };
    /// One slot widget; `hovered` while a pointer rests on it.
    struct Slot {
        engine::Handle<engine::Object> go;
        engine::Handle<engine::ui::Image> icon;
        engine::Handle<engine::ui::Image> barBg;
        engine::Handle<engine::ui::Image> bar;
        int kind = -1;
        bool hovered = false;
    };

    [[nodiscard]] static Text Describe(Kind kind);
    /// The status of a timed kind (Might, Haste, Guard); 0 for the rest.
    [[nodiscard]] static std::uint8_t TimedStatus(Kind kind);
    /// 'L' main, 'B' accent, 'O' outline; first row on top.
    [[nodiscard]] static engine::SpritePtr Grid(const std::vector<std::string_view>& rows, engine::Color32 main,
                                                engine::Color32 accent, engine::Color32 outline);
    /// The effects acting on a living player in a match, in the bar's order.
    [[nodiscard]] static std::vector<Active> Collect(const Health& health, const PlayerStats* stats);
    /// The icon's alpha: blinking in the last fifth of a timed effect, dimmed at 0.35.
    [[nodiscard]] static float IconAlpha(const Active& entry, double unscaledTime);
    /// The tooltip text of a slot showing `entry` at an icon alpha.
    [[nodiscard]] static std::string TooltipText(const Active& entry, float iconAlpha, const Health* health);

    [[nodiscard]] engine::ui::RectTransform* Root() const { return root.Get(); }
    [[nodiscard]] const std::vector<Slot>& Slots() const { return slots; }
    [[nodiscard]] engine::Object* Tooltip() const { return tooltip.Get(); }
    [[nodiscard]] engine::ui::Text* TooltipLabel() const { return tooltipText.Get(); }

    void LateUpdate() override;

private:
    bool Build();
    void NewSlot(std::size_t index);
    void ShowSlot(Slot& slot, const Active& entry, double unscaledTime);
    void UpdateTooltip(double unscaledTime);
    void BuildTooltip();
    [[nodiscard]] engine::SpritePtr Icon(Kind kind);

    engine::Handle<engine::ui::RectTransform> root;
    engine::SpritePtr slotSprite;
    std::vector<Slot> slots;
    std::map<Kind, engine::SpritePtr> icons;
    std::vector<Active> active;
    engine::Handle<engine::Object> tooltip;
    engine::Handle<engine::ui::Text> tooltipText;
    engine::Handle<Health> localHealth;
};

}  // namespace game
