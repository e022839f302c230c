/*
 * Checks the colours that team numbers stand for, the rules on who may hurt whom, and how both
 * follow a match. Colours and rules are static functions and are tested with plain tables of
 * cases. The later cases run a connected game, where the server's team number travels to each
 * client and colours that client's copy of the player. A number of -1 means no team throughout.
 */
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Image.hpp"

#include "game/combat/IDamageable.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/match/GameManager.hpp"
#include "game/ui/UIPlayerName.hpp"
#include "game/ui/UIPlayerVisibility.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

namespace {

using game::TeamIdentity;
using game::UIPlayerName;

/// The world health bar carries the team colour.
engine::Color BodyColour(engine::Object& player) { return player.Get<game::UIPlayerVisibility>()->BarFill()->color; }

TEST(TeamIdentity, ColoursComeFromTheTablesAndOutsideThemTheDefaults) {
    struct Case {
        int team;
        engine::Color body;
        engine::Color plate;
    };
    const engine::Color white = engine::Color::White;
    // Rows 0, 3 and 7 lie inside the colour tables, with 7 as the last entry; -1, 8 and 1000 lie
    // outside on either side and must not be used as an index.
    const Case cases[] = {
        {-1, white, UIPlayerName::DefaultColor},
        {0, {0.0f, 0.0f, 1.0f, 1.0f}, {134 / 255.0f, 180 / 255.0f, 1.0f, 1.0f}},
        {3, {1.0f, 0.92157f, 0.01569f, 1.0f}, {246 / 255.0f, 220 / 255.0f, 98 / 255.0f, 1.0f}},
        {7, {1.0f, 0.40f, 0.75f, 1.0f}, {1.0f, 150 / 255.0f, 204 / 255.0f, 1.0f}},
        {8, white, UIPlayerName::DefaultColor},
        {1000, white, UIPlayerName::DefaultColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.team);
        EXPECT_EQ(TeamIdentity::ColorOf(c.team), c.body);
        const engine::Color plate = UIPlayerName::ColorOf(c.team);
        // The plate colours are divisions by 255, so they are compared with a small tolerance,
        // while the body colours have to match exactly.
        EXPECT_NEAR(plate.r, c.plate.r, 1e-6f);
        EXPECT_NEAR(plate.g, c.plate.g, 1e-6f);
        EXPECT_NEAR(plate.b, c.plate.b, 1e-6f);
    }
}

/// What a projectile found on a touched object, as a table row can name it.
class Touched final : public game::IDamageable {
public:
    // The team is borrowed and may be null, which stands for an object without a team component.
    explicit Touched(TeamIdentity* teamOf) : team(teamOf) {}
    // With no health on either side, the answer can come only from the teams.
    [[nodiscard]] game::Health* Health() const override { return nullptr; }
    [[nodiscard]] TeamIdentity* Team() const override { return team; }

private:
    TeamIdentity* team;
};

TEST(TeamIdentity, MeleeNeedsTwoTeamsWhileAProjectileOwnerWithoutTeamHurtsEverybody) {
    engine::World world;
    // The world owns the component, so the returned pointer stays good to the end of the case.
    auto team = [&](int number) {
        auto& identity = world.CreateObject("body").Add<TeamIdentity>();
        identity.teamId = number;
        return &identity;
    };
    TeamIdentity* none1 = team(-1);
    TeamIdentity* none2 = team(-1);
    TeamIdentity* red = team(1);
    TeamIdentity* red2 = team(1);
    TeamIdentity* blue = team(0);
    // A team number without a colour of its own still counts as a team.
    TeamIdentity* eighth = team(8);

    struct Case {
        const char* what;
        TeamIdentity* attacker;
        TeamIdentity* target;
        bool friendlyFire;
        bool melee;
        bool projectile;
    };
    // The two rules differ in three rows. Melee needs a team component on both sides and compares
    // the plain numbers, so -1 against -1 counts as equal and is spared. A projectile spares its
    // target only when both share a real team, so a missing component or two times -1 still hurts.
    // Friendly fire allows both.
    const Case cases[] = {
        {"two teams", red, blue, false, true, true},
        {"team-mates", red, red2, false, false, false},
        {"team-mates with friendly fire", red, red2, true, true, true},
        {"both without team", none1, none2, false, false, true},
        {"attacker without team", none1, red, false, true, true},
        {"target without team", red, none1, false, true, true},
        {"free-for-all slot 8 against slot 1", eighth, red, false, true, true},
        {"target has no team component", red, nullptr, false, false, true},
        {"attacker has no team component", nullptr, red, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TeamIdentity::MeleeMayHurt(c.attacker, c.target, c.friendlyFire), c.melee);
        // The projectile rule takes what was touched and not the team itself, so each side is
        // wrapped.
        const Touched owner(c.attacker);
        const Touched target(c.target);
        EXPECT_EQ(TeamIdentity::ProjectileMayHurt(&owner, &target, c.friendlyFire), c.projectile);
    }
}

TEST(TeamIdentity, TheMatchDecidesFriendlyFireAndTheLobbyHasNone) {
    combattest::CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    // Nobody is seated yet, so number 0 names no match and the answer is no.
    EXPECT_FALSE(TeamIdentity::IsFriendlyFireEnabled(game.ServerWorld(), 0));
    game::Match& match = game.SeatAll();
    EXPECT_EQ(game::GameManager::Instance(game.ServerWorld())->GetMatch(0), &match);
    EXPECT_EQ(game::GameManager::Instance(game.ServerWorld())->GetMatch(-1), nullptr);
    EXPECT_FALSE(TeamIdentity::IsFriendlyFireEnabled(game.ServerWorld(), 0));
    match.friendlyFireEnabled = true;
    EXPECT_TRUE(TeamIdentity::IsFriendlyFireEnabled(game.ServerWorld(), 0));
    // Match 0 has friendly fire switched on at this point, and the lobby's -1 must not pick that
    // up.
    EXPECT_FALSE(TeamIdentity::IsFriendlyFireEnabled(game.ServerWorld(), -1));
}

TEST(TeamIdentity, EveryClientColoursPlayersByTeamAndALateJoinerToo) {
    // Three clients from the start, with room for one more that joins later.
    combattest::CombatGame game(3, 1);
    ASSERT_TRUE(game.isConnected);
    // Before any match everybody has the uncoloured look.
    EXPECT_EQ(BodyColour(*game.Seen(1, 0)), engine::Color::White);

    game.SeatAll(game::GameMode::TeamDeathmatch);
    // Waits for a single copy; the loop then expects the other copies to be coloured without
    // further steps.
    ASSERT_TRUE(game.StepUntil([&] { return game.Seen(1, 0)->Get<TeamIdentity>()->teamId.Get() == 0; }));
    // Seating deals the teams in turn: players 0, 1 and 2 get 0, 1 and 0.
    for (int viewer = 0; viewer < 3; ++viewer) {
        SCOPED_TRACE(viewer);
        EXPECT_EQ(BodyColour(*game.Seen(viewer, 0)), TeamIdentity::TeamColors[0]);
        EXPECT_EQ(BodyColour(*game.Seen(viewer, 1)), TeamIdentity::TeamColors[1]);
        EXPECT_EQ(BodyColour(*game.Seen(viewer, 2)), TeamIdentity::TeamColors[0]);
    }

    // A fourth client joins after the numbers were handed out: its copies start coloured.
    const int late = game.JoinLate("latecomer");
    ASSERT_EQ(late, 3);
    EXPECT_EQ(BodyColour(*game.Seen(late, 1)), TeamIdentity::TeamColors[1]);
    EXPECT_EQ(BodyColour(*game.Seen(late, 2)), TeamIdentity::TeamColors[0]);
    // The latecomer was not there when the match was seated, so it has no team and no colour.
    EXPECT_EQ(BodyColour(*game.Own(late)), engine::Color::White);

    // Back in the lobby the plate and body turn uncoloured again.
    testsupport::SeatInLobby(*game.Server(1));
    ASSERT_TRUE(game.StepUntil([&] { return game.Seen(0, 1)->Get<TeamIdentity>()->teamId.Get() == -1; }));
    EXPECT_EQ(BodyColour(*game.Seen(0, 1)), engine::Color::White);
    // Applying the colour again gives the same result, and another player's return to the lobby
    // has not changed this one.
    game.Seen(0, 0)->Get<TeamIdentity>()->ApplyTeamColor();
    EXPECT_EQ(BodyColour(*game.Seen(0, 0)), TeamIdentity::TeamColors[0]);
}

}  // namespace
