/*
 * Checks how camps look on a client: the generated ring and the cut sprite sheets, the choice of
 * fire frame, and the live visuals of shelters and shrines. The scene tests place camps in the
 * client's world relative to the local player, step the game, and compare fades, sprites and
 * sorting with values worked out from the elapsed time. Nothing here adds an ArenaCampVisual; it
 * appears on the camp once the game is stepped, and only in a world that draws. Some steps also
 * save a screenshot for the eye.
 */
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/input/GameInput.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/ArenaCampVisual.hpp"
#include "game/player/Player.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

using game::ArenaCamp;
using game::ArenaCampVisual;

constexpr int Width = 320;
constexpr int Height = 180;
// The renderer opens at 960 × 540, three real pixels to each pixel of the 320 × 180 picture.
constexpr int Scale = 3;

// The fields are set after Add, so they hold their values before the next step, when the visual
// first looks at them. A camp starts out active; tests clear that flag to put it out.
ArenaCamp& MakeCamp(engine::World& world, engine::Vec2 at, ArenaCamp::Kind kind, int matchId) {
    engine::Object& object = world.CreateObject(kind == ArenaCamp::Kind::Shelter ? "Shelter" : "Shrine");
    object.SetPosition({at.x, at.y, 0.0f});
    auto& camp = object.Add<ArenaCamp>();
    camp.kind = kind;
    camp.matchId = matchId;
    return camp;
}

// Valid only after a step in a drawing world: on the headless server the visual is missing and
// this would dereference null.
ArenaCampVisual& VisualOf(ArenaCamp& camp) { return *camp.GetObject().Get<ArenaCampVisual>(); }

TEST(ArenaCampSprites, TheRingIsAOnePixelCircleOfThirtyDashesAndTheSheetsCutIntoTheirFrames) {
    engine::World world;
    const engine::SpritePtr ring = ArenaCampVisual::RingSprite(world);
    ASSERT_NE(ring, nullptr);
    const engine::Texture& texture = *ring->texture;
    // 157 is 2 × 78 + 1, so pixel 78 is an exact centre with 78 pixels on either side.
    ASSERT_EQ(texture.Width(), 157);
    ASSERT_EQ(texture.Height(), 157);
    EXPECT_EQ(ring->pivot, (engine::Vec2{0.5f, 0.5f}));
    // Turns an angle and a radius into a pixel, with angles running counter-clockwise from the
    // right. For 3 degrees at radius 77 the offsets round to 77 and 4, giving x 155 and y 82,
    // which is row 74 counted from the top.
    const auto opaqueAt = [&](float degrees, float radius) {
        const float radians = degrees * 3.14159265f / 180.0f;
        const int x = 78 + static_cast<int>(std::lround(radius * std::cos(radians)));
        const int y = 78 + static_cast<int>(std::lround(radius * std::sin(radians)));
        return texture.Pixel(x, texture.Height() - 1 - y).a == 255;  // rows of pixels run from the top
    };
    EXPECT_TRUE(opaqueAt(3.0f, 77.0f)) << "the dash from 0 to 6 degrees";
    EXPECT_FALSE(opaqueAt(9.0f, 77.0f)) << "the gap from 6 to 12";
    EXPECT_TRUE(opaqueAt(15.0f, 77.0f));
    // Dashes start at multiples of 12 degrees, so 183 lies in the one from 180 to 186.
    EXPECT_TRUE(opaqueAt(183.0f, 77.0f));
    EXPECT_FALSE(opaqueAt(3.0f, 75.0f)) << "one pixel wide";
    EXPECT_FALSE(opaqueAt(0.0f, 0.0f));
    int opaque = 0;
    for (const engine::Color32 pixel : texture.Pixels()) opaque += pixel.a == 255 ? 1 : 0;
    // Half of 484 is 242; the bounds leave room for how the dash ends and diagonals fall on
    // pixels.
    EXPECT_GT(opaque, 200);
    EXPECT_LT(opaque, 330) << "half of a circle of about 484 pixels";
    EXPECT_EQ(ArenaCampVisual::RingSprite(world), ring) << "built once";

    // Has to run before the shared sprites are read.
    ArenaCampVisual::LoadSprites(world);
    const ArenaCampVisual::Shared& shared = ArenaCampVisual::SharedOf(world);
    ASSERT_NE(shared.tentSprite, nullptr);
    EXPECT_EQ(shared.tentSprite->pivot, (engine::Vec2{0.5f, 0.0f}));
    ASSERT_NE(shared.fireFrames, nullptr);
    ASSERT_EQ(shared.fireFrames->size(), 5u) << "four burning, one burnt out";
    // Frames are 16 pixels wide, so the fifth starts at 4 × 16 = 64.
    EXPECT_EQ((*shared.fireFrames)[4]->rect.x, 64.0f);
    EXPECT_EQ((*shared.fireFrames)[4]->rect.width, 16.0f);
    ASSERT_NE(shared.shrineFrames, nullptr);
    ASSERT_EQ(shared.shrineFrames->size(), 2u);
    EXPECT_EQ((*shared.shrineFrames)[1]->rect.x, 18.0f);
    // A missing texture yields no frames instead of failing.
    EXPECT_EQ(ArenaCampVisual::Strip(nullptr, 16), nullptr);
}

TEST(ArenaCampSprites, TheFireRunsEightFramesASecondShiftedByTheMatch) {
    struct Case {
        float t;
        int matchId;
        int frame;
    };
    // The frame is the whole part of 8t plus the match id, wrapped to 0–3. At 10.3 s in match 5
    // that is 82 + 5 = 87, which leaves 3. Match -1 wraps up to 3 rather than giving a negative
    // index, and the burnt-out frame 4 is never chosen.
    for (const Case& c : {Case{0.0f, 0, 0}, Case{0.124f, 0, 0}, Case{0.125f, 0, 1}, Case{0.49f, 0, 3},
                          Case{0.5f, 0, 0}, Case{0.0f, 2, 2}, Case{0.0f, -1, 3}, Case{10.3f, 5, 3}}) {
        SCOPED_TRACE(testing::Message() << c.t << " s, match " << c.matchId);
        EXPECT_EQ(ArenaCampVisual::FireFrame(c.t, c.matchId), c.frame);
    }
}

/// A logged-in player seated in match 0, seen from its own client, which draws offscreen.
class CampScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.isConnected);
        game.SeatAll();
        engine::World& world = Client();
        // Input must know the same size as the renderer opened next, or screen positions and
        // picture would disagree.
        world.Service<engine::input::Input>().SetScreenSize(Width * Scale, Height * Scale);
        renderer = engine::Renderer::Open(world, {.width = Width * Scale, .height = Height * Scale, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        // LocalAt dereferences the local player, and both the camera and the camps are placed by
        // it.
        ASSERT_NE(game::Player::LocalPlayer(world), nullptr);
        // Leaves the camera made below as the only active one, so the view does not depend on the
        // game's own.
        for (engine::Camera* other : world.FindAll<engine::Camera>()) other->GetObject().SetActive(false);
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({LocalAt().x, LocalAt().y + 1.0f, -10.0f});
        auto& camera = eye.Add<engine::Camera>();
        // As half the view's height this is 2.8125 units, so 180 pixels cover 5.625 units: 32
        // pixels to a unit, the grid the hint is checked against.
        camera.orthographicSize = static_cast<float>(Height) / 64.0f;
        camera.backgroundColor = engine::Color32{62, 92, 52, 255}.ToColor();
    }

    engine::World& Client() { return game.ClientWorld(0); }
    engine::Vec2 LocalAt() { return game::Player::LocalPlayer(Client())->GetObject().Position().XY(); }
    // Converts seconds to ticks of 0.02 s. Adding 0.5 rounds to the nearest, so a quotient that
    // falls just short of 15 still gives 15 ticks.
    void Step(double seconds) { game.Step(static_cast<int>(seconds / 0.02 + 0.5)); }

    // Advances the game by one tick, which counts towards any fade under way. The picture lands in
    // the screens folder of the build directory, or of the working directory if the variable is
    // unset.
    std::filesystem::path Save(const std::string& name) {
        Step(0.02);
        const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
        const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / name;
        std::filesystem::create_directories(png.parent_path());
        EXPECT_TRUE(renderer->SaveScreenshot(png.string()));
        std::cout << "camps: " << png.string() << "\n";
        return png;
    }

    combattest::CombatGame game{1};
    engine::Renderer* renderer = nullptr;
};

TEST_F(CampScene, AShelterShowsItsRingOnlyToNearPlayersOfItsMatchAndGoesOutForGood) {
    // Taking FireOffset off puts the fire, not the camp's origin, 1.5 units to the side of the
    // player.
    const engine::Vec2 near = LocalAt() + engine::Vec2{1.5f, 0.3f} - ArenaCamp::FireOffset;
    ArenaCamp& shelter = MakeCamp(Client(), near, ArenaCamp::Kind::Shelter, 0);
    ArenaCamp& other = MakeCamp(Client(), LocalAt() + engine::Vec2{-3.0f, 0.3f}, ArenaCamp::Kind::Shelter, 1);
    ArenaCamp& headless = MakeCamp(game.ServerWorld(), {0.0f, 0.0f}, ArenaCamp::Kind::Shelter, 0);
    // Five ticks, enough for the visuals to exist but too few for the ring to finish fading in.
    // The expected 0.15 may be off by one tick's worth, 0.03.
    Step(0.1);
    EXPECT_EQ(headless.GetObject().Get<ArenaCampVisual>(), nullptr) << "nothing on the headless server";
    EXPECT_EQ(game.ServerWorld().Find(ArenaCampVisual::RootName), nullptr);

    ArenaCampVisual& lit = VisualOf(shelter);
    ASSERT_NE(lit.VisualRoot(), nullptr);
    EXPECT_EQ(lit.VisualRoot()->Parent(), nullptr) << "a root of its own, outside the camp";
    EXPECT_NEAR(lit.RingAlphaNow(), 1.5f * 0.1f, 0.031f) << "fading in at 1.5 a second";
    Step(0.4);
    // After 0.5 s an unlimited fade would stand at 0.75, so the exact match shows that it stops at
    // RingAlpha.
    EXPECT_FLOAT_EQ(lit.RingAlphaNow(), ArenaCampVisual::RingAlpha);
    EXPECT_TRUE(lit.Ring()->IsEnabled());
    EXPECT_TRUE(lit.Glow()->IsEnabled());
    EXPECT_FLOAT_EQ(VisualOf(other).RingAlphaNow(), 0.0f) << "another match's shelter never shows its ring";
    EXPECT_FALSE(VisualOf(other).Ring()->IsEnabled());
    EXPECT_TRUE(VisualOf(other).Glow()->IsEnabled()) << "its fire still burns for whoever is near";
    const auto& frames = *ArenaCampVisual::SharedOf(Client()).fireFrames;
    // Taken from the client's clock after the step, so it is the frame for the very time last
    // drawn.
    const int expected = ArenaCampVisual::FireFrame(static_cast<float>(Client().GetTime().time), 0);
    EXPECT_EQ(lit.Main()->sprite, frames[static_cast<std::size_t>(expected)]);
    const int order = lit.MainGroup()->sortingOrder;
    // A camp lower on the screen gets the higher order and is drawn in front: y = 2 gives -250, y
    // = 1 gives -150.
    EXPECT_EQ(order, static_cast<int>(std::nearbyint(-100.0f * (lit.MainGroup()->GetObject().Position().y + 0.5f))));
    ASSERT_NE(lit.Crackle(), nullptr);
    EXPECT_TRUE(lit.Crackle()->IsLooping());
    // Kept as the starting point for the fade-out; the volume falls by 0.2 in the 0.2 s after the
    // fire goes out, give or take one tick.
    const float loud = lit.Crackle()->Volume();
    Save("camp_shelter_lit.png");

    shelter.active = false;
    Step(0.2);
    EXPECT_EQ(lit.Main()->sprite, frames[4]);
    EXPECT_FALSE(lit.Glow()->IsEnabled());
    EXPECT_NEAR(lit.RingAlphaNow(), ArenaCampVisual::RingAlpha - 1.5f * 0.2f, 0.031f);
    EXPECT_NEAR(lit.Crackle()->Volume(), std::max(0.0f, loud - 0.2f), 0.021f) << "one volume unit a second";
    // With the 0.2 s before, 0.7 s have passed, time for a fade of 1.05, so the ring is fully gone
    // and its renderer switched off.
    Step(0.5);
    EXPECT_FALSE(lit.Ring()->IsEnabled());
    Save("camp_shelter_out.png");

    game::CombatFX* fx = game::CombatFX::Get(Client());
    ASSERT_NE(fx, nullptr);
    const std::size_t sparks = fx->Particles().size();
    Step(2.0);
    EXPECT_EQ(fx->Particles().size(), sparks) << "a burnt-out fire gives no sparks";

    // The handle is taken while the visual still exists, since lit dangles once the shelter is
    // destroyed. As the root is no child of the camp, its removal has to be checked separately.
    const engine::Handle<engine::Object> root(lit.VisualRoot());
    Client().Destroy(shelter.GetObject());
    Step(0.02);
    EXPECT_EQ(root.Get(), nullptr) << "gone with the camp";
}

TEST_F(CampScene, AShrineHintsOnlyToANearLivingMouseUserOfItsMatch) {
    struct Case {
        const char* name;
        float distance;
        int matchId;
        bool touch;
        bool shown;
    };
    // The first two rows close in on the range from both sides. The other two stand at 1.0, well
    // within it, so only the match or the touch controls can hide the hint.
    for (const Case& c : {Case{"within 1.7", 1.7f, 0, false, true}, Case{"too far", 1.8f, 0, false, false},
                          Case{"another match", 1.0f, 1, false, false}, Case{"touch controls", 1.0f, 0, true, false}}) {
        SCOPED_TRACE(c.name);
        ArenaCamp& shrine = MakeCamp(Client(), LocalAt() + engine::Vec2{c.distance, 0.0f}, ArenaCamp::Kind::Shrine, c.matchId);
        // This is a toggle, not a setting, so the same call at the end of the row is needed to
        // bring the mouse back for whatever follows.
        if (c.touch) game::GameInput::ToggleForceTouch(Client());
        Step(0.3);
        ArenaCampVisual& visual = VisualOf(shrine);
        EXPECT_FLOAT_EQ(visual.HintAlphaNow(), c.shown ? ArenaCampVisual::HintAlpha : 0.0f);
        EXPECT_EQ(visual.Hint()->IsEnabled(), c.shown);
        if (c.shown) {
            const engine::Vec3 hintAt = visual.Hint()->GetObject().Position();
            // The hint's middle height is 2.25 units above the shrine; two pixels of bobbing are 2
            // / 32 = 0.0625 units either way, plus a little for rounding.
            EXPECT_NEAR(hintAt.y, shrine.GetObject().Position().y + 2.25f, 2.0f / 32.0f + 1e-4f) << "bobbing two pixels";
            EXPECT_FLOAT_EQ(hintAt.x * 32.0f, std::nearbyint(hintAt.x * 32.0f)) << "on the pixel grid";
            Save("camp_shrine_hint.png");
            // Stands for a shrine that has been used; the 0.3 s that follow are enough for the
            // hint to fade out completely.
            shrine.active = false;
            Step(0.3);
            EXPECT_EQ(visual.Main()->sprite, (*ArenaCampVisual::SharedOf(Client()).shrineFrames)[1]);
            EXPECT_FALSE(visual.Glow()->IsEnabled());
            EXPECT_FLOAT_EQ(visual.HintAlphaNow(), 0.0f) << "a used shrine hints no more";
        }
        if (c.touch) game::GameInput::ToggleForceTouch(Client());
        // Each row begins without the previous shrine, and the extra tick lets the removal take
        // effect.
        Client().Destroy(shrine.GetObject());
        Step(0.02);
    }
}

}  // namespace
