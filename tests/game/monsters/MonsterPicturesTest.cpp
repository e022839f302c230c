/*
 * These tests check what a client draws and plays for monsters. The curves and pose functions are
 * pure and are tested with plain numbers; single components run in a bare World; the
 * MonsterPictures fixture spawns on a server and inspects the copy on client 0; and MonsterScreens
 * renders that client offscreen and reads pixels back. Seen stuns a monster and waits for its
 * copy, so it comes before any look at the client. Sounds and particles are compared with counts
 * taken before the event.
 */
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/SourcePool.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

#include "net/core/NetworkClient.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/monsters/BatAI.hpp"
#include "game/monsters/BatSonicFx.hpp"
#include "game/monsters/BatVisual.hpp"
#include "game/monsters/CyclopsAI.hpp"
#include "game/monsters/CyclopsVisual.hpp"
#include "game/monsters/DangerMark.hpp"
#include "game/monsters/EliteFX.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterDeathVisual.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/monsters/MonsterWalker.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/monsters/SlimeVisual.hpp"
#include "game/monsters/SpawnRiseFX.hpp"
#include "game/monsters/StompWarning.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

using game::Monster;
using game::MonsterTemplates;
using monstertest::MonsterArena;

// Seconds are turned into frame counts with this value, so it has to equal the step of the arena's
// game.
constexpr float Frame = 0.02f;

// Null before the spawn has reached the client and again once the copy is removed, so tests can
// also use it as the condition to wait for.
engine::Object* ClientCopy(MonsterArena& arena, const Monster& monster, int client = 0) {
    const std::uint32_t netId = monster.GetObject().Get<net::NetworkIdentity>()->NetId();
    net::NetworkIdentity* copy = net::NetworkContext::Of(arena.game.ClientWorld(client)).Client().FindIdentity(netId);
    return copy ? &copy->GetObject() : nullptr;
}

/// How many of the World's pooled sources hold a variant of the named sound (each play takes
/// the next source).
int Plays(engine::World& world, std::string_view name) {
    game::GameAudio* audio = game::GameAudio::Get(world);
    // -1 sets a world without audio apart from one that has audio but has played nothing.
    if (!audio) return -1;
    // Variants carry a suffix after an underscore. Including it keeps out other sounds whose names
    // merely begin with the same letters.
    const std::string prefix = std::string(name) + "_";
    int count = 0;
    for (int index = 0; index < audio->Pool().Size(); ++index) {
        const auto& clip = audio->Pool().At(index).Clip();
        count += clip && clip->Name().starts_with(prefix) ? 1 : 0;
    }
    return count;
}

std::size_t Particles(engine::World& world) {
    game::CombatFX* fx = game::CombatFX::Get(world);
    return fx ? fx->Particles().size() : 0;
}

TEST(SpawnRiseCurves, TheSpringOvershootsAndTheShakeIsWholePixels) {
    struct Case {
        float u;
        float s;
    };
    // The values follow 1 + 2.4(u-1)^3 + 1.4(u-1)^2. At u = 0 that is 1 - 2.4 + 1.4 = 0, at 0.5 it
    // is 1 - 0.3 + 0.35 = 1.05, and at 0.8 about 1.037, so the curve passes its goal and comes
    // back to 1.
    for (const Case c :
         {Case{0.0f, 0.0f}, Case{0.5f, 1.05f}, Case{1.0f, 1.0f}, Case{0.8f, 1.0f + 2.4f * -0.008f + 1.4f * 0.04f}}) {
        SCOPED_TRACE(c.u);
        EXPECT_NEAR(game::SpawnRiseFX::EaseOutBack(c.u), c.s, 1e-5f);
    }
    EXPECT_GT(game::SpawnRiseFX::EaseOutBack(0.7f), 1.0f) << "stretched above its height before it settles";
    for (float t = 0.0f; t < 1.3f; t += 0.013f) {
        // Multiplying by 32 turns units into pixels; anything but -1, 0 or 1 would blur the sprite
        // off the pixel grid.
        const float shake = game::SpawnRiseFX::ShakeAt(t, 0.5f) * 32.0f;
        EXPECT_TRUE(shake == -1.0f || shake == 0.0f || shake == 1.0f) << t;
    }
    // Just below the cut-off at 0.7 the shake still has its full pixel, so the two cases pin down
    // the limit.
    EXPECT_EQ(game::SpawnRiseFX::ShakeAt(0.04f, 0.69f), 1.0f / 32.0f) << "sin 1.8 rounds to 1";
    EXPECT_EQ(game::SpawnRiseFX::ShakeAt(0.04f, 0.7f), 0.0f) << "still from u = 0.7 on";
}

TEST(SpawnRisePicture, AVisualWithoutSpritesStandsHalfAUnitBelowItselfAndTheHoleSitsThere) {
    engine::World world;
    engine::Object& object = world.CreateObject("Monster");
    object.SetPosition({1.0f, 2.0f, 0.0f});
    auto& monster = object.Add<Monster>();
    // Without a network the clock reads 0: a tenth of a second into a ground rise.
    monster.riseStart = -0.1;
    monster.riseUntil = 1.2;
    engine::Object& visual = world.CreateObject("Visual", &object);
    // The sorting group marks this child as the picture to move; the effect looks for it instead
    // of for a name.
    visual.Add<engine::SortingGroup>();
    visual.SetLocalPosition({0.0f, 0.2f, 0.0f});
    auto& rise = object.Add<game::SpawnRiseFX>();
    world.Step(Frame);
    ASSERT_EQ(rise.Visual(), &visual) << "the sorting group below the object";
    // With no sprite to measure, the feet are taken half a unit below the visual's own height of
    // 0.2.
    EXPECT_FLOAT_EQ(rise.Feet(), 0.2f - 0.5f);
    EXPECT_FLOAT_EQ(visual.LocalScale().y, 0.0f) << "the hole is still opening";
    EXPECT_FLOAT_EQ(visual.LocalPosition().y, rise.Feet());
    ASSERT_NE(rise.Hole(), nullptr);
    // The feet lie at 2.0 - 0.3 = 1.7. That is 54.4 pixels at 32 to the unit, which rounds to 54.
    EXPECT_EQ(rise.Hole()->GetObject().Position(), (engine::Vec3{1.0f, 54.0f / 32.0f, 0.0f}))
        << "1.7 on the pixel grid";
    // The hole's alpha grows evenly to 0.75 within 0.35 s, so after 0.1 s it is about 0.21.
    EXPECT_NEAR(rise.Hole()->color.a, 0.75f * 0.1f / 0.35f, 1e-4f);
}

TEST(SpawnRisePicture, CanvasesHideDuringTheRiseAndComeBackAsTheyWereWhileTheHoleFadesAfter) {
    engine::World world;
    engine::Object& object = world.CreateObject("Monster");
    auto& monster = object.Add<Monster>();
    // Without a network the clock reads 0: one second into a ground rise of 1.3.
    monster.riseStart = -1.0;
    monster.riseUntil = 0.3;
    engine::Object& visual = world.CreateObject("Visual", &object);
    visual.Add<engine::SortingGroup>();
    visual.SetLocalScale({1.5f, 1.5f, 1.0f});
    auto& shown = world.CreateObject("HealthBar", &object).Add<engine::ui::Canvas>();
    auto& hidden = world.CreateObject("Mark", &object).Add<engine::ui::Canvas>();
    // Switched off before the rise begins, to tell restoring the earlier state from simply
    // enabling all canvases at the end.
    hidden.SetEnabled(false);
    auto& rise = object.Add<game::SpawnRiseFX>();
    world.Step(Frame);
    EXPECT_FALSE(shown.IsEnabled()) << "hidden while the monster rises";
    EXPECT_NE(visual.LocalScale().y, 1.5f);
    monster.riseUntil = -0.1;  // the rise is over
    world.Step(Frame);
    EXPECT_TRUE(shown.IsEnabled());
    EXPECT_FALSE(hidden.IsEnabled()) << "back as it was, not switched on";
    EXPECT_EQ(visual.LocalScale(), (engine::Vec3{1.5f, 1.5f, 1.0f}));
    EXPECT_EQ(visual.LocalPosition(), (engine::Vec3{}));
    // The component removes itself when the fade ends. A handle turns null then, where a plain
    // reference would dangle.
    const engine::Handle<game::SpawnRiseFX> handle = &rise;
    const float openAlpha = 0.75f;
    // One long step of 0.3 s takes the fade halfway: 0.75 x 0.5 = 0.375.
    world.Step(0.3);
    ASSERT_NE(handle.Get(), nullptr);
    EXPECT_NEAR(rise.Hole()->color.a, openAlpha * (1.0f - 0.3f / 0.6f), 1e-4f) << "fading over 0.6 s";
    // 16 frames add 0.32 s, bringing the fade to 0.62 s and past its end at 0.6.
    for (int frame = 0; frame < 16; ++frame) world.Step(Frame);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(object.FindChild(game::SpawnRiseFX::HoleName), nullptr);
}

TEST(BatPicture, FlapsZeroOneTwoOneAndStandsOnSnappedHeights) {
    struct Case {
        float tau;
        bool isSwooping;
        int frameCount;
        int frame;
    };
    // Wings change 11 times a second, or 18 in a swoop; the extra 1e-4 steps clear of rounding at
    // the boundary. The order is 0, 1, 2, 1, and a sheet with fewer frames uses its last one
    // instead: two frames give 1 where three give 2.
    for (const Case c : {Case{0.0f, false, 3, 0}, Case{1.0f / 11.0f + 1e-4f, false, 3, 1},
                         Case{2.0f / 11.0f + 1e-4f, false, 3, 2}, Case{3.0f / 11.0f + 1e-4f, false, 3, 1},
                         Case{4.0f / 11.0f + 1e-4f, false, 3, 0}, Case{2.0f / 18.0f + 1e-4f, true, 3, 2},
                         Case{2.0f / 11.0f + 1e-4f, false, 2, 1}, Case{2.0f / 11.0f + 1e-4f, false, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.tau << (c.isSwooping ? " swooping" : "") << ", " << c.frameCount
                                        << " frames");
        EXPECT_EQ(game::BatVisual::FrameAt(c.tau, c.isSwooping, c.frameCount), c.frame);
    }
    EXPECT_FLOAT_EQ(game::BatVisual::HeightAt(0.0f, false), 9.0f / 32.0f) << "8.64 pixels snap to 9";
    EXPECT_FLOAT_EQ(game::BatVisual::HeightAt(std::asin(1.0f) / 4.0f, false), 11.0f / 32.0f) << "two pixels of bob";
    EXPECT_FLOAT_EQ(game::BatVisual::HeightAt(3.0f * std::asin(1.0f) / 4.0f, false), 7.0f / 32.0f);
    // In a swoop the height carries no bob, so any time gives the same value.
    EXPECT_FLOAT_EQ(game::BatVisual::HeightAt(0.3f, true), -1.0f / 32.0f) << "-0.72 pixels snap to -1";

    const auto sheet = [](int width) {
        return engine::Texture::FromPixels(width, 16,
                                           std::vector<engine::Color32>(static_cast<std::size_t>(width * 16)));
    };
    EXPECT_TRUE(game::BatVisual::CutFrames(sheet(15)).empty()) << "narrower than one frame";
    // 40 pixels hold two frames of 16; the remaining 8 are ignored.
    const auto frames = game::BatVisual::CutFrames(sheet(40));
    ASSERT_EQ(frames.size(), 2u) << "whole frames only";
    EXPECT_EQ(frames[1]->rect.x, 16.0f);
    EXPECT_EQ(frames[1]->pivot, (engine::Vec2{0.5f, 0.0f}));
}

TEST(BatPicture, TheWaveIsThreeArcsAndTheRingOneCircle) {
    const engine::Texture& wave = *game::BatSonicFx::WaveSprite()->texture;
    ASSERT_EQ(wave.Width(), 14);
    ASSERT_EQ(wave.Height(), 18);
    // Pixels counted from the bottom, as the arcs are; texture rows run from the top.
    const auto waveAt = [&](int x, int y) { return wave.Pixel(x, 17 - y); };
    struct Case {
        int x;
        int y;
        engine::Color32 color;
    };
    const engine::Color32 clear{0, 0, 0, 0};
    const engine::Color32 violet{106, 76, 156, 255};
    const engine::Color32 lilac{200, 180, 255, 255};
    const engine::Color32 white{244, 240, 255, 255};
    // On the middle row the three arcs lie at x = 3, 7 and 11 with gaps between. They bend
    // backwards away from it: four rows higher the second arc is found at x = 6. Row 12 has its
    // centre 3.5 above the middle at 9, the last row the first arc reaches; row 13 is 4.5 above.
    for (const Case c : {Case{3, 8, violet}, Case{7, 8, lilac}, Case{11, 8, white}, Case{5, 8, clear},
                         Case{3, 12, violet} /* at the first arc's half height 3.5 */,
                         Case{2, 13, clear} /* beyond it */, Case{6, 12, lilac}, Case{0, 0, clear}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(waveAt(c.x, c.y), c.color);
    }
    const engine::Texture& ring = *game::BatSonicFx::RingSprite()->texture;
    ASSERT_EQ(ring.Width(), 20);
    EXPECT_EQ(ring.Pixel(18, 10), lilac) << "8.5 out from the centre";
    EXPECT_EQ(ring.Pixel(10, 10), clear);
    // Comparing the pointers shows that repeated calls share one sprite and do not build a new
    // texture for each ring.
    EXPECT_EQ(game::BatSonicFx::RingSprite(), game::BatSonicFx::RingSprite()) << "built once";
}

TEST(CyclopsPicture, ThePosesTakeTurnsCrouchLeapWindupStand) {
    using Moment = game::CyclopsVisual::Moment;
    // The times in a case count back from now. A leap is a crouch at 0.5 s, at its top at 1.0 s
    // and over at 1.25 s, and it takes precedence over a wind-up that is running too. A wind-up
    // has risen fully at 0.8 of its length: 0.76 / 0.95 = 0.8.
    struct Case {
        std::string name;
        Moment moment;
        engine::Vec2 scale;
        float lift;
        bool isStill;
    };
    // tau 0: the flicker f is 0.5.
    const std::vector<Case> cases{
        {"never wound up nor leapt", {.now = 5.0}, {2.0f, 2.0f}, 0.0f, false},
        {"walking", {.now = 5.0, .isMoving = true, .tau = 0.1f}, {2.0f, 2.0f}, 0.06f, false},
        {"crouching", {.now = 5.0, .leapStart = 4.5}, {2.2f, 1.7f}, 0.0f, true},
        {"top of the leap", {.now = 6.0, .leapStart = 5.0}, {1.84f, 2.2f}, 2.2f, true},
        {"landed", {.now = 6.25, .leapStart = 5.0}, {2.0f, 2.0f}, 0.0f, false},
        {"crouch before the wind-up", {.now = 5.0, .windupStart = 4.9, .leapStart = 4.5}, {2.2f, 1.7f}, 0.0f, true},
        {"wind-up at 0.8", {.now = 5.0, .windupStart = 5.0 - 0.76, .windup = 0.95f}, {1.84f, 2.2f}, 0.35f, true},
        {"wind-up under 0.1 s counts 0.1",
         {.now = 5.0, .windupStart = 4.95, .windup = 0.02f},
         {1.84f, 2.2f},
         0.35f * std::sin(1.5707964f * 0.625f),
         true},
        {"wind-up over", {.now = 5.0, .windupStart = 4.0, .windup = 0.95f}, {2.0f, 2.0f}, 0.0f, false},
    };
    // The shortest wind-up is treated as 0.1 s, so 0.05 s is half of it and not already past a
    // length of 0.02. Half is 0.625 of the way to 0.8, which gives a lift of 0.35 x sin(0.982),
    // about 0.29.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const game::CyclopsVisual::Pose pose = game::CyclopsVisual::PoseAt(c.moment);
        EXPECT_FLOAT_EQ(pose.scale.x, c.scale.x);
        EXPECT_FLOAT_EQ(pose.scale.y, c.scale.y);
        EXPECT_NEAR(pose.lift, c.lift, 1e-4f);
        EXPECT_EQ(pose.isStill, c.isStill);
    }
    // A crouching guardian darkens from its own tint, so blue falls from 0.5 to 0.425. While
    // winding up its blue is 0.75, above that tint, which shows that the flash starts from white.
    struct Tint {
        std::string name;
        Moment moment;
        float green;
        float blue;
    };
    for (const Tint& c :
         {Tint{"plain", {.now = 5.0}, 1.0f, 1.0f}, Tint{"guardian", {.now = 5.0, .isGuardian = true}, 0.78f, 0.5f},
          Tint{"guardian crouching", {.now = 5.0, .leapStart = 4.9, .isGuardian = true}, 0.59f, 0.425f},
          Tint{"guardian winding flashes from white",
               {.now = 5.0, .windupStart = 4.9, .isGuardian = true},
               0.775f,
               0.75f}}) {
        SCOPED_TRACE(c.name);
        const game::CyclopsVisual::Pose pose = game::CyclopsVisual::PoseAt(c.moment);
        EXPECT_NEAR(pose.green, c.green, 1e-5f);
        EXPECT_NEAR(pose.blue, c.blue, 1e-5f);
    }
}

TEST(CyclopsPicture, AMoveTurnsItSidewaysUnlessItsHorizontalPartIsUnderSixTenths) {
    using game::CyclopsVisual;
    struct Case {
        engine::Vec3 delta;
        int facing;
    };
    // Sideways wins when the horizontal part reaches 0.6 of the vertical: with 0.1 upwards, 0.061
    // turns it and 0.059 does not. The smallest moves are judged by squared length, where 2.25e-6
    // is ignored and 2.56e-6 counts. The old facing is Up in each case, so an ignored move shows
    // as Up.
    for (const Case c :
         {Case{{-0.1f, 0.0f, 0.0f}, CyclopsVisual::Left}, Case{{0.061f, 0.1f, 0.0f}, CyclopsVisual::Right},
          Case{{0.059f, 0.1f, 0.0f}, CyclopsVisual::Up}, Case{{0.0f, -0.1f, 0.0f}, CyclopsVisual::Down},
          Case{{0.0015f, 0.0f, 0.0f}, CyclopsVisual::Up} /* 2.25e-6: too small, keeps facing */,
          Case{{0.0016f, 0.0f, 0.0f}, CyclopsVisual::Right}}) {
        SCOPED_TRACE(testing::Message() << c.delta.x << ", " << c.delta.y);
        EXPECT_EQ(CyclopsVisual::FacingAfter(c.delta, CyclopsVisual::Up), c.facing);
    }
}

TEST(SlimePicture, StretchesInTheAirSquashesOnLandingAndWobblesAtRest) {
    using game::SlimeVisual;
    struct Case {
        std::string name;
        float h;
        float size;
        SlimeVisual::Shape shape;
    };
    // The wobble runs as sin(3t), so this time gives its full 0.04 in both directions.
    const float restT = std::asin(1.0f) / 3.0f;  // the wobble at its widest
    // h is the share of the hop that has passed, with landing at 1. The squash of 1.22 by 0.8
    // fades evenly over the next 0.35: at 1.175 half is left, giving 1.11 by 0.9. The lift at the
    // top is 0.28 times the size, hence 0.56 for a big slime.
    for (const Case& c : {Case{"top of a big hop", 0.5f, 2.0f, {0.88f, 1.14f, 0.56f}},
                          Case{"top of a small hop", 0.5f, 1.0f, {0.88f, 1.14f, 0.28f}},
                          Case{"just landed", 1.0f, 1.0f, {1.22f, 0.8f, 0.0f}},
                          Case{"landing half over", 1.175f, 1.0f, {1.11f, 0.9f, 0.0f}},
                          Case{"resting", 1.35f, 1.0f, {1.04f, 0.96f, 0.0f}},
                          Case{"never hopped", -10.0f, 2.0f, {1.04f, 0.96f, 0.0f}}}) {
        SCOPED_TRACE(c.name);
        const SlimeVisual::Shape shape = SlimeVisual::ShapeAt(c.h, c.size, restT);
        EXPECT_NEAR(shape.x, c.shape.x, 1e-4f);
        EXPECT_NEAR(shape.y, c.shape.y, 1e-4f);
        EXPECT_NEAR(shape.lift, c.shape.lift, 1e-4f);
    }
    EXPECT_EQ(SlimeVisual::StepAt(0.35f, true), 3);
    EXPECT_EQ(SlimeVisual::StepAt(0.35f, false), 1);
    // An infinite age has to be caught before it becomes a step number, because C++ does not
    // define the conversion of infinity to int.
    EXPECT_EQ(SlimeVisual::StepAt(INFINITY, false), 0);
}

TEST(DangerSkull, IsNineRowsOfOutlineAroundAWhiteFaceStandingOnItsBottom) {
    const engine::SpritePtr skull = game::DangerMark::MakeSkull();
    const engine::Texture& texture = *skull->texture;
    ASSERT_EQ(texture.Width(), 9);
    ASSERT_EQ(texture.Height(), 9);
    EXPECT_EQ(skull->name, "DangerSkull");
    EXPECT_EQ(skull->pivot, (engine::Vec2{0.5f, 0.0f}));
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            // The rows are written from the top, as texture rows are, so y is used for both
            // without flipping. Letters other than O and L mean transparent.
            const char row = game::DangerMark::SkullRows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const engine::Color32 expected = row == 'O'   ? engine::Color32{30, 21, 18, 255}
                                             : row == 'L' ? engine::Color32{255, 255, 255, 255}
                                                          : engine::Color32{0, 0, 0, 0};
            EXPECT_EQ(texture.Pixel(x, y), expected) << x << ", " << y;
        }
    }
}

TEST(DangerSkull, FloatsOverTheHigherOfThePictureAndAShownHealthBar) {
    struct Case {
        std::string name;
        bool hasBar;
        bool isBarShown;
        float top;
    };
    // The picture stands half a unit tall; the bar's upper edge is 1 + 4/32 up.
    for (const Case& c : {Case{"picture only", false, false, 0.5f}, Case{"shown bar", true, true, 1.125f},
                          Case{"hidden bar", true, false, 0.5f}}) {
        SCOPED_TRACE(c.name);
        engine::World world;
        engine::Object& monster = world.CreateObject("Monster");
        monster.SetPosition({3.0f, 2.0f, 0.0f});
        auto& body = world.CreateObject("Body", &monster).Add<engine::SpriteRenderer>();
        // 16 pixels at 32 to the unit make the body half a unit tall, and its pivot at the bottom
        // puts the top at exactly 0.5.
        body.sprite = engine::SpriteFromTexture(engine::Texture::Filled(16, 16, {255, 255, 255, 255}), "body", 32.0f,
                                                {0.5f, 0.0f});
        if (c.hasBar) {
            engine::Object& bar = world.CreateObject("HealthBar", &monster);
            bar.Add<engine::ui::Canvas>().renderMode = engine::ui::RenderMode::WorldSpace;
            engine::ui::RectOf(bar).Place({0.5f, 0.5f}, {}, {32.0f, 8.0f});
            bar.SetLocalScale({1.0f / 32.0f, 1.0f / 32.0f, 1.0f});
            bar.SetLocalPosition({0.0f, 1.0f, 0.0f});
            // A hidden bar keeps its size and place, so the mark has to ask whether it is active
            // and not just whether it exists.
            bar.SetActive(c.isBarShown);
        }
        auto& mark = monster.Add<game::DangerMark>();
        mark.SetColor(game::DangerMark::BossColor);
        // Seven frames take the clock to about 0.14 s, where the bob is 1.5 x sin(0.42) = 0.61 and
        // rounds to one pixel. Checked at time zero, the bob would be 0 and a missing one would go
        // unnoticed.
        for (int frame = 0; frame < 7; ++frame) world.Step(Frame);
        const float bob = std::nearbyint(1.5f * std::sin(3.0f * static_cast<float>(world.GetTime().time)));
        const engine::Vec3 at = mark.Mark()->GetObject().Position();
        EXPECT_FLOAT_EQ(at.x, 3.0f);
        // For the bare picture the mark belongs at 2 + 0.5 + 0.3 + 1/32, which is 90.6 pixels and
        // snaps to 91.
        EXPECT_FLOAT_EQ(at.y, std::nearbyint((2.0f + c.top + 0.3f + bob / 32.0f) * 32.0f) / 32.0f);
        EXPECT_EQ(mark.Mark()->GetObject().Parent(), nullptr) << "a scene object of its own";
        EXPECT_EQ(mark.Mark()->sortingOrder, 30);
        // The mark is no child of the monster, so destroying the component has to take it away
        // explicitly; the following step carries that out.
        world.Destroy(mark);
        world.Step(Frame);
        EXPECT_EQ(world.Find(game::DangerMark::MarkName), nullptr) << "gone with its component";
    }
}

TEST(MonsterDeathFade, TakesItsDurationAtAnyFrameRateAndEndsTransparent) {
    // A slow and a fast rate, to catch a fade that counts frames instead of seconds.
    for (const float fps : {30.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        engine::World world;
        engine::Object& object = world.CreateObject("Dead");
        auto& body = world.CreateObject("Body", &object).Add<engine::SpriteRenderer>();
        body.color = {0.5f, 0.6f, 0.7f, 0.4f};
        auto& visual = object.Add<game::MonsterDeathVisual>();
        visual.renderers = {&body};
        bool isFinished = false;
        float finishedAt = 0.0f;
        float elapsed = 0.0f;
        // The coroutine runs up to its first wait inside this call, so the alpha can be checked
        // below before any step.
        visual.StartCoroutine(visual.FadeOut([&] {
            isFinished = true;
            finishedAt = elapsed;
        }));
        EXPECT_FLOAT_EQ(body.color.a, 1.0f) << "set outright, not scaled by 0.4";
        EXPECT_FLOAT_EQ(body.color.r, 0.5f);
        for (int frame = 0; frame < 200 && !isFinished; ++frame) {
            // The time is advanced before the step, so the callback, which runs inside the step,
            // records a time that includes the current frame.
            elapsed += 1.0f / fps;
            world.Step(1.0 / fps);
        }
        EXPECT_TRUE(isFinished);
        // The fade can only end on a frame, so the tolerance is one and a half of them: 0.05 s at
        // 30 a second, about 0.01 s at 144.
        EXPECT_NEAR(finishedAt, 0.5f, 1.5f / fps);
        EXPECT_EQ(body.color.a, 0.0f);
    }
}

/// Monsters spawned among far-away players, seen by client 0.
class MonsterPictures : public ::testing::Test {
protected:
    // Sending the players away leaves the monsters without anyone to chase, so they act only when
    // a test makes them.
    void SetUp() override {
        ASSERT_TRUE(arena.game.isConnected);
        arena.SendPlayersAway();
    }

    /// A monster that stands still for the test, and its copy on client 0 once it is there.
    engine::Object& Seen(Monster& monster) {
        // The stun of 1000 s outlasts each test. Tests that need the monster to act set stunTimer
        // back to 0 after this call. The copy is given 50 frames, one second, to arrive.
        monster.Knockback({}, 1000.0f);
        EXPECT_TRUE(arena.game.StepUntil([&] { return ClientCopy(arena, monster) != nullptr; }, 50));
        return *ClientCopy(arena, monster);
    }

    engine::World& Client() { return arena.game.ClientWorld(0); }
    /// Beside the far-away local player, whose camera hears only what is close.
    static engine::Vec2 Near(float x, float y) { return {100.0f + x, 100.0f + y}; }
    // Adding a half rounds to the nearest frame; plain truncation would lose one whenever a
    // division such as 0.3 / 0.02 comes out slightly below 15.
    void Step(float seconds) { arena.game.Step(static_cast<int>(seconds / Frame + 0.5f)); }

    MonsterArena arena{1};
};

TEST_F(MonsterPictures, AClientSeeingAGroundRiseLateDrawsOnlyItsRestWithEveryEffectOnce) {
    // Both counts are taken before the spawn, because the effects may start in the very frame in
    // which the copy appears.
    const int soundsBefore = Plays(Client(), "monster_rise");
    const std::size_t particlesBefore = Particles(Client());
    // One second of the 1.3 s rise is over when the client first sees the monster.
    Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, Near(1.5f, 0.0f),
                                   [](engine::Object& object) { object.Get<Monster>()->StartRising(false, -1.0f); });
    engine::Object& copy = Seen(monster);
    auto* rise = copy.Get<game::SpawnRiseFX>();
    ASSERT_NE(rise, nullptr);
    ASSERT_NE(rise->Visual(), nullptr);
    EXPECT_EQ(rise->Visual()->Name(), "YSortRoot");
    EXPECT_EQ(Plays(Client(), "monster_rise"), soundsBefore + 1);
    // 5 + 8 + 6 = 19 particles at the least: a client that joins late catches up on the opening
    // puff as well as on the emergence. The bound is open upwards because further particles may be
    // in the air.
    EXPECT_GE(Particles(Client()), particlesBefore + 5 + 8 + 6) << "the opening puff, the emerging puff and sparks";
    ASSERT_NE(rise->Hole(), nullptr);
    EXPECT_EQ(rise->Hole()->GetObject().Name(), game::SpawnRiseFX::HoleName);
    EXPECT_EQ(rise->Hole()->sortingOrder, -31990);
    EXPECT_NE(rise->Visual()->LocalScale().y, rise->BaseScale().y) << "still springing";
    const engine::Handle<game::SpawnRiseFX> handle = rise;
    // At most 0.3 s of the rise was left, so 0.32 s passes its end while the hole is still fading.
    Step(0.32f);
    EXPECT_EQ(copy.FindChild("YSortRoot")->LocalScale(), (engine::Vec3{1.0f, 1.0f, 1.0f})) << "restored exactly";
    EXPECT_EQ(Plays(Client(), "monster_rise"), soundsBefore + 1) << "once";
    ASSERT_NE(handle.Get(), nullptr) << "the hole fades for 0.6 s";
    // 0.98 s in all, against 0.3 s of rise and 0.6 s of fade.
    Step(0.66f);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(copy.FindChild(game::SpawnRiseFX::HoleName), nullptr);
}

TEST_F(MonsterPictures, ADelayedRiseStaysAFlatInvisibleLineUntilItBegins) {
    // A positive second argument puts the start in the future, as a negative one puts it in the
    // past.
    Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, Near(1.5f, 0.0f),
                                   [](engine::Object& object) { object.Get<Monster>()->StartRising(false, 0.6f); });
    const int soundsBefore = Plays(Client(), "monster_rise");
    engine::Object& copy = Seen(monster);
    auto* rise = copy.Get<game::SpawnRiseFX>();
    ASSERT_NE(rise, nullptr);
    Step(0.3f);
    EXPECT_EQ(rise->Visual()->LocalScale().y, 0.0f);
    EXPECT_NEAR(rise->Visual()->LocalPosition().y, rise->Feet(), 1e-5f) << "a line at its feet";
    EXPECT_EQ(rise->Hole()->color.a, 0.0f);
    EXPECT_EQ(Plays(Client(), "monster_rise"), soundsBefore);
    // Together with the 0.3 s before, at least 0.8 s have passed, beyond the delay of 0.6 s.
    Step(0.5f);
    EXPECT_EQ(Plays(Client(), "monster_rise"), soundsBefore + 1);
    EXPECT_GT(rise->Hole()->color.a, 0.0f);
}

TEST_F(MonsterPictures, ASkyDropFallsOntoItsShadowAndSplatsOnce) {
    Monster& monster = arena.Spawn(MonsterTemplates::Slime, Near(1.5f, 0.0f),
                                   [](engine::Object& object) { object.Get<Monster>()->StartRising(true, 0.0f); });
    // Read before the copy is awaited, so a splat in those frames would be counted too.
    const int splatsBefore = Plays(Client(), "slime_splat");
    engine::Object& copy = Seen(monster);
    auto* rise = copy.Get<game::SpawnRiseFX>();
    ASSERT_NE(rise, nullptr);
    EXPECT_GT(rise->Visual()->LocalPosition().y, rise->BasePosition().y + 1.0f) << "falling from above";
    EXPECT_EQ(rise->Hole()->color.r, 0.0f) << "a black shadow";
    Step(0.6f);
    EXPECT_EQ(Plays(Client(), "slime_splat"), splatsBefore + 1);
    // Half a second longer gives a second splat the time to show itself, if the landing were
    // played more than once.
    Step(0.5f);
    EXPECT_EQ(Plays(Client(), "slime_splat") - splatsBefore, 1) << "the slime's own landing sounds come with hops only";
}

TEST_F(MonsterPictures, ADeadMonsterStopsAtOnceFadesAndIsRemovedBeforeTheServerDoes) {
    Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, Near(1.5f, 0.0f));
    engine::Object& copy = Seen(monster);
    // The copy is destroyed during the test, so later checks go through this handle and not
    // through the reference.
    const engine::Handle<engine::Object> handle = &copy;
    auto* body = copy.FindPath("YSortRoot/BodySprite")->Get<engine::SpriteRenderer>();
    ASSERT_NE(body, nullptr);
    // Listening starts before the kill, to include whatever the client logs while the corpse fades
    // and is removed.
    engine::log::CaptureSink log;
    arena.Kill(monster);
    // Two frames carry the death to the client. Collider and body must already be off although the
    // fade has only begun.
    arena.game.Step(2);
    ASSERT_NE(handle.Get(), nullptr);
    EXPECT_FALSE(copy.Get<engine::BoxCollider>()->IsEnabled());
    EXPECT_FALSE(copy.Get<engine::RigidBody>()->IsSimulated());
    EXPECT_LT(body->color.a, 1.0f);
    Step(0.5f);
    EXPECT_EQ(handle.Get(), nullptr) << "gone on the client after its fade";
    // The server removes its monster later than the client did. Waiting past that moment shows
    // that a removal for a copy that is already gone is handled without an error.
    Step(1.2f);
    for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::log::Level::Error) << line.text;
}

TEST_F(MonsterPictures, EliteAndBossMarkersTakeTheirColourAndVanishAtDeath) {
    struct Case {
        std::string name;
        std::string monsterTemplate;
        bool isElite;
        bool isGuardian;
        bool hasSkull;
        engine::Color32 skull;
        bool hasGlow;
    };
    const std::vector<Case> cases{
        {"plain skeleton", MonsterTemplates::Skeleton, false, false, false, {}, false},
        {"elite skeleton", MonsterTemplates::Skeleton, true, false, true, game::DangerMark::EliteColor, true},
        {"plain cyclops", MonsterTemplates::Cyclops, false, false, true, game::DangerMark::BossColor, false},
        {"elite cyclops", MonsterTemplates::Cyclops, true, false, true, game::DangerMark::EliteColor, true},
        {"guardian", MonsterTemplates::Cyclops, false, true, true, game::DangerMark::BossColor, true},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two units between neighbours keep the monsters of successive cases apart, since the
        // plain one is not killed.
        Monster& monster = arena.Spawn(c.monsterTemplate, Near(x += 2.0f, 0.0f), [&](engine::Object& object) {
            if (c.isElite) object.Get<Monster>()->MakeElite();
            if (c.isGuardian) object.Get<game::CyclopsAI>()->isGuardian = true;
        });
        engine::Object& copy = Seen(monster);
        arena.game.Step(2);
        auto* mark = copy.Get<game::DangerMark>();
        // Compared both ways: a missing marker and an unwanted one both fail, and the assertion
        // lets the block below rely on the pointer.
        ASSERT_EQ(mark != nullptr, c.hasSkull);
        if (mark) {
            EXPECT_EQ(engine::Color32::FromColor(mark->Mark()->color), c.skull);
            const float top = copy.FindPath("YSortRoot/BodySprite")->Get<engine::SpriteRenderer>()->Bounds().Max().y;
            const float y = mark->Mark()->GetObject().Position().y;
            // The skull hangs 0.3 above the picture and bobs by up to two pixels either way. The
            // upper bound below allows half a pixel more for snapping to the grid.
            EXPECT_GE(y, top + 0.3f - 2.0f / 32.0f - 1e-4f);
            EXPECT_LE(y, top + 0.3f + 2.0f / 32.0f + 1.0f / 64.0f) << "0.3 over the picture, bobbing two pixels";
        }
        auto* glow = copy.Get<game::EliteFX>();
        ASSERT_EQ(glow != nullptr, c.hasGlow);
        if (glow) {
            // The lossy scale includes the parents, so the aura has to undo the enlargement of an
            // elite monster.
            EXPECT_FLOAT_EQ(glow->Aura()->GetObject().LossyScale().x, game::EliteFX::AuraScale)
                << "the same size on a monster of any scale";
        }
        const auto& elites = Monster::ClientElites(Client());
        const bool isListed =
            std::ranges::any_of(elites, [&](const auto& entry) { return entry.Get() == copy.Get<Monster>(); });
        // The list also takes guardians, although they are not marked elite; an ordinary cyclops
        // stays out of it in spite of its skull.
        EXPECT_EQ(isListed, c.isElite || c.isGuardian);
        if (!mark && !glow) continue;
        arena.Kill(monster);
        // Two frames after the death the copy still exists and is fading, so mark and glow can
        // still be read.
        arena.game.Step(2);
        EXPECT_TRUE(!mark || !mark->Mark()->IsEnabled()) << "no skull over the dead";
        EXPECT_TRUE(!glow || !glow->Aura()->IsEnabled()) << "no glow under the dead";
        // Longer than the fade of 0.5 s, after which the copy and its separate skull object are
        // both gone. The search by name works because earlier cases have cleaned up their own.
        Step(0.6f);
        EXPECT_EQ(Client().Find(game::DangerMark::MarkName), nullptr) << "the skull goes with its monster";
    }
}

TEST_F(MonsterPictures, ABatScreechesOncePerSwoopAndItsChargeRingEndsWithIt) {
    Monster& monster = arena.Spawn(MonsterTemplates::Bat, Near(1.5f, 0.0f));
    engine::Object& copy = Seen(monster);
    // Ends the stun that Seen applied, so the bat is free to act from here on.
    monster.stunTimer = 0.0f;
    auto& bat = *monster.GetObject().Get<game::BatAI>();
    auto* visual = copy.Get<game::BatVisual>();
    ASSERT_NE(visual, nullptr);
    ASSERT_EQ(visual->Frames().size(), 3u) << "the sheet's three flaps";
    ASSERT_NE(visual->Shadow(), nullptr);
    EXPECT_EQ(visual->Shadow()->GetObject().Name(), game::BatVisual::ShadowName);
    const int before = Plays(Client(), "bat_screech");
    for (int swoop = 1; swoop <= 2; ++swoop) {
        // The swoop lasts 0.5 s. It is looked at after 0.3 s, in the middle, and again after 0.8
        // s, when it is over, so a screech repeated at its end would be noticed.
        bat.SetState(game::BatAI::State::Swoop, 0.5f);
        Step(0.3f);
        EXPECT_EQ(Plays(Client(), "bat_screech"), before + swoop);
        EXPECT_FLOAT_EQ(copy.FindPath("YSortRoot/BodySprite")->LocalPosition().y, -1.0f / 32.0f)
            << "down on the ground";
        Step(0.5f);
        EXPECT_EQ(Plays(Client(), "bat_screech"), before + swoop) << "once per swoop";
    }

    bat.RpcScreechCharge();
    arena.game.Step(3);
    engine::Object* ring = Client().Find(game::BatSonicFx::ChargeName);
    ASSERT_NE(ring, nullptr);
    EXPECT_NEAR(ring->Position().y, copy.Position().y + 0.9f, 1e-4f);
    EXPECT_LT(ring->LocalScale().x, 1.6f) << "closing in";
    ASSERT_NE(Client().Find(game::BatSonicFx::RunnerName), nullptr);
    // The bat is removed while its ring is still closing in, which tests that the ring follows its
    // owner and does not run to its own end.
    arena.game.ServerWorld().Destroy(monster.GetObject());
    arena.game.Step(2);
    EXPECT_EQ(Client().Find(game::BatSonicFx::ChargeName), nullptr) << "gone with its bat";

    // Drawn directly in the client's world, without the network. The direction has length 2, and
    // the expected distance below shows that its length does not speed the wave up.
    game::BatSonicFx::Wave(Client(), {0.0f, 0.0f}, {0.0f, 2.0f}, 6.5f, 6.5f);
    arena.game.Step(1);
    engine::Object* wave = Client().Find(game::BatSonicFx::WaveName);
    ASSERT_NE(wave, nullptr);
    EXPECT_NEAR(wave->Rotation(), 90.0f, 1e-3f) << "its right along the way up";
    Step(0.5f);
    // 1 + 25 frames make 0.52 s. At 6.5 units a second that is 3.38, plus the 0.35 by which the
    // wave starts ahead of its origin.
    EXPECT_NEAR(wave->Position().y, 6.5f * 0.52f + 0.35f, 0.15f);
    // By now 1.12 s have passed, while a range of 6.5 is covered in one second.
    Step(0.6f);
    EXPECT_EQ(Client().Find(game::BatSonicFx::WaveName), nullptr) << "gone at the end of its range";
    EXPECT_EQ(arena.game.ServerWorld().Find(game::BatSonicFx::RunnerName), nullptr);
}

TEST_F(MonsterPictures, ASlimeSoundsEachLandingOnceAndATreasureSlimeIsGoldAndListed) {
    // The player comes close before the slime is spawned, so there is someone to hop at.
    arena.game.Place(0, Near(2.5f, 0.0f));
    Monster& monster = arena.Spawn(MonsterTemplates::Slime, Near(0.0f, 0.0f));
    engine::Object& copy = Seen(monster);
    // Lifts the stun from Seen, without which there would be no hops to count.
    monster.stunTimer = 0.0f;
    auto& slime = *copy.Get<game::SlimeAI>();
    const int before = Plays(Client(), "slime_splat");
    std::vector<double> hops;
    for (int frame = 0; frame < 150; ++frame) {
        arena.game.Step();
        // A hop is recognised by a new start time, so the value is stored only when it changes.
        // The first entry is what the field held before any hop.
        if (hops.empty() || hops.back() != slime.hopStartTime.Get()) hops.push_back(slime.hopStartTime.Get());
    }
    // Hops whose landing sound is due by now: landed at least a frame ago.
    const double now = monster.NetworkNow();
    // Start times from before the first hop are not positive and drop out. The rest count once the
    // hop of 0.32 s ended more than 0.03 s ago, one and a half frames, which gives the client time
    // to play the landing.
    const auto landed =
        std::ranges::count_if(hops, [&](double start) { return start > 0.0 && start + 0.32 < now - 0.03; });
    ASSERT_GE(landed, 1);
    EXPECT_EQ(Plays(Client(), "slime_splat") - before, landed);
    // The bound is 1.5 and not 2 because the hop and the wobble squeeze the width: in the air it
    // goes down to 2 x 0.88 = 1.76.
    EXPECT_EQ(copy.FindPath("YSortRoot/BodySprite")->LocalScale().x >= 1.5f, true)
        << "a big slime is drawn twice as large";

    Monster& treasure = arena.Spawn(MonsterTemplates::Slime, Near(0.0f, 6.0f),
                                    [](engine::Object& object) { object.Get<game::SlimeAI>()->MakeTreasure(); });
    engine::Object& gold = Seen(treasure);
    arena.game.Step(2);
    auto* visual = gold.Get<game::SlimeVisual>();
    ASSERT_NE(visual, nullptr);
    const auto& treasures = game::SlimeVisual::Treasures(Client());
    // Two slimes are in view at this point, so the length of 1 also shows that the ordinary one is
    // not listed.
    ASSERT_EQ(treasures.size(), 1u);
    EXPECT_EQ(treasures[0].Get(), visual);
    EXPECT_EQ(gold.FindPath("YSortRoot/BodySprite")->Get<engine::SpriteRenderer>()->color,
              game::SlimeVisual::TreasureGold);
    arena.game.ServerWorld().Destroy(treasure.GetObject());
    arena.game.Step(2);
    EXPECT_TRUE(game::SlimeVisual::Treasures(Client()).empty());
}

TEST(WalkerPicture, StandsOnFrameZeroAndStepsOneZeroTwoZero) {
    struct Case {
        float tau;
        bool isMoving;
        int frameCount;
        int frame;
    };
    // The cases fit eight steps a second: 0.13 s is step 1, 0.26 s step 2, 0.38 s step 3, and 0.5
    // s starts again. The stand frame 0 lies between the two strides 1 and 2. A sheet of two
    // frames uses frame 1 for both strides, and an empty one gives 0.
    for (const Case c :
         {Case{0.3f, false, 3, 0}, Case{0.0f, true, 3, 1}, Case{0.13f, true, 3, 0}, Case{0.26f, true, 3, 2},
          Case{0.38f, true, 3, 0}, Case{0.5f, true, 3, 1}, Case{0.26f, true, 2, 1}, Case{0.26f, true, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.tau << (c.isMoving ? " moving" : " still") << ", " << c.frameCount);
        EXPECT_EQ(game::MonsterWalker::FrameAt(c.tau, c.isMoving, c.frameCount), c.frame);
    }
}

TEST_F(MonsterPictures, ANinjaWalkingRightFacesRightOnEveryClient) {
    Monster& monster = arena.Spawn(MonsterTemplates::Ninja, Near(-3.0f, 2.0f));
    engine::Object& copy = Seen(monster);
    auto* walker = copy.Get<game::MonsterWalker>();
    ASSERT_NE(walker, nullptr);
    const auto* body = copy.FindPath("YSortRoot/BodySprite")->Get<engine::SpriteRenderer>();
    EXPECT_EQ(body->sprite->texture->Width(), 3 * 16) << "drawn from its sheet of three frames";
    EXPECT_FALSE(body->isFlippedX) << "the sheet faces left";
    std::set<const engine::Sprite*> shown;
    for (int frame = 0; frame < 40; ++frame) {
        // The stunned monster is moved by hand, 0.04 a frame or 2 units a second, so the client
        // has to work out walking and facing from the change in position alone.
        monster.GetObject().SetPosition(monster.GetObject().Position() + engine::Vec3{0.04f, 0.0f, 0.0f});
        arena.game.Step();
        // The sprites are collected by pointer. 40 frames are 0.8 s, more than one full cycle of
        // strides, so all three frames of the sheet should turn up.
        shown.insert(body->sprite.get());
    }
    EXPECT_TRUE(walker->FacesRight());
    EXPECT_TRUE(body->isFlippedX);
    EXPECT_EQ(shown.size(), 3u) << "standing between its two steps";
    // Walking back shows that the flip is undone and not just set once.
    for (int frame = 0; frame < 30; ++frame) {
        monster.GetObject().SetPosition(monster.GetObject().Position() - engine::Vec3{0.04f, 0.0f, 0.0f});
        arena.game.Step();
    }
    EXPECT_FALSE(body->isFlippedX);
}

TEST_F(MonsterPictures, AHeadlessServerMakesNoneOfThePictures) {
    for (const char* kind : {MonsterTemplates::Skeleton, MonsterTemplates::Ninja, MonsterTemplates::Bat,
                             MonsterTemplates::Cyclops, MonsterTemplates::Slime}) {
        // Each kind is made elite and rising, and the cyclops a guardian too, so that every effect
        // checked below would have a reason to appear if the server drew any.
        arena.Spawn(kind, {0.0f, 0.0f}, [](engine::Object& object) {
            object.Get<Monster>()->MakeElite();
            object.Get<Monster>()->StartRising(false, 0.0f);
            if (auto* cyclops = object.Get<game::CyclopsAI>()) cyclops->isGuardian = true;
        });
    }
    arena.game.Step(3);
    engine::World& server = arena.game.ServerWorld();
    for (const Monster* monster : server.FindAll<Monster>()) {
        const engine::Object& object = monster->GetObject();
        SCOPED_TRACE(object.Name());
        EXPECT_EQ(object.GetInChildren<engine::SpriteRenderer>(true), nullptr);
        EXPECT_EQ(object.Get<game::SpawnRiseFX>(), nullptr);
        EXPECT_EQ(object.Get<game::DangerMark>(), nullptr);
        EXPECT_EQ(object.Get<game::EliteFX>(), nullptr);
        EXPECT_EQ(object.Get<game::BatVisual>(), nullptr);
        EXPECT_EQ(object.Get<game::CyclopsVisual>(), nullptr);
        EXPECT_EQ(object.Get<game::SlimeVisual>(), nullptr);
        EXPECT_EQ(object.Get<game::MonsterWalker>(), nullptr);
    }
    EXPECT_TRUE(Monster::ClientElites(server).empty());
    EXPECT_EQ(server.Find(game::DangerMark::MarkName), nullptr);
    // These calls reach the clients but must draw nothing in the server's own world, where the
    // runner object for the effects would otherwise be created.
    for (game::BatAI* bat : server.FindAll<game::BatAI>()) {
        bat->RpcScreechCharge();
        bat->RpcSonicWave({0.0f, 0.0f}, {1.0f, 0.0f}, 6.5f, 6.5f);
    }
    arena.game.Step();
    EXPECT_EQ(server.Find(game::BatSonicFx::RunnerName), nullptr);
}

/// Client 0 drawing offscreen through a camera of its own, over grass.
class MonsterScreens : public MonsterPictures {
protected:
    // The picture is laid out in 480 x 270 pixels and drawn at twice that size, 960 x 540, so code
    // that reads the screen has to multiply by Scale.
    static constexpr int Width = 480;
    static constexpr int Height = 270;
    static constexpr int Scale = 2;

    void SetUp() override {
        MonsterPictures::SetUp();
        engine::World& world = Client();
        world.Service<engine::input::Input>().SetScreenSize(Width * Scale, Height * Scale);
        renderer =
            engine::Renderer::Open(world, {.width = Width * Scale, .height = Height * Scale, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        // Cameras that came with the client are switched off, leaving the one created below as the
        // only view.
        for (engine::Camera* other : world.FindAll<engine::Camera>()) other->GetObject().SetActive(false);
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({Near(0.0f, 0.0f).x, Near(0.0f, 0.0f).y, -10.0f});
        auto& camera = eye.Add<engine::Camera>();
        // The orthographic size is half the height in units. 270 / 64 is half of 270 / 32, so one
        // unit covers exactly 32 layout pixels.
        camera.orthographicSize = static_cast<float>(Height) / 64.0f;
        // The same colour stands for empty ground in the pixel checks, so both places must change
        // together.
        camera.backgroundColor = engine::Color32{62, 92, 52, 255}.ToColor();
        // The player moves near a lower corner of the view: close to the monsters, but out of the
        // way of their pictures.
        arena.game.Place(0, Near(6.5f, -3.3f));
    }

    std::string Save(const std::string& name) {
        // Without the environment variable the pictures go into a screens folder below the working
        // directory.
        const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
        const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / name;
        std::filesystem::create_directories(png.parent_path());
        EXPECT_TRUE(renderer->SaveScreenshot(png.string()));
        std::cout << "monster pictures: " << png.string() << "\n";
        return png.string();
    }

    /// The screen pixel over a world point.
    engine::Color32 PixelAt(engine::Vec2 at) {
        // Offsets count from the middle of the view, where the camera stands, and y is flipped
        // because screen rows run downwards. A point one unit right and one up gives ((32 + 240) x
        // 2, (135 - 32) x 2) = (544, 206).
        const engine::Vec2 offset = at - Near(0.0f, 0.0f);
        return renderer->ReadPixel(static_cast<int>((offset.x * 32.0f + Width / 2.0f) * Scale),
                                   static_cast<int>((Height / 2.0f - offset.y * 32.0f) * Scale));
    }

    engine::Renderer* renderer = nullptr;
};

TEST_F(MonsterScreens, EveryMonsterFormStandsInItsOwnPicture) {
    struct Form {
        std::string name;
        std::string monsterTemplate;
        engine::Vec2 at;
        std::function<void(engine::Object&)> prepare;
    };
    const auto none = [](engine::Object&) {};
    // The checks below refer to these entries by position: 2 is the bat, 4 the big slime, 6 the
    // elite skeleton, 8 the cyclops and 9 the guardian. A form inserted before them shifts those
    // numbers.
    const std::vector<Form> forms{
        {"skeleton", MonsterTemplates::Skeleton, {-6.0f, 1.6f}, none},
        {"ninja", MonsterTemplates::Ninja, {-4.5f, 1.6f}, none},
        {"bat", MonsterTemplates::Bat, {-3.0f, 1.6f}, none},
        {"small slime",
         MonsterTemplates::Slime,
         {-1.5f, 1.6f},
         [](engine::Object& o) { o.Get<game::SlimeAI>()->MakeSmall(); }},
        {"big slime", MonsterTemplates::Slime, {0.2f, 1.6f}, none},
        {"treasure slime",
         MonsterTemplates::Slime,
         {2.0f, 1.6f},
         [](engine::Object& o) { o.Get<game::SlimeAI>()->MakeTreasure(); }},
        {"elite skeleton",
         MonsterTemplates::Skeleton,
         {4.0f, 1.6f},
         [](engine::Object& o) { o.Get<Monster>()->MakeElite(); }},
        {"elite bat", MonsterTemplates::Bat, {6.0f, 1.6f}, [](engine::Object& o) { o.Get<Monster>()->MakeElite(); }},
        {"cyclops", MonsterTemplates::Cyclops, {-5.0f, -2.2f}, none},
        {"guardian",
         MonsterTemplates::Cyclops,
         {-2.0f, -2.2f},
         [](engine::Object& o) { o.Get<game::CyclopsAI>()->isGuardian = true; }},
        {"elite cyclops",
         MonsterTemplates::Cyclops,
         {1.5f, -2.2f},
         [](engine::Object& o) { o.Get<Monster>()->MakeElite(); }},
    };
    // Filled in the order of the forms, so one index serves both lists.
    std::vector<engine::Object*> copies;
    for (const Form& form : forms) {
        Monster& monster = arena.Spawn(form.monsterTemplate, Near(form.at.x, form.at.y), form.prepare);
        copies.push_back(&Seen(monster));
    }
    Step(0.5f);
    Save("monster_forms.png");
    for (std::size_t index = 0; index < forms.size(); ++index) {
        SCOPED_TRACE(forms[index].name);
        const engine::Object& copy = *copies[index];
        const auto* body = copy.FindPath("YSortRoot/BodySprite")->Get<engine::SpriteRenderer>();
        ASSERT_NE(body->sprite, nullptr);
        EXPECT_EQ(body->SortingLayerName(), "World");
        EXPECT_EQ(copy.FindChild("YSortRoot")->Get<engine::SortingGroup>()->sortingLayer,
                  engine::SortingLayer::FromName("World"));
        const engine::Rect bounds = body->Bounds();
        // Any colour other than the grass at the middle of the body's bounds means that something
        // was drawn there.
        EXPECT_NE(PixelAt(bounds.Center()), (engine::Color32{62, 92, 52, 255})) << "drawn where it stands";
    }
    const auto sheetOf = [&](std::size_t index) {
        return copies[index]->FindPath("YSortRoot/BodySprite")->Get<engine::SpriteRenderer>()->sprite->name;
    };
    EXPECT_TRUE(sheetOf(2).starts_with("bat_")) << "from the bat's sheet";
    EXPECT_TRUE(sheetOf(4).starts_with("Pets/pet_slime_"));
    EXPECT_TRUE(sheetOf(8).starts_with("Monsters/cyclops_"));
    const auto* batShadow = copies[2]->FindPath("YSortRoot/BatShadow")->Get<engine::SpriteRenderer>();
    // One below the body, so the shadow lies directly behind it within the same sorting group.
    EXPECT_EQ(batShadow->sortingOrder,
              copies[2]->FindPath("YSortRoot/BodySprite")->Get<engine::SpriteRenderer>()->sortingOrder - 1);
    const auto* aura = copies[6]->FindPath("EliteFX/Aura")->Get<engine::SpriteRenderer>();
    EXPECT_EQ(aura->SortingLayerName(), "Default");
    EXPECT_EQ(aura->sortingOrder, -32000) << "under the monster, above the floor";
    EXPECT_EQ(copies[6]->Get<game::DangerMark>()->Mark()->SortingLayerName(), "Effects");
    const auto* guardian = copies[9]->FindPath("YSortRoot/BodySprite")->Get<engine::SpriteRenderer>();
    // The guardian's resting tint has a blue of 0.5, while an untinted cyclops has 1.
    EXPECT_LT(guardian->color.b, 0.6f) << "the guardian is tinted orange";
}

TEST_F(MonsterScreens, ARiseAScreechAndAStompWarning) {
    // Shot while the cyclops grows out of its hole and the slime, dropped later, still falls.
    Monster& riser = arena.Spawn(MonsterTemplates::Cyclops, Near(-4.5f, 0.0f),
                                 [](engine::Object& object) { object.Get<Monster>()->StartRising(false, 0.0f); });
    Monster& dropper = arena.Spawn(MonsterTemplates::Slime, Near(-1.5f, -2.5f),
                                   [](engine::Object& object) { object.Get<Monster>()->StartRising(true, 0.45f); });
    Monster& bat = arena.Spawn(MonsterTemplates::Bat, Near(1.0f, 0.0f));
    Monster& cyclops = arena.Spawn(MonsterTemplates::Cyclops, Near(4.5f, -1.0f));
    Monster& leaper = arena.Spawn(MonsterTemplates::Cyclops, Near(4.0f, 2.0f),
                                  [](engine::Object& object) { object.Get<game::CyclopsAI>()->isGuardian = true; });
    Seen(riser);
    Seen(dropper);
    engine::Object& batCopy = Seen(bat);
    Seen(cyclops);
    const auto* rise = ClientCopy(arena, riser)->Get<game::SpawnRiseFX>();
    ASSERT_NE(rise, nullptr);
    // Waits on the picture and not on a fixed time, since the number of frames spent waiting for
    // copies can vary. The later effects are then started together, so that all are under way in
    // one shot.
    ASSERT_TRUE(arena.game.StepUntil([&] { return rise->Visual()->LocalScale().y > 0.4f; }, 60));
    game::BatSonicFx::Charge(&batCopy);
    // The stomping cyclops winds up; the guardian is at the top of a leap.
    Seen(leaper);
    cyclops.GetObject().Get<game::CyclopsAI>()->windupStart = cyclops.NetworkNow() - 0.3;
    // Set so that the leap is 0.84 s old now and 1.0 s old, at its top, after the step of 0.16 s
    // below. The wind-up above likewise grows from 0.3 s to 0.46 s.
    leaper.GetObject().Get<game::CyclopsAI>()->leapStart = leaper.NetworkNow() - 1.0 + 0.16;
    game::StompWarning::Show(Client(), Near(4.5f, -1.0f), 1.9f, 1.0f);
    game::BatSonicFx::Wave(Client(), Near(1.0f, 0.0f), {1.0f, 0.0f}, 6.5f, 6.5f);
    // Eight frames bring the new start times to the client and let the wave and the warning become
    // visible.
    Step(0.16f);
    EXPECT_GT(rise->Hole()->color.a, 0.7f) << "the hole is open";
    EXPECT_LT(rise->Visual()->LocalScale().y, 0.9f) << "half grown";
    EXPECT_GT(rise->Visual()->LocalScale().y, 0.1f);
    const auto* leaping = ClientCopy(arena, leaper)->FindPath("YSortRoot/BodySprite");
    // The lift at the top is 2.2. The looser bound leaves room for a few frames of delay before
    // the client shows it.
    EXPECT_GT(leaping->LocalPosition().y, 1.5f) << "high in its leap";
    EXPECT_FLOAT_EQ(leaping->LocalScale().y, 2.2f);
    EXPECT_FLOAT_EQ(ClientCopy(arena, cyclops)->FindPath("YSortRoot/BodySprite")->LocalScale().x, 1.84f)
        << "tall and narrow while winding up";
    Save("monster_rise_screech_stomp.png");
}

}  // namespace
