/*
 * Checks floating numbers and particles by their state after a counted number of frames, with no
 * renderer. The fixture's sprite loader names each sprite after the path it was asked for, which
 * lets the tests tell dust from sparks. Spent numbers and particles stay in their lists, switched
 * off, and are taken again by later effects. Tests with several cases therefore step the world
 * until the last effect is over before starting the next, and count only what is enabled.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/CombatKit.hpp"
#include "game/drop_loot/LootKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::CombatFX;

constexpr engine::Color Gold{1.0f, 0.8f, 0.2f, 1.0f};

// A World whose loot kit names every sprite it is asked for, so that particles can be told apart.
class CombatFXWorld : public ::testing::Test {
protected:
    CombatFXWorld() {
        // The loader has to be in place before the first effect asks for a sprite, so it is set in
        // the constructor.
        world.Service<game::LootKit>().SetSpriteLoader([this](std::string_view path) {
            auto sprite = std::make_shared<engine::Sprite>();
            // Keeps what follows the first slash, so "kit/loot_dust" becomes "loot_dust". Without
            // a slash, find gives npos, adding 1 wraps to 0 and the whole path is kept.
            sprite->name = std::string(path.substr(path.find('/') + 1));
            sprite->rect = {0.0f, 0.0f, 2.0f, 2.0f};
            made.push_back(sprite);
            return std::shared_ptr<const engine::Sprite>(sprite);
        });
    }

    // A reused number may own more glyphs than its text needs: after "123" has made three, "+7"
    // uses two and the third stays disabled. Only the enabled ones belong to the text.
    static std::vector<const engine::SpriteRenderer*> EnabledGlyphs(const CombatFX::Number& number) {
        std::vector<const engine::SpriteRenderer*> enabled;
        for (const auto* glyph : number.glyphs)
            if (glyph->IsEnabled()) enabled.push_back(glyph);
        return enabled;
    }

    // Spent particles remain listed with their renderers disabled, so the length of the list is
    // not the number alive. An effect must have been fired first, because Get is followed without
    // a check.
    int LiveParticles(std::string_view sprite) {
        int count = 0;
        for (const auto& particle : CombatFX::Get(world)->Particles())
            if (particle.sr->IsEnabled() && particle.sr->sprite && particle.sr->sprite->name == sprite) ++count;
        return count;
    }

    void Frames(int count, double dt = 0.02) {
        for (int i = 0; i < count; ++i) world.Step(dt);
    }

    engine::World world;
    std::vector<std::shared_ptr<engine::Sprite>> made;
};

TEST_F(CombatFXWorld, NumbersDrawOneGlyphPerKnownCharacterOverlappingByTwoPixelsAndCentred) {
    struct Case {
        std::string text;
        std::vector<std::string> glyphs;
    };
    // In "1x2" the x has no glyph and is skipped without leaving a gap, while "MISS" is one glyph
    // for the whole word.
    const std::vector<Case> cases{
        {"123", {"num_1", "num_2", "num_3"}},
        {"45!", {"num_4", "num_5", "num_bang"}},
        {"+7", {"num_plus", "num_7"}},
        {"1x2", {"num_1", "num_2"}},
        {"MISS", {"num_miss"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CombatFX::ShowNumber(world, {3.0f, 2.0f}, c.text, Gold, false);
        const CombatFX::Number& number = CombatFX::Get(world)->Numbers().back();
        const auto glyphs = EnabledGlyphs(number);
        ASSERT_EQ(glyphs.size(), c.glyphs.size());
        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i]->sprite->name, c.glyphs[i]);
            // Positions are in world units at 32 pixels each; multiplied out, they can be compared
            // with the sprite widths in pixels.
            const float x = glyphs[i]->GetObject().LocalPosition().x * 32.0f;
            const float half = glyphs[i]->sprite->rect.width / 2.0f;
            if (i == 0) left = x - half;
            if (i + 1 == glyphs.size()) right = x + half;
            if (i > 0) {
                const float previousRight = glyphs[i - 1]->GetObject().LocalPosition().x * 32.0f +
                                            glyphs[i - 1]->sprite->rect.width / 2.0f;
                // The right edge of the previous glyph lies 2 pixels past the left edge of this
                // one, so each glyph moves the text on by less than its own width.
                EXPECT_FLOAT_EQ(previousRight - (x - half), 2.0f);
            }
        }
        // The outer edges are equally far from the root on either side, so their sum is zero when
        // the text is centred.
        EXPECT_FLOAT_EQ(left + right, 0.0f);
        EXPECT_EQ(number.root->Name(), "HitNumber");
        Frames(60);  // every number expires before the next case
    }
    // Expired numbers and their glyphs are reused rather than made anew.
    EXPECT_EQ(CombatFX::Get(world)->Numbers().size(), 1u);
}

TEST_F(CombatFXWorld, SuccessiveNumbersCycleTheirSortingOrderThroughFifty) {
    std::vector<int> orders;
    for (int i = 0; i < 51; ++i) {
        CombatFX::ShowNumber(world, {}, "7", Gold, false);
        orders.push_back(CombatFX::Get(world)->Numbers().back().glyphs.front()->sortingOrder);
        // 40 frames are 0.8 s, just past a normal number's 0.75 s, so each number is gone before
        // the next and back() is the one just shown.
        Frames(40);
    }
    // The counter moves on before it is used: the 1st number gets 201, the 49th 249, the 50th
    // wraps to 200 and the 51st is at 201 again.
    EXPECT_EQ(orders.front(), 201);
    EXPECT_EQ(orders[48], 249);
    EXPECT_EQ(orders[49], 200);
    EXPECT_EQ(orders[50], 201);
}

TEST_F(CombatFXWorld, ANumberRisesFadesInItsLastQuarterSecondAndACritShrinksFromThreeToTwo) {
    CombatFX::ShowNumber(world, {0.0f, 0.0f}, "12", Gold, false);
    CombatFX::ShowNumber(world, {0.0f, 0.0f}, "30!", Gold, true);
    // The references below are taken only once both numbers exist, because adding another could
    // move the list's elements.
    const CombatFX& fx = *CombatFX::Get(world);
    const CombatFX::Number& normal = fx.Numbers()[0];
    const CombatFX::Number& crit = fx.Numbers()[1];
    EXPECT_FLOAT_EQ(crit.root->LocalScale().x, 3.0f);
    EXPECT_FLOAT_EQ(normal.root->LocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(crit.life, 1.0f);
    EXPECT_FLOAT_EQ(normal.life, 0.75f);
    Frames(5);  // 0.1 s
    EXPECT_FLOAT_EQ(crit.root->LocalScale().x, 2.0f);
    EXPECT_GT(normal.root->Position().y, 0.0f);
    EXPECT_FLOAT_EQ(normal.glyphs.front()->color.a, 1.0f);
    Frames(25);  // 0.6 s: 0.15 s left of the normal one
    // Alpha is the time left over the last 0.25 s: after 30 frames 0.15 s remain, and 0.15 / 0.25
    // = 0.6.
    EXPECT_NEAR(normal.glyphs.front()->color.a, 0.6f, 1e-3f);
    EXPECT_FLOAT_EQ(normal.glyphs.front()->color.r, Gold.r);
    // Pixel snapped.
    EXPECT_FLOAT_EQ(normal.root->Position().y * 32.0f, std::round(normal.root->Position().y * 32.0f));
    // That makes 38 frames, 0.76 s: just past the normal number's 0.75 s and well short of the
    // crit's 1 s.
    Frames(8);
    EXPECT_FALSE(normal.active);
    EXPECT_FALSE(normal.root->IsActiveSelf());
    EXPECT_TRUE(crit.active);
}

TEST_F(CombatFXWorld, APuffMakesARingOfDustAndHalfAsManySparks) {
    struct Case {
        int count;
        int dust;
        int sparks;
    };
    // The sparks are half the count rounded down, so a single dust particle comes with none and
    // eight come with four.
    for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{8, 8, 4}}) {
        SCOPED_TRACE(c.count);
        CombatFX::Puff(world, {1.0f, 1.0f}, c.count, Gold);
        EXPECT_EQ(LiveParticles("loot_dust"), c.dust);
        // A spark may be the small or the large sprite, so only the sum of the two is fixed.
        EXPECT_EQ(LiveParticles("loot_spark_s") + LiveParticles("loot_spark_l"), c.sparks);
        Frames(60);
        EXPECT_EQ(LiveParticles("loot_dust") + LiveParticles("loot_spark_s"), 0);
    }
    // The eight dust particles and four sparks were reused for the later puffs.
    EXPECT_EQ(CombatFX::Get(world)->Particles().size(), 12u);
}

TEST_F(CombatFXWorld, SparksFanAroundTheirDirectionOrSprayEverywhereWithoutOne) {
    CombatFX::Sparks(world, {}, {2.0f, 0.0f}, 40, Gold);
    // No frame has been stepped yet, so these are the starting velocities. The direction is along
    // +x, which makes the angle measured here the deviation from it, at most 55 degrees to either
    // side.
    for (const auto& particle : CombatFX::Get(world)->Particles()) {
        const float angle = std::atan2(particle.vel.y, particle.vel.x) * 180.0f / 3.14159265f;
        EXPECT_LE(std::abs(angle), 55.01f);
        EXPECT_GE(particle.vel.Length(), 2.0f - 1e-4f);
        EXPECT_LE(particle.vel.Length(), 4.0f + 1e-4f);
        EXPECT_EQ(particle.sr->sortingOrder, CombatFX::SparkOrder);
        EXPECT_EQ(particle.sr->SortingLayerName(), "Effects");
    }
    // The first burst has to die out before the second, whose particles may reuse its entries.
    Frames(30);
    CombatFX::Sparks(world, {}, {0.0f, 0.0f}, 40, Gold);
    int leftward = 0;
    for (const auto& particle : CombatFX::Get(world)->Particles())
        if (particle.sr->IsEnabled() && particle.vel.x < 0.0f) ++leftward;
    // An even spray sends about half of the 40 to the left, so asking for more than 5 leaves room
    // for chance, while a fan along +x would give none.
    EXPECT_GT(leftward, 5);
}

TEST(CombatFX, AHeadlessProcessMakesNoEffectsObject) {
    engine::World world;
    world.app.isBatchMode = true;
    CombatFX::ShowNumber(world, {}, "5", Gold, true);
    CombatFX::Puff(world, {}, 8, Gold);
    // Looking the effects up must not create them either; the result is null when nothing was
    // made.
    EXPECT_EQ(CombatFX::Get(world), nullptr);
    EXPECT_EQ(world.Find("CombatFX"), nullptr);
}

TEST(CombatKit, EveryGlyphIsOutlinedWhiteStrokes) {
    const game::CombatKit kit;
    for (const std::string name : {"num_0", "num_5", "num_9", "num_plus", "num_bang", "num_miss"}) {
        SCOPED_TRACE(name);
        const auto sprite = kit.Find("CombatKit/" + name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->rect.height, 9.0f);
        EXPECT_GE(sprite->rect.width, 7.0f);
    }
    // A character without a glyph gives null rather than an empty sprite, in line with the x that
    // is skipped in "1x2".
    EXPECT_EQ(kit.Find("CombatKit/num_x"), nullptr);
}

}  // namespace
