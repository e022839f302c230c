/*
 * Checks how healers and turrets look and what they write to the network, on plain Worlds without
 * a match. Some tests call static pose functions with a time or an angle and compare the numbers;
 * others build objects, hand them to an owner through SetOwner, step the World and read back
 * sprites, positions and pixels. Order matters in the latter: templates are registered before
 * anything is instantiated, and the ballista's cut pictures exist after SetOwner and not before.
 * Grass serves both as the camera's background and as an expected pixel, so the two uses must stay
 * the same colour.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/wire/Wire.hpp"

#include "game/placeables/Healer.hpp"
#include "game/placeables/PlaceableTemplates.hpp"
#include "game/placeables/Turret.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <numbers>
#include <vector>

namespace {

constexpr engine::Color32 Grass{62, 92, 52, 255};

using game::Turret;
using Anim = game::Turret::ShotAnim;

// Seconds in one World step. Expected values depend on it: a head turning 540 degrees a second
// moves 540 * 0.02 = 10.8 degrees per step, so another value here would change the angles and
// frame counts below.
constexpr double Frame = 0.02;

/// A player object to hand a placeable to.
net::NetworkIdentity& Owner(engine::World& world) { return world.CreateObject("Owner").Add<net::NetworkIdentity>(); }

TEST(PlaceableLook, AnUnplacedObjectIsDrawnAtLootSizeAndAPlacedOneAtItsOwn) {
    struct Case {
        int widthPx;
        int heightPx;
        float unplaced;
    };
    // The longer side decides, measured against 32 pixels: 64 x 48 gives 32 / 64 = 0.5, and 16 x
    // 64 gives the same through its height. A 33 pixel picture keeps 1.0 instead of 32 / 33, while
    // 34 pixels already shrink to 32 / 34, so the table holds both sides of that edge.
    const Case cases[] = {{64, 48, 0.5f}, {32, 32, 1.0f}, {33, 20, 1.0f}, {34, 10, 32.0f / 34.0f}, {16, 64, 0.5f}};
    engine::World world;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widthPx << " x " << c.heightPx);
        engine::Object& object = world.CreateObject("Placed");
        object.Add<net::NetworkIdentity>();
        // The body sprite is set up before the Healer is added, because the object's scale is read
        // right after Add, with no World step in between that could correct it.
        auto& body = world.CreateObject("BodySprite", &object).Add<engine::SpriteRenderer>();
        body.sprite = engine::SpriteFromTexture(engine::Texture::Filled(c.widthPx, c.heightPx, {255, 255, 255, 255}));
        auto& healer = object.Add<game::Healer>();
        EXPECT_FLOAT_EQ(healer.LootScale(), c.unplaced);
        EXPECT_FLOAT_EQ(object.LocalScale().x, c.unplaced);
        EXPECT_FLOAT_EQ(object.LocalScale().y, c.unplaced);
        // Handing over the owner is what counts as placing here: the loot scale gives way to 1.0
        // at once, again without a step.
        healer.SetOwner(Owner(world));
        EXPECT_FLOAT_EQ(object.LocalScale().x, 1.0f);
    }
    // Without a sprite there is nothing to measure.
    engine::Object& bare = world.CreateObject("Bare");
    bare.Add<net::NetworkIdentity>();
    EXPECT_FLOAT_EQ(bare.Add<game::Healer>().LootScale(), 1.0f);
}

// Turns the written bytes into ints so they compare with plain number lists and a failing check
// prints readable numbers instead of std::byte objects.
std::vector<int> BytesOf(const net::NetworkWriter& writer) {
    std::vector<int> bytes;
    for (const std::byte b : writer.Data()) bytes.push_back(std::to_integer<int>(b));
    return bytes;
}

TEST(PlaceableWire, TheTurretSendsTeamAndPlacedThenItsAimWithAMaskOfItsOwnInDeltas) {
    engine::World world;
    game::PlaceableTemplates::Register(world);
    // The Turret reference points into an object held by the World, so the World must outlive it.
    // The result of Instantiate is used unchecked, which relies on Register having run just
    // before.
    Turret& turret = *world.Instantiate(game::PlaceableTemplates::TurretName, {})->Get<Turret>();
    turret.teamId = 1;
    turret.placed = true;
    turret.aimAngle = 90.0f;
    net::NetworkWriter full;
    turret.WriteFullState(full);
    // Team 1 as a zigzag varint, placed, then 90 as a little-endian float.
    EXPECT_EQ(BytesOf(full), (std::vector<int>{2, 1, 0x00, 0x00, 0xB4, 0x42}));

    struct Case {
        const char* what;
        std::vector<int> bits;
        std::vector<int> delta;
    };
    // A delta is a mask, the placeable's own changed values, the same mask again, then the
    // turret's aim if its bit is set. Bit 0 is the team, bit 1 placed and bit 2 the aim: bits 1
    // and 2 give mask 2 + 4 = 6, hence 6, placed 1, 6, and four bytes of float. The second mask is
    // written even when no aim follows, as "team alone" shows, so a reader has to consume it
    // either way.
    const std::vector<Case> cases = {
        {"aim alone", {2}, {4, 4, 0x00, 0x00, 0xB4, 0x42}},
        {"team alone", {0}, {1, 2, 1}},
        {"placed and aim", {1, 2}, {6, 1, 6, 0x00, 0x00, 0xB4, 0x42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setup and the previous case leave bits set. Without clearing them, "team alone"
        // would still carry bit 2 and its mask would be 5 instead of 1.
        turret.ClearDirty();
        for (const int bit : c.bits) turret.SetDirtyBit(bit);
        net::NetworkWriter delta;
        turret.WriteDelta(delta);
        EXPECT_EQ(BytesOf(delta), c.delta);
    }
    // The healer has the placeable's values alone.
    game::Healer& healer = *world.Instantiate(game::PlaceableTemplates::HealerName, {})->Get<game::Healer>();
    // A healer fresh from its template has no team and is not placed: -1 as a zigzag varint is the
    // byte 1, and false is 0. There is no aim after them, and so no further bytes.
    net::NetworkWriter healerState;
    healer.WriteFullState(healerState);
    EXPECT_EQ(BytesOf(healerState), (std::vector<int>{1, 0}));
}

TEST(PlaceableLook, TheAimIsResentOnlyBeyondThreeDegreesTheShorterWayRound) {
    struct Case {
        float current;
        float wanted;
        float sent;
    };
    // NextAim returns the angle to send: the current one while the change is 3 degrees or less,
    // otherwise the wanted one. The difference is taken round the circle, so 179 to -179 is 2
    // degrees and stays, while 178 to -178 is 4 and is sent. An input outside -180 to 180 works
    // too: 270.5 is the same direction as -89.5, half a degree from -90.
    const Case cases[] = {{0.0f, 3.0f, 0.0f},        {0.0f, 3.01f, 3.01f},       {10.0f, 7.5f, 10.0f},
                          {179.0f, -179.0f, 179.0f}, {178.0f, -178.0f, -178.0f}, {-90.0f, 270.5f, -90.0f},
                          {0.0f, 180.0f, 180.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.wanted);
        EXPECT_FLOAT_EQ(Turret::NextAim(c.current, c.wanted), c.sent);
    }
}

TEST(PlaceableLook, TheHeadMirrorsToTheLeftAndTiltsAtMostFortyDegrees) {
    struct Case {
        float angle;
        bool isFlipped;
        float rotation;
    };
    // Beyond 90 degrees either way the head is mirrored, and its tilt is measured from the
    // left-hand horizontal with the sign turned round. For 150 that is 180 - 150 = 30 degrees
    // above the left, shown as rotation -30; for -170 it is 10. The limit of 40 applies after
    // mirroring, so 100, which lies 80 degrees from the left, ends at -40. The 89 and 100 cases
    // guard the two sides of the flip.
    const Case cases[] = {{0.0f, false, 0.0f},     {30.0f, false, 30.0f},  {75.0f, false, 40.0f},
                          {-60.0f, false, -40.0f}, {180.0f, true, 0.0f},   {150.0f, true, -30.0f},
                          {-150.0f, true, 30.0f},  {100.0f, true, -40.0f}, {89.0f, false, 40.0f},
                          {-170.0f, true, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const Turret::HeadPose pose = Turret::HeadPoseFor(c.angle);
        EXPECT_EQ(pose.isFlipped, c.isFlipped);
        EXPECT_NEAR(pose.rotation, c.rotation, 1e-4f);
    }
}

TEST(PlaceableLook, TheTowerSquashesWhileDrawingSnapsUpOnTheShotAndSettles) {
    struct Case {
        Anim anim;
        float elapsed;
        float factor;
        bool finished;
    };
    // With a draw time of 0.5 the tower eases down by 0.07: halfway, at 0.25, three quarters of it
    // is done, 1 - 0.07 * 0.75 = 0.9475, and past 0.5 it holds 0.93. The shot goes from 0.93 to
    // 1.07 in 0.07 seconds, then swings out over 0.3 more. At 0.17 a third of that has passed and
    // two thirds of the swing remain, on the low side: 1 - 0.07 * 2 / 3. The end at 0.37 already
    // counts as finished.
    const Case cases[] = {
        {Anim::Idle, 0.2f, 1.0f, false},        {Anim::Drawing, 0.0f, 1.0f, false},
        {Anim::Drawing, 0.25f, 0.9475f, false}, {Anim::Drawing, 0.5f, 0.93f, false},
        {Anim::Drawing, 2.0f, 0.93f, false},    {Anim::Fired, 0.0f, 0.93f, false},
        {Anim::Fired, 0.035f, 1.0f, false},     {Anim::Fired, 0.0699f, 1.0699f, false},
        {Anim::Fired, 0.07f, 1.07f, false},     {Anim::Fired, 0.17f, 1.0f - 0.07f * (2.0f / 3.0f) * 1.0f, false},
        {Anim::Fired, 0.3699f, 1.0f, false},    {Anim::Fired, 0.37f, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.anim) << " at " << c.elapsed);
        bool finished = false;
        // The wider tolerance of 2e-4 leaves room for samples taken just before an edge, such as
        // 0.0699 and 0.3699, whose expected values are rounded.
        EXPECT_NEAR(Turret::SquashFactor(c.anim, c.elapsed, 0.5f, finished), c.factor, 2e-4f);
        EXPECT_EQ(finished, c.finished);
    }
    // A draw time of zero must not spoil the result through a division by it: the first instant
    // still gives the full size, and any later one the complete squash.
    bool finished = false;
    EXPECT_FLOAT_EQ(Turret::SquashFactor(Anim::Drawing, 0.0f, 0.0f, finished), 1.0f);
    EXPECT_FLOAT_EQ(Turret::SquashFactor(Anim::Drawing, 0.02f, 0.0f, finished), 0.93f);
}

TEST(PlaceableLook, TheBallistaRecoilsHidesItsBoltAndReloadsAfterTheShot) {
    struct Case {
        Anim anim;
        float elapsed;
        float recoil;
        float pull;
        bool isTipShown;
        bool finished;
    };
    // The bolt is pulled back by up to the last argument, 3.0, with the same easing as the tower:
    // at half the draw time 3 * 0.75 = 2.25, and from 0.5 seconds on the whole 3. After the shot
    // the recoil falls evenly from 1 to 0 in 0.08 seconds, but the tip stays hidden until 0.35,
    // when it returns and the animation finishes together. The pull is zero from the moment of the
    // shot.
    const Case cases[] = {
        {Anim::Idle, 1.0f, 0.0f, 0.0f, true, false},       {Anim::Drawing, 0.0f, 0.0f, 0.0f, true, false},
        {Anim::Drawing, 0.25f, 0.0f, -2.25f, true, false}, {Anim::Drawing, 0.6f, 0.0f, -3.0f, true, false},
        {Anim::Fired, 0.0f, 1.0f, 0.0f, false, false},     {Anim::Fired, 0.04f, 0.5f, 0.0f, false, false},
        {Anim::Fired, 0.08f, 0.0f, 0.0f, false, false},    {Anim::Fired, 0.3499f, 0.0f, 0.0f, false, false},
        {Anim::Fired, 0.35f, 0.0f, 0.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.anim) << " at " << c.elapsed);
        const Turret::ShotPose pose = Turret::ShotPoseAt(c.anim, c.elapsed, 0.5f, 3.0f);
        EXPECT_NEAR(pose.recoil, c.recoil, 1e-4f);
        EXPECT_NEAR(pose.pull, c.pull, 1e-4f);
        EXPECT_EQ(pose.isTipShown, c.isTipShown);
        EXPECT_EQ(pose.finished, c.finished);
    }
}

TEST(PlaceableLook, TheHealRingWaveGrowsToTheHealCircleAndFadesInItsLastTwoFifths) {
    struct Case {
        float seconds;
        float scale;
        float alpha;
    };
    // The ring picture is 5 units wide, so a heal radius of 2.5, a circle 5 units across, needs a
    // scale of 2.5 * 2 / 5 = 1. Changing the width of the picture means changing this 5 as well.
    const float full = 2.5f * 2.0f / 5.0f;
    // The wave lasts 0.65 seconds and starts at 15 percent of its size. At 0.325, halfway, the
    // easing has covered 0.75 of the remaining 85 percent, giving 0.7875. Opacity stays at 1 up to
    // 0.39, three fifths of the time, and is down to 0.5 at 0.52. Times past the end keep the full
    // size and zero alpha instead of running on.
    const Case cases[] = {{0.0f, full * 0.15f, 1.0f},
                          {0.325f, full * (0.15f + 0.85f * 0.75f), 1.0f},
                          {0.39f, full * (0.15f + 0.85f * 0.84f), 1.0f},
                          {0.52f, full * (0.15f + 0.85f * 0.96f), 0.5f},
                          {0.65f, full, 0.0f},
                          {1.0f, full, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const game::Healer::RingPose pose = game::Healer::RingAt(c.seconds, 2.5f);
        EXPECT_NEAR(pose.scale, c.scale, 1e-5f);
        EXPECT_NEAR(pose.alpha, c.alpha, 1e-5f);
    }
    EXPECT_FLOAT_EQ(game::Healer::PuffAt(0.0f), 1.0f);
    // The puff swells and falls back within 0.3 seconds; halfway through it stands at 1 + 0.08 *
    // 0.75 = 1.06.
    EXPECT_NEAR(game::Healer::PuffAt(0.15f), 1.0f + 0.08f * 0.75f, 1e-6f);
    EXPECT_NEAR(game::Healer::PuffAt(0.3f), 1.0f, 1e-6f);
}

TEST(PlaceableLook, TheRingAndBubbleSpritesHoldTheirPixels) {
    const engine::SpritePtr ring = game::Healer::RingSprite();
    ASSERT_NE(ring, nullptr);
    // Two calls must give the same sprite, not an equal one, so that rings share one texture
    // instead of drawing 160 x 160 pixels anew for each wave.
    EXPECT_EQ(ring, game::Healer::RingSprite());
    EXPECT_EQ(ring->name, "HealRing");
    EXPECT_FLOAT_EQ(ring->pixelsPerUnit, 32.0f);
    EXPECT_FLOAT_EQ(ring->WorldSize().x, 5.0f);
    const std::vector<engine::Color32>& pixels = ring->texture->Pixels();
    ASSERT_EQ(pixels.size(), 160u * 160u);
    // Pixels are stored row by row, 160 to a row. The helper does no range check, so column and
    // row must both stay within 0 to 159.
    const auto at = [&](int column, int row) { return pixels[static_cast<std::size_t>(row * 160 + column)]; };
    // The inside of the ring is the potion's green at alpha 31, a thin veil over the ground, so
    // the colour is built from PotionGreen instead of being written out again.
    engine::Color32 faint = game::Healer::PotionGreen;
    faint.a = 31;
    // Along the middle row from the centre out: distances 0.5, 75.5, 76.5, 78.5 and beyond 79.
    struct Case {
        int column;
        engine::Color32 colour;
    };
    // The centre lies between columns 79 and 80, so a pixel's distance is its column + 0.5 - 80:
    // column 155 is at 75.5 and column 159 at 79.5, already outside. Reading outward gives faint
    // fill, one dark pixel, two green, one dark, then nothing. Column 154 checks that the fill
    // reaches right up to the inner dark line.
    const Case cases[] = {{80, faint},
                          {155, game::Healer::RingDark},
                          {156, game::Healer::PotionGreen},
                          {157, game::Healer::PotionGreen},
                          {158, game::Healer::RingDark},
                          {159, {0, 0, 0, 0}},
                          {154, faint}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(at(c.column, 80), c.colour);
    }
    EXPECT_EQ(at(0, 0), (engine::Color32{0, 0, 0, 0}));

    const engine::SpritePtr bubble = game::Healer::BubbleSprite();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->name, "HealBubble");
    const std::vector<engine::Color32>& dots = bubble->texture->Pixels();
    ASSERT_EQ(dots.size(), 16u);
    // For the clear first and last pixels just the alpha is compared, which leaves their invisible
    // colour free.
    EXPECT_EQ(dots[0].a, 0);
    EXPECT_EQ(dots[1], game::Healer::RingDark);
    EXPECT_EQ(dots[5], game::Healer::PotionGreen);
    EXPECT_EQ(dots[9], game::Healer::PotionLight);
    EXPECT_EQ(dots[15].a, 0);
}

TEST(PlaceableLook, ThePlacedBallistaIsCutIntoStandHeadAndBoltTipThatTurnTowardTheAim) {
    engine::World world;
    game::PlaceableTemplates::Register(world);
    engine::Object* object = world.Instantiate(game::PlaceableTemplates::TurretName, {});
    ASSERT_NE(object, nullptr);
    auto& turret = *object->Get<Turret>();
    // A turret that lies about as loot keeps its whole picture; Head stays null until SetOwner, so
    // code that uses it has to allow for that.
    EXPECT_EQ(turret.Head(), nullptr);
    turret.SetOwner(Owner(world));

    engine::Object* body = object->FindPath("YSortRoot/BodySprite");
    ASSERT_NE(body, nullptr);
    // The renderer is the one the body had all along: cutting changes the sprite it shows, and the
    // head and tip get renderers of their own. The reference therefore stays good through the
    // steps below.
    const auto& stand = *body->Get<engine::SpriteRenderer>();
    ASSERT_NE(turret.Head(), nullptr);
    ASSERT_NE(turret.BoltTip(), nullptr);
    EXPECT_EQ(turret.Head()->Name(), "RotatingHead");
    EXPECT_EQ(turret.Head()->Parent(), body);
    EXPECT_EQ(turret.BoltTip()->Name(), "BoltTip");
    EXPECT_EQ(turret.BoltTip()->Parent(), turret.Head());
    const auto& head = *turret.Head()->Get<engine::SpriteRenderer>();
    const auto& tip = *turret.BoltTip()->Get<engine::SpriteRenderer>();
    EXPECT_EQ(stand.sprite->name, "ballista_Base");
    EXPECT_EQ(head.sprite->name, "ballista_Head");
    EXPECT_EQ(tip.sprite->name, "ballista_BoltTip");
    // The 44 x 36 picture: the stand is its lowest 7 rows, the head the 35 columns left of the tip.
    EXPECT_EQ(stand.sprite->rect.y, 29.0f);
    // Rect rows count from the top of the picture: the stand starts at row 36 - 7 = 29, which is
    // also the height left for the head. The tip takes columns 35 to 43 and rows 15 to 22.
    EXPECT_EQ(stand.sprite->rect.height, 7.0f);
    EXPECT_EQ(stand.sprite->rect.width, 44.0f);
    EXPECT_EQ(head.sprite->rect.height, 29.0f);
    EXPECT_EQ(head.sprite->rect.width, 35.0f);
    EXPECT_EQ(tip.sprite->rect.x, 35.0f);
    EXPECT_EQ(tip.sprite->rect.y, 15.0f);
    EXPECT_EQ(tip.sprite->rect.width, 9.0f);
    EXPECT_EQ(tip.sprite->rect.height, 8.0f);
    // The head turns about a point 17 pixels from its left edge and 5 above its bottom edge, not
    // about its middle.
    EXPECT_NEAR(head.sprite->pivot.x, 17.0f / 35.0f, 1e-6f);
    EXPECT_NEAR(head.sprite->pivot.y, 5.0f / 29.0f, 1e-6f);
    EXPECT_EQ(head.sortingLayer, stand.sortingLayer);
    EXPECT_EQ(head.sortingOrder, stand.sortingOrder + 1);
    EXPECT_EQ(tip.sortingOrder, stand.sortingOrder + 2);
    // In the parent's space the numbers follow from the cuts, at 32 pixels a unit. The turning
    // point is 7 + 5 = 12 pixels above the foot and shares column 17 with the stand's pivot, so x
    // is 0. The tip's lower left corner is 35 - 17 = 18 pixels right of the turning point and 13 -
    // 12 = 1 above it.
    EXPECT_NEAR(turret.Head()->LocalPosition().x, 0.0f, 1e-6f);
    EXPECT_NEAR(turret.Head()->LocalPosition().y, 12.0f / 32.0f, 1e-6f);
    EXPECT_NEAR(turret.BoltTip()->LocalPosition().x, 18.0f / 32.0f, 1e-6f);
    EXPECT_NEAR(turret.BoltTip()->LocalPosition().y, 1.0f / 32.0f, 1e-6f);
    // The cut stand keeps the picture's foot where it was.
    EXPECT_NEAR(stand.sprite->pivot.x, 17.0f / 44.0f, 1e-6f);
    EXPECT_FLOAT_EQ(stand.sprite->pivot.y, 0.0f);

    // The head turns at 540 degrees a second the shorter way round, and flips past straight up.
    turret.aimAngle = 150.0f;
    world.Step(Frame);
    EXPECT_NEAR(turret.ShownAngle(), 10.8f, 1e-4f);
    // Fourteen steps in all would cover 14 * 10.8 = 151.2 degrees, so the last one has to stop on
    // the aim without overshooting. At 150 the head is mirrored and tilted by -30, and the tip's x
    // has changed sign, since flipping a picture does not move the object it hangs on.
    for (int frame = 0; frame < 13; ++frame) world.Step(Frame);
    EXPECT_NEAR(turret.ShownAngle(), 150.0f, 1e-4f);
    EXPECT_TRUE(head.isFlippedX);
    EXPECT_TRUE(tip.isFlippedX);
    EXPECT_NEAR(turret.Head()->LocalRotation(), -30.0f, 1e-4f);
    EXPECT_NEAR(turret.BoltTip()->LocalPosition().x, -18.0f / 32.0f, 1e-6f);
    // From 150 to -170 the shorter way is up through 180.
    turret.aimAngle = -170.0f;
    // -170 is the same direction as 190, 40 degrees ahead of 150 against 320 the other way, so one
    // step leads to 150 + 10.8 = 160.8.
    world.Step(Frame);
    EXPECT_NEAR(turret.ShownAngle(), 160.8f, 1e-3f);
}

TEST(PlaceableLook, ATowerKeepsItsBodyWholeAndHidesItsOwnPictureWhileOnlyTheDrawingsHaveADrawTime) {
    engine::World world;
    // Builds a turret by hand, with one picture on the object itself and one on its body. The
    // return type has to be spelled out, because a deduced one would drop the reference. The
    // switches are set after Add, which is early enough because the owner comes later still.
    const auto tower = [&](bool squashOnShot, bool rotatingHead) -> Turret& {
        engine::Object& object = world.CreateObject("Tower");
        object.Add<net::NetworkIdentity>();
        auto& own = object.Add<engine::SpriteRenderer>();
        own.sprite = engine::SpriteFromTexture(engine::Texture::Filled(8, 8, {255, 255, 255, 255}));
        engine::Object& root = world.CreateObject("YSortRoot", &object);
        auto& body = world.CreateObject("BodySprite", &root).Add<engine::SpriteRenderer>();
        body.sprite = engine::SpriteFromTexture(engine::Texture::Filled(32, 48, {200, 180, 160, 255}), "tower", 32.0f,
                                                {0.5f, 0.25f});
        // An offset other than zero lets the last check tell a body left in its place from one
        // reset to the origin.
        body.GetObject().SetLocalPosition({0.0f, 0.1f, 0.0f});
        auto& turret = object.Add<Turret>();
        turret.squashOnShot = squashOnShot;
        turret.rotatingHead = rotatingHead;
        return turret;
    };
    // DrawTime is 0.5 by default, a negative drawTime counts as 0, and a turret with neither
    // squash nor rotating head has none whatever its field says.
    Turret& squashing = tower(true, false);
    EXPECT_FLOAT_EQ(squashing.DrawTime(), 0.5f);
    squashing.drawTime = -1.0f;
    EXPECT_FLOAT_EQ(squashing.DrawTime(), 0.0f);
    EXPECT_FLOAT_EQ(tower(false, false).DrawTime(), 0.0f);

    squashing.SetOwner(Owner(world));
    world.Step(Frame);
    engine::Object* body = squashing.GetObject().FindPath("YSortRoot/BodySprite");
    EXPECT_EQ(squashing.Head(), nullptr);
    EXPECT_FALSE(squashing.GetObject().Get<engine::SpriteRenderer>()->IsEnabled());
    EXPECT_EQ(body->Get<engine::SpriteRenderer>()->sprite->name, "tower");
    // An idle tower has a squash factor of 1, so a step must leave the body's scale and position
    // exactly as they were.
    EXPECT_EQ(body->LocalScale(), (engine::Vec3{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(body->LocalPosition(), (engine::Vec3{0.0f, 0.1f, 0.0f}));
}

TEST(PlaceableLook, ThePotionAndTheBallistaAtThreeAimsUpClose) {
    constexpr int Width = 240;
    constexpr int Height = 120;
    constexpr int Scale = 4;
    engine::World world;
    // Input is given the same 960 x 480 size as the renderer opened next, so both agree on the
    // screen.
    world.Service<engine::input::Input>().SetScreenSize(Width * Scale, Height * Scale);
    engine::Renderer* renderer =
        engine::Renderer::Open(world, {.width = Width * Scale, .height = Height * Scale, .isOffscreen = true});
    ASSERT_NE(renderer, nullptr);
    auto& camera = *world
                        .Build("Camera",
                               [](engine::Object& object) {
                                   object.SetTag("MainCamera");
                                   auto& lens = object.Add<engine::Camera>();
                                   // At 32 pixels a unit, 120 / 64 = 1.875 units is half the
                                   // height of 120 picture pixels, each of which then covers 4 x 4
                                   // pixels on the screen.
                                   lens.orthographicSize = static_cast<float>(Height) / 64.0f;
                                   lens.backgroundColor = Grass.ToColor();
                               },
                               {0.0f, 0.8f, -10.0f})
                        .Get<engine::Camera>();
    game::PlaceableTemplates::Register(world);
    net::NetworkIdentity& owner = Owner(world);
    engine::Object* potion = world.Instantiate(game::PlaceableTemplates::HealerName, {-2.8f, 0.0f, 0.0f});
    potion->Get<game::Placeable>()->SetOwner(owner);
    const float aims[] = {0.0f, 150.0f, -30.0f};
    std::vector<Turret*> ballistas;
    for (int index = 0; index < 3; ++index) {
        engine::Object* object = world.Instantiate(game::PlaceableTemplates::TurretName,
                                                   {-1.0f + 1.8f * static_cast<float>(index), 0.0f, 0.0f});
        auto& turret = *object->Get<Turret>();
        turret.SetOwner(owner);
        turret.aimAngle = aims[index];
        ballistas.push_back(&turret);
    }
    // Thirty steps are 0.6 seconds, enough for the slowest of the three heads, which needs 14
    // steps to reach 150 degrees.
    for (int frame = 0; frame < 30; ++frame) world.Step(Frame);
    const std::string png = screentest::SaveScreen(*renderer, "placeables_up_close");
    EXPECT_FALSE(png.empty());
    std::cout << "placeables up close: " << png << "\n";

    // Goes from World units through the camera to a drawn pixel. The half pixels in the positions
    // below aim at the middle of a picture pixel, so rounding cannot slip to its neighbour.
    const auto pixelAt = [&](engine::Vec2 at) {
        const engine::Vec2 point = camera.WorldToDrawPoint(at);
        return renderer->ReadPixel(static_cast<int>(point.x), static_cast<int>(point.y));
    };
    // The tip's bright point leads the first crossbow to the right, the second to the left; an
    // untinted flag is white; the potion's green fills its belly.
    EXPECT_EQ(pixelAt({-1.0f + 42.5f / 32.0f - 17.0f / 32.0f, 17.5f / 32.0f}), (engine::Color32{240, 244, 250, 255}));
    // The second ballista stands at x 0.8 and aims at 150 degrees, so its head is tilted as well
    // as mirrored. The level mirror image of the first one's bright point therefore shows bare
    // ground.
    EXPECT_EQ(pixelAt({0.8f - 42.5f / 32.0f + 17.0f / 32.0f, 17.5f / 32.0f}), Grass);
    EXPECT_EQ(pixelAt({-2.8f, 6.0f / 32.0f}), game::Healer::PotionGreen);
    EXPECT_NEAR(ballistas[1]->ShownAngle(), 150.0f, 1e-4f);
}

TEST(PlaceableLook, AHeadlessWorldBuildsNoPictureOfEitherPlaceable) {
    engine::World world;
    // Has to be set before the templates are registered and instantiated, so that objects are
    // built without pictures from the start.
    world.app.isBatchMode = true;
    game::PlaceableTemplates::Register(world);
    for (const char* name : {game::PlaceableTemplates::HealerName, game::PlaceableTemplates::TurretName,
                             game::PlaceableTemplates::BoltName}) {
        SCOPED_TRACE(name);
        engine::Object* object = world.Instantiate(name, {});
        ASSERT_NE(object, nullptr);
        // The bolt is in the list too but is no Placeable, hence the null check; the other two are
        // placed, since that is the moment a head would be cut.
        if (auto* placeable = object->Get<game::Placeable>()) placeable->SetOwner(Owner(world));
        world.Step(Frame);
        EXPECT_EQ(object->GetInChildren<engine::SpriteRenderer>(true), nullptr);
        EXPECT_EQ(object->FindDescendant("RotatingHead"), nullptr);
    }
    // Relies on the turret made in the loop still being in the World, because front() of an empty
    // list is undefined.
    EXPECT_EQ(world.FindAll<game::Turret>().front()->Head(), nullptr);
}

}  // namespace
