/*
 * Checks the decision rules of ServerBot that are plain functions of their arguments, so no World
 * or match is needed. Each test walks a table of cases, with values on a limit as well as just
 * past it, because the side a limit belongs to is part of the rule. Directions are compared by
 * signed angle or by component, within a small tolerance.
 */
#include "game/bots/ServerBot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using game::ServerBot;
using Skill = game::UISkillPanel::SkillType;

// Signed, from -180 to 180: positive when `to` lies counter-clockwise of `from`, as 90 from {1, 0}
// to {0, 1}. Neither vector has to be of unit length.
float AngleDegrees(engine::Vec2 from, engine::Vec2 to) {
    const float cross = from.x * to.y - from.y * to.x;
    return std::atan2(cross, engine::Vec2::Dot(from, to)) * 180.0f / std::numbers::pi_v<float>;
}

TEST(ServerBotRules, SkillPointsGoFourTenthsToAttackFourToDefenseAndTheRestToSpeed) {
    struct Case {
        float draw;
        Skill skill;
    };
    // Each limit belongs to the upper share: 0.4 is already Defense and 0.8 already Speed. A draw
    // of exactly 1 is still Speed.
    for (const Case& c : {Case{0.0f, Skill::Attack}, Case{0.3999f, Skill::Attack}, Case{0.4f, Skill::Defense},
                          Case{0.7999f, Skill::Defense}, Case{0.8f, Skill::Speed}, Case{1.0f, Skill::Speed}}) {
        SCOPED_TRACE(c.draw);
        EXPECT_EQ(ServerBot::SkillFor(c.draw), c.skill);
    }
}

TEST(ServerBotRules, TheSidestepTurnsAboutAHundredAndSevenDegreesToEitherSide) {
    struct Case {
        engine::Vec2 wanted;
        int side;
        float degrees;
    };
    // The angle of a step that goes 1 sideways and 0.3 back: for {1, 0} and side 1 that is {-0.3,
    // 1}, scaled to unit length.
    const float expected = 180.0f - std::atan(1.0f / 0.3f) * 180.0f / std::numbers::pi_v<float>;  // 106.7
    for (const Case& c : {Case{{1.0f, 0.0f}, 1, expected}, Case{{1.0f, 0.0f}, -1, -expected},
                          Case{{0.0f, -1.0f}, 1, expected}, Case{{0.6f, 0.8f}, -1, -expected}}) {
        SCOPED_TRACE(c.side);
        const engine::Vec2 step = ServerBot::Sidestep(c.wanted, c.side);
        EXPECT_NEAR(step.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(AngleDegrees(c.wanted, step), c.degrees, 0.01f);
    }
}

TEST(ServerBotRules, NearTheLavaOnlyTheInwardPartOfTheWayIsTakenOff) {
    struct Case {
        const char* name;
        engine::Vec2 wanted;
        engine::Vec2 position;
        float radius;
        engine::Vec2 steered;
    };
    const engine::Vec2 centre{0.0f, 0.0f};
    const float half = std::sqrt(0.5f);
    // With radius 8 the steering acts between 8 and 8.8 from the centre. A tangent part of 0.199
    // is long enough to choose the direction, while one of 0.141 is not, and the bot then turns
    // counter-clockwise round the centre. In the case without lava the bot stands at 0.5, within
    // 0.8 of a zero radius, so a radius of 0 has to switch the rule off by itself.
    for (const Case& c : {
             Case{"straight in: along the edge", {-1.0f, 0.0f}, {8.5f, 0.0f}, 8.0f, {0.0f, 1.0f}},
             Case{"slanting in: the tangent part, normalised", {-half, half}, {8.5f, 0.0f}, 8.0f, {0.0f, 1.0f}},
             Case{"in and a little right: the tangent part leads", {-0.98f, -0.199f}, {8.5f, 0.0f}, 8.0f, {0.0f, -1.0f}},
             Case{"in and barely right: a left turn along the edge", {-0.99f, -0.141f}, {8.5f, 0.0f}, 8.0f, {0.0f, 1.0f}},
             Case{"outwards: unchanged", {1.0f, 0.0f}, {8.5f, 0.0f}, 8.0f, {1.0f, 0.0f}},
             Case{"at the margin's end: unchanged", {-1.0f, 0.0f}, {8.8f, 0.0f}, 8.0f, {-1.0f, 0.0f}},
             Case{"inside the lava: unchanged", {-1.0f, 0.0f}, {7.9f, 0.0f}, 8.0f, {-1.0f, 0.0f}},
             Case{"no lava: unchanged", {-1.0f, 0.0f}, {0.5f, 0.0f}, 0.0f, {-1.0f, 0.0f}},
             Case{"standing still: unchanged", {0.0f, 0.0f}, {8.5f, 0.0f}, 8.0f, {0.0f, 0.0f}},
         }) {
        SCOPED_TRACE(c.name);
        const engine::Vec2 steered = ServerBot::SkirtLava(c.wanted, c.position, centre, c.radius);
        EXPECT_NEAR(steered.x, c.steered.x, 1e-4f);
        EXPECT_NEAR(steered.y, c.steered.y, 1e-4f);
    }
}

TEST(ServerBotRules, ARangedBotKeepsItsDistanceAndAMeleeBotClosesIn) {
    struct Case {
        bool ranged;
        float distance;
        int approach;
    };
    // 1 closes in, 0 stands, -1 backs away. Both ends of the ranged band, 2.5 and 4.5, still
    // stand; a melee bot stops at 0.8 and does not back off even at 0.2.
    for (const Case& c : {Case{true, 2.0f, -1}, Case{true, 2.49f, -1}, Case{true, 2.5f, 0}, Case{true, 4.5f, 0},
                          Case{true, 4.51f, 1}, Case{true, 7.0f, 1}, Case{false, 0.8f, 0}, Case{false, 0.81f, 1},
                          Case{false, 0.2f, 0}}) {
        SCOPED_TRACE(testing::Message() << (c.ranged ? "ranged " : "melee ") << c.distance);
        const float range = c.ranged ? ServerBot::RangedAttackRange : ServerBot::MeleeAttackRange;
        EXPECT_EQ(ServerBot::ApproachFor(c.ranged, c.distance, range), c.approach);
    }
}

}  // namespace
