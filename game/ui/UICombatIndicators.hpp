#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/KitStyle.hpp"

#include <array>
#include <cstddef>
#include <string>

namespace engine {
class World;
}  // namespace engine

namespace game {

class Health;
class PlayerMove;
class WorldBorder;

/// A HUD layer that helps the local player read a fight: red arcs at the screen edge toward
/// attackers hitting from outside the view, a bobbing arrow toward the zone while outside it, and
/// on desktop the dash slot with the dodge cooldown and a small attack cooldown bar under the
/// player. Made once by its start-up hook on a client with graphics; shows only in a match.
class UICombatIndicators final : public engine::Component {
public:
    static constexpr std::size_t MaxHits = 4;
    static constexpr float HitDuration = 1.1f;
    static constexpr float EdgeInset = 22.0f;
    static constexpr float ViewportMargin = 0.06f;
    static constexpr float ArrowDistance = 34.0f;
    static constexpr float MinCooldownShown = 0.3f;
    /// The bag is searched for a potion at most this often.
    static constexpr double PotionCheckSeconds = 0.25;
    /// The potion hint is bright for the first part of every blink period, dimmer for the rest.
    static constexpr double PotionBlinkPeriod = 0.8;
    static constexpr double PotionBrightSeconds = 0.5;
    static constexpr float DashFillHeight = 30.0f;
    static constexpr float DashFlashSeconds = 0.35f;
    static constexpr engine::Color DashGold = KitStyle::Gold;
    static constexpr int SortingOrder = 60;
    static constexpr float IdleAge = 999.0f;

    /// One hit arc and the source it points at.
    struct Hit {
        engine::Handle<engine::ui::Image> img;
        engine::Vec2 from;
        float age = IdleAge;
    };

    /// Start-up hook: the one layer of a client with graphics.
    static void Boot(engine::World& world);
    [[nodiscard]] static UICombatIndicators* Instance(const engine::World& world);
    /// The damage display calls this on the hurt player's own client with where the hit came from.
    static void ShowHit(engine::World& world, engine::Vec2 hitFrom);

    /// 7 × 26, a slice of a ring bulging to the right.
    [[nodiscard]] static engine::SpritePtr ArcSprite();
    /// 12 × 11, pointing right.
    [[nodiscard]] static engine::SpritePtr ArrowSprite();
    /// Where a ray from the canvas centre along `direction` meets the rectangle `EdgeInset` inside
    /// the canvas edges, in whole pixels from the centre.
    [[nodiscard]] static engine::Vec2 ArcPosition(engine::Vec2 direction, engine::Vec2 canvasSize);
    /// The arc's colour at an age: opaque for 0.1 s, then fading to nothing at `HitDuration`.
    [[nodiscard]] static engine::Color ArcColor(float age);
    /// "1.7" for 17 tenths of a second.
    [[nodiscard]] static std::string SecondsText(int tenths);

    [[nodiscard]] const std::array<Hit, MaxHits>& Hits() const { return hits; }
    [[nodiscard]] std::size_t ShownArcs() const;

    engine::Handle<engine::ui::RectTransform> canvasRect;
    engine::Handle<engine::ui::Image> arrow;
    engine::Handle<engine::Object> cdBar;
    engine::Handle<engine::ui::RectTransform> cdFill;
    engine::Handle<engine::Object> dashSlot;
    engine::Handle<engine::Object> dashIcon;
    engine::Handle<engine::ui::RectTransform> dashFill;
    engine::Handle<engine::ui::RectTransform> dashEdge;
    engine::Handle<engine::ui::Image> dashFlash;
    engine::Handle<engine::ui::Text> dashKey;
    engine::Handle<engine::ui::Text> dashSeconds;
    engine::Handle<engine::ui::Text> potionHint;

    void Awake() override;
    void LateUpdate() override;

private:
    void BuildLayer();
    void BuildDashSlot(engine::Object& canvas);
    void AddHit(engine::Vec2 from);
    void UpdateHits(bool inMatch, bool hasCamera, const engine::Object* player);
    void UpdateZoneArrow(bool inMatch, int matchId, const engine::Object* player);
    void UpdatePcHelpers(bool inMatch, const engine::Object* player);
    void UpdateDashSlot(bool show, const PlayerMove* move);
    void ShowCooldownBar(float cooldown, const engine::Object& player);
    /// Drinks on E; whether the "Drink potion" hint is wanted (low health, a potion, no cooldown).
    [[nodiscard]] bool UpdatePotion(const Health& health, const engine::Object& player);
    void ShowPotionHint(bool isBarShown, const engine::Object& player);
    void HidePotionHint();
    [[nodiscard]] bool CanvasPointOf(engine::Vec2 worldPoint, engine::Vec2& canvasPoint) const;

    std::array<Hit, MaxHits> hits{};
    std::size_t nextHit = 0;
    engine::Handle<WorldBorder> border;
    int borderMatchId = -1;
    int dashTenths = -1;
    float dashReadyFlash = 0.0f;
    bool dashWasCooling = false;
    double nextPotionCheck = 0.0;
    bool potionAvailable = false;
};

}  // namespace game
