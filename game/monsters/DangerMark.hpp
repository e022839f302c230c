#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/RectTransform.hpp"

#include <array>
#include <string_view>

namespace game {

class Health;
class Monster;

/// A small bobbing skull over a dangerous monster, above its picture and its health bar: gold
/// over elites, red over the cyclopes that are not. Client only; gone with the monster's life.
class DangerMark final : public engine::Component {
public:
    static constexpr engine::Color32 EliteColor{255, 200, 60, 255};
    static constexpr engine::Color32 BossColor{255, 90, 72, 255};
    static constexpr const char* MarkName = "DangerMark";
    static constexpr int MarkOrder = 30;
    static constexpr float Gap = 0.3f;
    static constexpr std::array<std::string_view, 9> SkullRows{
        "..OOOOO..", ".OLLLLLO.", "OLLLLLLLO", "OLOOLOOLO", "OLOOLOOLO",
        "OLLLOLLLO", ".OLLLLLO.", "..OLOLO..", "..OOOOO..",
    };

    /// Puts a skull of that colour over the monster; nothing on a headless process or when it
    /// has one already (the first colour stays).
    static void Attach(Monster& monster, engine::Color32 color);
    /// The shared skull: dark outline, white face that the tint colours.
    [[nodiscard]] static engine::SpritePtr MakeSkull();

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void SetColor(engine::Color32 color);
    [[nodiscard]] engine::SpriteRenderer* Mark() const { return mark.Get(); }

private:
    [[nodiscard]] float Top() const;

    engine::Handle<engine::SpriteRenderer> mark;
    engine::Handle<engine::SpriteRenderer> body;
    engine::Handle<engine::ui::RectTransform> hpBar;
    engine::Handle<Health> health;
};

}  // namespace game
