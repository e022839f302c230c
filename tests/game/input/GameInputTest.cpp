/*
 * Checks how keys, mouse, touch state and nearby targets become movement, dodges, attacks, aim
 * points and double taps. The input functions are static and keep their state per World, so most
 * cases open a fresh one and set the platform or the forced touch switch before asking. The aiming
 * tests use a world with one player at the origin and add monsters or rivals around it. Search
 * results are cached for a short time there, so the order of adding, stepping and asking matters.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/PointerEventData.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/Player.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using engine::Vec2;
using engine::input::KeyCode;
using game::GameInput;

constexpr float Tolerance = 1e-4f;

/// Plain objects with the components the auto-aim reads, in one World without a network.
class AimWorld {
public:
    // Self stands at the origin in match 0 and team 0. No search runs here, so objects a test adds
    // before its first query are found by that query.
    AimWorld() {
        self = &AddPlayer("Self", {0.0f, 0.0f}, 0, 0);
        world.Step(0.02);
    }

    engine::Object& AddPlayer(const std::string& name, Vec2 at, int matchId, int team) {
        engine::Object* built = nullptr;
        // The callback runs inside Build, which is why the pointer it sets can be dereferenced
        // right after. Components get their values there, before the first world step sees the
        // object.
        world.Build(name, [&](engine::Object& object) {
            object.SetPosition({at.x, at.y, 0.0f});
            object.Add<game::Health>().currentHealth.Set(100.0f);
            object.Add<game::LobbyPlayer>().currentMatchId.Set(matchId);
            object.Add<game::TeamIdentity>().teamId.Set(team);
            object.Add<game::Player>();
            built = &object;
        });
        return *built;
    }

    engine::Object& AddMonster(Vec2 at, int matchId) {
        engine::Object* built = nullptr;
        world.Build("Monster", [&](engine::Object& object) {
            object.SetPosition({at.x, at.y, 0.0f});
            object.Add<game::Health>().currentHealth.Set(100.0f);
            object.Add<game::Monster>().matchId.Set(matchId);
            built = &object;
        });
        return *built;
    }

    // The search starts at the origin, not at the position of self, and self only supplies the
    // match and team to compare with.
    engine::Object* Target() {
        return GameInput::AutoAimTarget(world, {0.0f, 0.0f}, self->Get<game::LobbyPlayer>());
    }

    engine::World world;
    engine::Object* self = nullptr;
};

TEST(GameInput, MoveScalesLongInputAndTheLargerOfKeysAndStickWinsInTouchMode) {
    struct Case {
        std::vector<KeyCode> keys;
        Vec2 joystick;
        bool isTouch;
        Vec2 expected;
    };
    // D and W together make (1, 1), which is cut to length 1, or 0.7071 on each axis. Shorter
    // input is left as it is, so a stick at 0.3 stays 0.3. In touch mode the longer vector wins
    // whole, without adding: key D at length 1 beats the stick at 0.5, and the result has no y
    // part.
    const std::vector<Case> cases{
        {{KeyCode::D, KeyCode::W}, {}, false, {0.70710678f, 0.70710678f}},
        {{}, {0.3f, 0.0f}, true, {0.3f, 0.0f}},
        {{KeyCode::D}, {0.0f, 0.5f}, true, {1.0f, 0.0f}},
        {{}, {0.3f, 0.0f}, false, {0.0f, 0.0f}},  // the stick is read only in touch mode
        {{KeyCode::A}, {0.0f, -0.9f}, true, {-1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        engine::World world;
        auto& input = world.Service<engine::input::Input>();
        for (const KeyCode key : c.keys) input.PressKey(key);
        GameInput::SetForceTouch(world, c.isTouch, false);
        GameInput::StateOf(world).joystick = c.joystick;
        const Vec2 move = GameInput::Move(world);
        EXPECT_NEAR(move.x, c.expected.x, Tolerance) << c.joystick.x << "," << c.joystick.y;
        EXPECT_NEAR(move.y, c.expected.y, Tolerance) << c.joystick.x << "," << c.joystick.y;
    }
}

TEST(GameInput, TouchModeFollowsTheWorldsPlatformOrTheForcedSwitch) {
    engine::World world;
    EXPECT_FALSE(GameInput::TouchMode(world));
    // Forcing touch also makes the mouse act as a finger, and both go off again together.
    GameInput::ToggleForceTouch(world);
    EXPECT_TRUE(GameInput::TouchMode(world));
    EXPECT_TRUE(world.Service<engine::input::Input>().MouseEmulatesTouch());
    GameInput::ToggleForceTouch(world);
    EXPECT_FALSE(GameInput::TouchMode(world));
    EXPECT_FALSE(world.Service<engine::input::Input>().MouseEmulatesTouch());
    // The forced switch is off by now, so the platform alone decides.
    world.app.platform = engine::Platform::Android;
    EXPECT_TRUE(GameInput::TouchMode(world));
}

TEST(GameInput, QueuedDodgesGiveOneDodgeAndKeysCountOnlyOnTheDesktop) {
    engine::World world;
    GameInput::QueueDodge(world);
    // The queue is a flag and not a counter: two requests before a read give one dodge, and the
    // read clears it.
    GameInput::QueueDodge(world);
    EXPECT_TRUE(GameInput::DodgePressed(world));
    EXPECT_FALSE(GameInput::DodgePressed(world));
    auto& input = world.Service<engine::input::Input>();
    input.PressKey(KeyCode::Space);
    EXPECT_TRUE(GameInput::DodgePressed(world));
    // Space is still pressed and no frame has passed, so only the change to touch mode can turn
    // the answer to false.
    GameInput::SetForceTouch(world, true, false);
    EXPECT_FALSE(GameInput::DodgePressed(world));
}

TEST(GameInput, AttackHeldInTouchModeIsTheTouchButton) {
    engine::World world;
    world.Service<engine::input::Input>().PressMouse(engine::input::MouseButton::Left);
    EXPECT_TRUE(GameInput::AttackHeld(world));
    // The left mouse button stays down, yet touch mode looks only at the attackHeld flag that the
    // on-screen button sets.
    GameInput::SetForceTouch(world, true, false);
    EXPECT_FALSE(GameInput::AttackHeld(world));
    GameInput::StateOf(world).attackHeld = true;
    EXPECT_TRUE(GameInput::AttackHeld(world));
}

TEST(GameInput, AimPointTable) {
    struct Case {
        const char* name;
        bool isTouch;
        Vec2 aimDrag;
        Vec2 fallback;
        std::optional<Vec2> monster;
        Vec2 expected;
    };
    // Every case aims from (1, 1). On touch, a direction is normalised and reaches 3 units:
    // fallback (0, -5) gives (1, -2), and a drag of (0, 40) gives (1, 4) however long it is. The
    // drag comes first, then a target, then the fallback, then right. A target is aimed at 0.3
    // above its position, so a monster at (2, 1) gives (2, 1.3).
    const std::vector<Case> cases{
        {"desktop without a camera: origin + fallback, unnormalised", false, {}, {2.0f, 0.0f}, std::nullopt, {3.0f, 1.0f}},
        {"touch, no drag, no target, zero fallback: 3 to the right", true, {}, {}, std::nullopt, {4.0f, 1.0f}},
        {"touch fallback normalised", true, {}, {0.0f, -5.0f}, std::nullopt, {1.0f, -2.0f}},
        {"touch drag wins over a target", true, {0.0f, 40.0f}, {}, Vec2{2.0f, 1.0f}, {1.0f, 4.0f}},
        {"touch target's body", true, {}, {1.0f, 0.0f}, Vec2{2.0f, 1.0f}, {2.0f, 1.3f}},
        {"a drag below 0.01 is no drag", true, {0.005f, 0.0f}, {0.0f, 1.0f}, std::nullopt, {1.0f, 4.0f}},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps a cached target of the previous one out of the result.
        AimWorld aim;
        aim.self->SetPosition({1.0f, 1.0f, 0.0f});
        if (c.monster) aim.AddMonster(*c.monster, 0);
        aim.world.Step(0.02);
        GameInput::SetForceTouch(aim.world, c.isTouch, false);
        GameInput::StateOf(aim.world).aimDrag = c.aimDrag;
        const Vec2 point = GameInput::AimPoint(aim.world, {1.0f, 1.0f}, aim.self->Get<game::LobbyPlayer>(), c.fallback);
        EXPECT_NEAR(point.x, c.expected.x, Tolerance) << c.name;
        EXPECT_NEAR(point.y, c.expected.y, Tolerance) << c.name;
    }
}

TEST(GameInput, AutoAimTargetTable) {
    struct Case {
        const char* name;
        std::optional<Vec2> monster;
        int monsterMatch;
        std::optional<Vec2> player;
        int playerTeam;
        int selfTeam;
        const char* expected;  // "monster", "player" or none
    };
    // A player's distance counts 1.2 times, both against monsters and against the limit of 7. At
    // 4.9 it weighs 5.88 and beats a monster at 6, at 5.1 it weighs 6.12 and loses, and at 5 the
    // tie goes to the monster. Alone, a player is in reach up to about 5.83. Equal teams exclude
    // each other, except that -1 on both sides means no teams.
    const std::vector<Case> cases{
        {"a monster exactly 7 away is out", Vec2{7.0f, 0.0f}, 0, std::nullopt, 1, 0, nullptr},
        {"a monster at 6.99 is in", Vec2{6.99f, 0.0f}, 0, std::nullopt, 1, 0, "monster"},
        {"player at 4.9 (5.88) beats a monster at 6", Vec2{6.0f, 0.0f}, 0, Vec2{0.0f, 4.9f}, 1, 0, "player"},
        {"player at 5.1 (6.12) loses to a monster at 6", Vec2{6.0f, 0.0f}, 0, Vec2{0.0f, 5.1f}, 1, 0, "monster"},
        {"player at 5 and monster at 6: monster first on a tie", Vec2{6.0f, 0.0f}, 0, Vec2{5.0f, 0.0f}, 1, 0, "monster"},
        {"a player alone within 7 / 1.2", std::nullopt, 0, Vec2{5.8f, 0.0f}, 1, 0, "player"},
        {"a player alone beyond 7 / 1.2", std::nullopt, 0, Vec2{5.9f, 0.0f}, 1, 0, nullptr},
        {"a teammate is skipped", std::nullopt, 0, Vec2{1.0f, 0.0f}, 0, 0, nullptr},
        {"without teams every player is a candidate", std::nullopt, 0, Vec2{1.0f, 0.0f}, -1, -1, "player"},
        {"a monster of another arena at 1 is never chosen", Vec2{1.0f, 0.0f}, 3, std::nullopt, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        AimWorld aim;
        // Replaces the team 0 given by the constructor, which the case without teams needs.
        aim.self->Get<game::TeamIdentity>()->teamId.Set(c.selfTeam);
        engine::Object* monster = c.monster ? &aim.AddMonster(*c.monster, c.monsterMatch) : nullptr;
        engine::Object* player = c.player ? &aim.AddPlayer("Enemy", *c.player, 0, c.playerTeam) : nullptr;
        aim.world.Step(0.02);
        // The objects exist only inside the loop, so the table names the expected one and this
        // turns the name into a pointer.
        engine::Object* expected = c.expected == nullptr                 ? nullptr
                                   : std::string(c.expected) == "monster" ? monster
                                                                           : player;
        EXPECT_EQ(aim.Target(), expected) << c.name;
    }
}

TEST(GameInput, AutoAimSkipsTheDeadOtherMatchesAndTheLobbyAndRefreshesItsCacheEveryThirdOfASecond) {
    AimWorld aim;
    engine::Object& dead = aim.AddMonster({1.0f, 0.0f}, 0);
    dead.Get<game::Health>()->currentHealth.Set(0.0f);
    aim.AddPlayer("Elsewhere", {1.0f, 0.0f}, 2, 1);
    aim.world.Step(0.02);
    // This first query fills the cache, and its time is what the next steps are measured from.
    EXPECT_EQ(aim.Target(), nullptr);
    // A monster spawned within 0.3 s of the last search is not seen yet; after it, it is.
    engine::Object& late = aim.AddMonster({2.0f, 0.0f}, 0);
    aim.world.Step(0.1);
    EXPECT_EQ(aim.Target(), nullptr);
    // 0.1 and 0.25 make 0.35 s since the last search, past the 0.3 s limit, so the monster is now
    // found.
    aim.world.Step(0.25);
    EXPECT_EQ(aim.Target(), &late);
    // A destroyed monster still in the cache is skipped.
    aim.world.Destroy(late);
    // Only 0.02 s have passed since the last search, so the cached list is used again and must
    // cope with an entry whose object is gone.
    aim.world.Step(0.02);
    EXPECT_EQ(aim.Target(), nullptr);
    // A match id of -1 is the lobby, where there is no auto-aim. A null player likewise gives no
    // target.
    aim.self->Get<game::LobbyPlayer>()->currentMatchId.Set(-1);
    EXPECT_EQ(aim.Target(), nullptr);
    EXPECT_EQ(GameInput::AutoAimTarget(aim.world, {}, nullptr), nullptr);
}

TEST(GameInput, DoubleTapTable) {
    struct Case {
        const char* name;
        std::vector<double> tapGaps;  // unscaled seconds before each tap after the first
        bool isSameTarget;
        std::vector<bool> expected;
    };
    // The limit lies between 0.44 and 0.46 s. A completed double tap clears the memory, so the
    // third of three quick taps counts as a first one again. A tap on another object does not
    // complete the pair.
    const std::vector<Case> cases{
        {"0.44 s apart", {0.44}, true, {false, true}},
        {"0.46 s apart", {0.46}, true, {false, false}},
        {"a third tap right after a double tap starts a new pair", {0.1, 0.1}, true, {false, true, false}},
        {"another target", {0.1}, false, {false, false}},
    };
    for (const Case& c : cases) {
        engine::World world;
        engine::Object& first = world.CreateObject("First");
        engine::Object& second = world.CreateObject("Second");
        std::vector<bool> seen{GameInput::IsDoubleTap(world, &first, nullptr)};
        for (const double gap : c.tapGaps) {
            // The clock is moved by hand without a step, and it is the unscaled one that taps are
            // measured with.
            world.MutableTime().unscaledTime += gap;
            seen.push_back(GameInput::IsDoubleTap(world, c.isSameTarget ? &first : &second, nullptr));
        }
        EXPECT_EQ(seen, c.expected) << c.name;
    }
    engine::World world;
    engine::ui::PointerEventData event;
    event.clickCount = 2;
    EXPECT_TRUE(GameInput::IsDoubleTap(world, nullptr, &event));
    // The double click reported by the event counted at once and left no first tap behind. So this
    // call opens a new pair, and the next one, at the same time, completes it.
    EXPECT_FALSE(GameInput::IsDoubleTap(world, nullptr, nullptr));
    EXPECT_TRUE(GameInput::IsDoubleTap(world, nullptr, nullptr));  // no target twice counts as the same
}

}  // namespace
