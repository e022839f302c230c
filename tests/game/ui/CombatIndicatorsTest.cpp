/*
 * Checks the combat aids drawn over the game: arcs for hits from beyond the view, an arrow back to
 * the zone and a hint to drink a potion. The first tests call the static picture and layout
 * functions without a world. The others boot the layer in an offscreen world with a camera and a
 * local player, change health, match or zone, and step the world so the layer can react. Time
 * advances by 0.02 s a frame, so frame counts stand for ages, fades and blink phases.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/UICombatIndicators.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/MainCamera.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using game::UICombatIndicators;

TEST(CombatIndicatorPictures, TheArcIsASliceOfARingWhoseEndsFadeAndTheArrowPointsRight) {
    const engine::SpritePtr arc = UICombatIndicators::ArcSprite();
    const engine::Texture& texture = *arc->texture;
    ASSERT_EQ(texture.Width(), 7);
    ASSERT_EQ(texture.Height(), 26);
    struct Case {
        int column, row;  // row counted from the bottom
        std::uint8_t alpha;
    };
    // Column 0 has x = 18.5: the ring's inner radius 20 leaves it clear near the middle rows.
    const std::vector<Case> cases{{2, 13, 255}, {0, 13, 0}, {5, 13, 255}, {6, 13, 0}, {1, 21, 180}, {0, 25, 110}, {6, 0, 0}};
    for (const Case& c : cases) {
        // Pixel counts rows from the top and the cases from the bottom, so row 21 is read at 4. In
        // row 25, 12.5 above the middle, column 0 lies about 22.3 from the ring's centre (18.5 and
        // 12.5 as legs). That is past the inner radius of 20, so it is drawn, though faded to 110.
        EXPECT_EQ(texture.Pixel(c.column, 25 - c.row).a, c.alpha) << c.column << "," << c.row;
    }
    const engine::SpritePtr arrow = UICombatIndicators::ArrowSprite();
    EXPECT_EQ(arrow->texture->Width(), 12);
    EXPECT_EQ(arrow->texture->Height(), 11);
    // Row 5 is the middle of the 11 rows, where the tip lies; the outline is dark and the pixel
    // just inside it white.
    EXPECT_EQ(arrow->texture->Pixel(10, 5), (engine::Color32{30, 21, 18, 255}));  // the tip's outline
    EXPECT_EQ(arrow->texture->Pixel(9, 5), (engine::Color32{255, 255, 255, 255}));
}

TEST(CombatIndicatorPictures, ArcsSitWhereTheRayMeetsTheInsetEdgeAndFadeAfterATenthOfASecond) {
    struct Place {
        engine::Vec2 direction;
        engine::Vec2 expected;
    };
    // A 640 × 360 canvas: 298 and 158 from the centre.
    const std::vector<Place> places{{{1.0f, 0.0f}, {298.0f, 0.0f}},
                                    {{0.0f, -1.0f}, {0.0f, -158.0f}},
                                    {{0.8f, 0.6f}, {211.0f, 158.0f}},
                                    {{-0.8f, 0.6f}, {-211.0f, 158.0f}}};
    // The ray stops at whichever inset edge it meets first. For (0.8, 0.6) the side would be
    // reached after 298 / 0.8 = 372.5 and the top after 158 / 0.6 = 263.3. The top wins, and x
    // becomes 0.8 × 263.3 = 210.7, rounded to 211.
    for (const Place& p : places) {
        const engine::Vec2 at = UICombatIndicators::ArcPosition(p.direction, {640.0f, 360.0f});
        EXPECT_FLOAT_EQ(at.x, p.expected.x) << p.direction.x << "," << p.direction.y;
        EXPECT_FLOAT_EQ(at.y, p.expected.y) << p.direction.x << "," << p.direction.y;
    }
    // Full strength lasts up to 0.1 s, followed by a linear fade over one second: at 0.6 s half of
    // it has passed, leaving 0.5.
    for (const auto& [age, alpha] : std::vector<std::pair<float, float>>{{0.0f, 1.0f}, {0.09f, 1.0f}, {0.1f, 1.0f}, {0.6f, 0.5f}, {1.1f, 0.0f}}) {
        EXPECT_NEAR(UICombatIndicators::ArcColor(age).a, alpha, 1e-5f) << age;
    }
    // The argument counts tenths of a second, and a value below ten keeps its leading zero.
    EXPECT_EQ(UICombatIndicators::SecondsText(17), "1.7");
    EXPECT_EQ(UICombatIndicators::SecondsText(5), "0.5");
}

/// A client World drawn offscreen with the indicator layer, a main camera at the origin (it sees
/// ±10 × ±5.625 units) and a local player there in match 1.
class CombatIndicatorWorld : public ::testing::Test {
protected:
    // Boot has to come before Instance, which the tests use through layer. The camera and the
    // player must exist before the first hit, because an arc depends on where the source lies in
    // the view and in which direction from the player.
    void SetUp() override {
        renderer = screentest::OpenScreen(world, 2);
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{70, 110, 70, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        testsupport::AddMainCamera(world, {0.0f, 0.0f, -10.0f}).backgroundColor =
            engine::Color32{70, 110, 70, 255}.ToColor();
        UICombatIndicators::Boot(world);
        layer = UICombatIndicators::Instance(world);
        ASSERT_NE(layer, nullptr);
        world.Build("Me", [this](engine::Object& object) {
            object.Add<game::Health>().currentHealth.Set(100.0f);
            object.Add<game::LobbyPlayer>().currentMatchId.Set(1);
            object.Add<game::PlayerAccount>().playerName.Set("me");
            object.Add<game::PlayerStats>();
            object.Add<game::Player>();
            local = &object;
        });
        // Called by hand once Build has returned and all components are in place; the step after
        // it lets the layer find the local player.
        local->Get<game::Player>()->OnStartLocalPlayer();
        Step();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.02);
    }

    /// Lets every shown arc run out.
    void Expire() { Step(60); }

    // Angles run counter-clockwise from the right. The default distance of 20 is beyond the view's
    // corners, which are about 11.5 units away, so a hit from any angle qualifies for an arc.
    void HitFrom(float degrees, float distance = 20.0f) {
        const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
        UICombatIndicators::ShowHit(world, {distance * std::cos(radians), distance * std::sin(radians)});
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    UICombatIndicators* layer = nullptr;
    engine::Object* local = nullptr;
};

TEST_F(CombatIndicatorWorld, OnlyHitsFromOutsideTheViewShowArcsAndCloseDirectionsShareOne) {
    UICombatIndicators::Boot(world);
    EXPECT_EQ(UICombatIndicators::Instance(world), layer) << "a second boot makes nothing";
    struct Case {
        engine::Vec2 from;
        std::size_t arcs;
    };
    // Viewport x 0.95 is 9 units right of the centre; 0.93 is 8.6.
    const std::vector<Case> cases{{{3.0f, 1.0f}, 0}, {{8.6f, 0.0f}, 0}, {{9.0f, 0.0f}, 1}, {{0.1f, 0.1f}, 0}, {{0.0f, -5.5f}, 1}};
    // A source need not be out of view, only close to the border: y = -5.5 is still visible, at
    // about 0.01 of the view's height, and gets an arc. Expiring the earlier arcs first makes each
    // count belong to one hit.
    for (const Case& c : cases) {
        Expire();
        UICombatIndicators::ShowHit(world, c.from);
        EXPECT_EQ(layer->ShownArcs(), c.arcs) << c.from.x << "," << c.from.y;
    }
    Expire();
    HitFrom(0.0f);
    // This hit joins the first arc and also becomes its source, so the next one at 50 degrees is
    // compared with 20, not with 0. A difference of 20 shares an arc, one of 30 does not.
    HitFrom(20.0f);
    EXPECT_EQ(layer->ShownArcs(), 1u) << "20 degrees apart";
    HitFrom(50.0f);
    EXPECT_EQ(layer->ShownArcs(), 2u) << "30 degrees from the last source of the first arc";
}

TEST_F(CombatIndicatorWorld, AFifthDirectionTakesTheFirstArcAndArcsFadeOutAtTheirEdgeAfterOnePointOneSeconds) {
    // The directions are 70 degrees apart, so none of them merge. No step runs in between, which
    // leaves all four arcs equally old.
    for (float degrees : {0.0f, 70.0f, 140.0f, 210.0f}) HitFrom(degrees);
    ASSERT_EQ(layer->ShownArcs(), 4u);
    HitFrom(280.0f);
    EXPECT_EQ(layer->ShownArcs(), 4u);
    // Entry 0 now holds the new source, with y near -19.7, while entry 1 keeps its own at about
    // 18.8.
    EXPECT_NEAR(layer->Hits()[0].from.y, 20.0f * std::sin(280.0f * std::numbers::pi_v<float> / 180.0f), 1e-4f);
    EXPECT_NEAR(layer->Hits()[1].from.y, 20.0f * std::sin(70.0f * std::numbers::pi_v<float> / 180.0f), 1e-4f);
    Step();
    // The arc toward 280 degrees points down-right: on the bottom edge, turned to face the attacker.
    const engine::ui::Image& arc = *layer->Hits()[0].img.Get();
    const engine::ui::RectTransform& rect = engine::ui::RectOf(arc.GetObject());
    EXPECT_FLOAT_EQ(rect.AnchoredPosition().y, -158.0f);
    // 280 degrees is reported as 280 - 360 = -80.
    EXPECT_NEAR(rect.Rotation(), -80.0f, 0.01f);
    EXPECT_FLOAT_EQ(arc.color.a, 1.0f);
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "combat_indicators_arcs_x2").empty());
    Step(30);  // 0.62 s old
    // 31 steps have run since the hit: 1 - (0.62 - 0.1) = 0.48. The tolerance is about half of
    // what one frame changes.
    EXPECT_NEAR(layer->Hits()[0].img->color.a, 0.48f, 0.011f);
    // 56 steps make 1.12 s, just past the end of the fade. The arc's age then returns to IdleAge,
    // which marks it as free.
    Step(25);
    EXPECT_EQ(layer->ShownArcs(), 0u);
    EXPECT_FLOAT_EQ(layer->Hits()[0].age, UICombatIndicators::IdleAge);
}

TEST_F(CombatIndicatorWorld, ArcsHideWhenThePlayerLeavesTheMatch) {
    HitFrom(90.0f);
    ASSERT_EQ(layer->ShownArcs(), 1u);
    // The arc is still fresh, so only leaving the match can hide it in the next step.
    local->Get<game::LobbyPlayer>()->currentMatchId.Set(-1);
    Step();
    EXPECT_EQ(layer->ShownArcs(), 0u);
}

TEST_F(CombatIndicatorWorld, OutsideTheZoneTheArrowBobsBetween34And38PixelsTowardTheCentreUntilThePlayerDies) {
    // The border has to carry the player's match ID. The player stands at the origin, 20 units
    // from this centre.
    engine::Object& zone = world.Build("Zone", [](engine::Object& object) {
        object.Add<game::WorldBorder>().matchId.Set(1);
    }, {0.0f, -20.0f, 0.0f});
    Step();
    ASSERT_FALSE(layer->arrow->GetObject().IsActiveSelf()) << "5 units inside a 25-unit zone";
    // The distance is now 30, which puts the player 5 units outside the zone.
    zone.SetPosition({0.0f, -30.0f, 0.0f});
    Step();
    ASSERT_TRUE(layer->arrow->GetObject().IsActiveSelf());
    // The player stands at the canvas centre; the anchor is 0.4 units (12.8 canvas pixels) above.
    float nearest = 1e9f;
    float farthest = 0.0f;
    // Each position is read before the next step runs. The 30 frames cover 0.6 s, long enough for
    // the bob to come near both of its ends.
    for (int frame = 0; frame < 30; ++frame, Step()) {
        const engine::Vec2 at = engine::ui::RectOf(layer->arrow->GetObject()).AnchoredPosition();
        EXPECT_FLOAT_EQ(at.x, 0.0f);
        // 12.8 is 0.4 units at 32 canvas pixels per unit, as 640 pixels show 20 units. Distances
        // are taken from that anchor, not from the canvas centre.
        const float distance = std::abs(at.y - 12.8f);
        nearest = std::min(nearest, distance);
        farthest = std::max(farthest, distance);
    }
    EXPECT_NEAR(nearest, 34.0f, 1.0f);
    EXPECT_NEAR(farthest, 38.0f, 1.0f);
    // The picture points right, so a turn of -90 makes it point down toward the zone's centre.
    EXPECT_NEAR(engine::ui::RectOf(layer->arrow->GetObject()).Rotation(), -90.0f, 0.01f);
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "combat_indicators_zone_arrow_x2").empty());
    local->Get<game::Health>()->currentHealth.Set(0.0f);
    Step();
    EXPECT_FALSE(layer->arrow->GetObject().IsActiveSelf());
}

// Below half health with a healing potion in the bag the desktop hint names the potion key under
// the player, blinking; at half health, without a potion or once dead it is gone.
TEST_F(CombatIndicatorWorld, TheDrinkPotionHintShowsBelowHalfHealthWithAPotionInTheBag) {
    constexpr int SmallPotion = 5001;
    world.CreateObject("Database").Add<game::ItemDatabase>();
    // The inventory is added after the layer has already run with this player, so the layer has to
    // notice it later.
    auto& bag = local->Add<game::PlayerInventory>();
    game::Health& health = *local->Get<game::Health>();
    health.currentHealth.Set(50.0f);
    Step();
    const engine::ui::Text& hint = *layer->potionHint.Get();
    EXPECT_FALSE(hint.GetObject().IsActiveSelf()) << "no potion yet";
    bag.InventoryData().SetItemAt(2, SmallPotion, 1);
    // Changes to the bag get 15 frames, 0.3 s, to take effect, whereas a change of health has to
    // show after a single step.
    Step(15);
    EXPECT_FALSE(hint.GetObject().IsActiveSelf()) << "exactly half is not low";
    health.currentHealth.Set(49.0f);
    Step();
    ASSERT_TRUE(hint.GetObject().IsActiveSelf());
    EXPECT_EQ(hint.text, "<color=#f2c45a>E</color>: Drink potion");
    engine::Vec2 feet;
    const engine::Vec3 onScreen = engine::Camera::Main(world)->WorldToScreenPoint(local->Position());
    // Takes the same path from world to canvas as the expected position: the player's point on
    // screen, then local canvas coordinates, rounded to whole pixels and lowered by 14.
    ASSERT_TRUE(layer->canvasRect->ScreenToLocal(onScreen.XY(), feet));
    EXPECT_EQ(engine::ui::RectOf(hint.GetObject()).AnchoredPosition(),
              (engine::Vec2{std::round(feet.x), std::round(feet.y) - 14.0f}));
    std::vector<float> alphas;
    // 40 frames, 0.8 s, must catch both blink states. The comparison is exact, so the hint has to
    // take precisely 1 and 0.55 at some point.
    for (int i = 0; i < 40; ++i) {
        Step();
        alphas.push_back(hint.color.a);
    }
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), 1.0f), alphas.end());
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), 0.55f), alphas.end());
    bag.InventoryData().SetItemAt(2, 0, 0);
    Step(15);
    EXPECT_FALSE(hint.GetObject().IsActiveSelf()) << "the potion is gone";
    // With the potion back and health at zero, which is also below half, only the player's death
    // can keep the hint away.
    bag.InventoryData().SetItemAt(2, SmallPotion, 1);
    health.currentHealth.Set(0.0f);
    Step(15);
    EXPECT_FALSE(hint.GetObject().IsActiveSelf()) << "dead";
}

TEST_F(CombatIndicatorWorld, WithoutAPlayerMoveOrInTouchModeNoDesktopAidShows) {
    // The fixture's player has no movement component and touch is forced on, so both conditions in
    // the name hold here.
    game::GameInput::SetForceTouch(world, true, false);
    Step();
    EXPECT_FALSE(layer->dashSlot->IsActiveSelf());
    EXPECT_FALSE(layer->cdBar->IsActiveSelf());
}

}  // namespace
