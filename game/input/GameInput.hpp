#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include <vector>

namespace engine {
class Object;
class World;
namespace ui {
struct PointerEventData;
}
}  // namespace engine

namespace game {

class LobbyPlayer;
class Monster;

/// The player's input model: the one place that turns keyboard, mouse and the on-screen touch
/// controls into game intents (move, attack, dodge, weapon cycle, aim), and the flag by which
/// every screen chooses between desktop and touch behaviour. Its state is one per World.
class GameInput {
public:
    static constexpr float AutoAimRange = 7.0f;
    static constexpr float PlayerDistancePenalty = 1.2f;
    static constexpr float MonsterCacheSeconds = 0.3f;
    static constexpr double DoubleTapSeconds = 0.45;

    /// What the touch controls write and the queries read back.
    struct State {
        bool forceTouch = false;
        engine::Handle<engine::Object> lastTapTarget;
        bool hasTapped = false;
        double lastTapTime = 0.0;
        /// The touch stick's deflection (length 0..1, zero inside its dead zone).
        engine::Vec2 joystick;
        bool attackHeld = false;
        /// How far the finger on the attack button has been dragged from its centre (canvas units).
        engine::Vec2 aimDrag;
        bool dodgeQueued = false;
        std::vector<engine::Handle<Monster>> monsterCache;
        double monsterCacheTime = -10.0;
    };
    [[nodiscard]] static State& StateOf(engine::World& world);

    /// True on a mobile platform or while touch mode is forced; asked anew on every query.
    [[nodiscard]] static bool TouchMode(engine::World& world);
    /// Forces touch mode on or off (the mouse then acts as a finger) and, when announced, says so
    /// in a toast.
    static void SetForceTouch(engine::World& world, bool on, bool announce);
    static void ToggleForceTouch(engine::World& world);
    /// A second tap on the same target within 0.45 s of unscaled time (or an event that counts
    /// more than one click); a third tap starts a new pair.
    [[nodiscard]] static bool IsDoubleTap(engine::World& world, const engine::Object* target,
                                          const engine::ui::PointerEventData* event);
    static void QueueDodge(engine::World& world);

    /// The raw "Horizontal" and "Vertical" axes (in touch mode the stick when it is deflected
    /// further), scaled to length 1 when longer.
    [[nodiscard]] static engine::Vec2 Move(engine::World& world);
    /// Consumes: Space or Left Shift went down this frame (outside touch mode), or a queued dodge.
    [[nodiscard]] static bool DodgePressed(engine::World& world);
    /// Touch mode: the touch attack button; otherwise the left mouse button held with the pointer
    /// not over an interface element (held alone counts without an event system).
    [[nodiscard]] static bool AttackHeld(engine::World& world);
    /// The "Mouse ScrollWheel" axis outside touch mode, 0 in touch mode; positive is wheel up.
    [[nodiscard]] static float WeaponScroll(engine::World& world);
    /// The world point aimed at: the pointer's world point on the desktop (origin + fallback,
    /// unnormalised, without a main camera); in touch mode the drag's direction, else the
    /// auto-aim target's body, else the fallback (to the right when too short), 3 units out.
    [[nodiscard]] static engine::Vec2 AimPoint(engine::World& world, engine::Vec2 origin, const LobbyPlayer* self,
                                               engine::Vec2 fallbackDir);
    /// The nearest living monster of self's match within 7 units, unless an enemy player of that
    /// match is nearer by 1.2 × its distance; none outside a match.
    [[nodiscard]] static engine::Object* AutoAimTarget(engine::World& world, engine::Vec2 origin, const LobbyPlayer* self);
    /// The lobby record of the local player object, or none.
    [[nodiscard]] static LobbyPlayer* LocalLobbyPlayer(engine::World& world);
    /// The chat overlay's input is open (the hub's own test when there is no overlay).
    [[nodiscard]] static bool IsChatTyping(engine::World& world);

private:
    static void RefreshMonsterCache(engine::World& world, State& state);
};

}  // namespace game
