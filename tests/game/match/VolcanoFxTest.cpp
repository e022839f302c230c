/*
 * Checks how a client draws the volcano and what goes with it over its forty seconds. The timeline
 * tests call the lava curve and the precomputed field directly, with no game running. The scene
 * tests share a fixture that seats one player and sets a camera over the arena centre; they start
 * the volcano there, then either paint chosen moments by hand or step the game and watch shakes,
 * blasts, particles and repaints. Ages count from the client clock when the volcano begins, so it
 * has to be started before an age means anything.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/combat/BombFx.hpp"
#include "game/combat/CameraShake.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/match/VolcanoFx.hpp"

#include "tests/game/combat/CombatGame.hpp"
#include "tests/support/MatchSetup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace {

using engine::Color32;
using game::VolcanoFx;

constexpr int Side = VolcanoFx::Size;
constexpr float Frame = 0.02f;
/// The arena centre the fixture's match is seated at.
constexpr engine::Vec2 Centre{200.0f, 0.0f};

/// The painted colour of field pixel k (row 0 at the bottom; the texture's rows run from the top).
Color32 At(const engine::Texture& texture, std::size_t k) {
    // The field counts rows upwards and the texture downwards, so the row is mirrored. With a side
    // of 272, k = 0 reads column 0 of texture row 271, and k = 272 reads the row above it, 270.
    return texture.Pixel(static_cast<int>(k % Side), Side - 1 - static_cast<int>(k / Side));
}

// Dashes are runs of six along the flat index, and 1632 is six rows of 272, so the pattern flips
// every six rows. Pixels 0 to 5 give 0 and are on, 6 to 11 give 1 and are off, and 1632 gives 272
// + 1 = 273, off. The index does not restart at a row, and 272 is no multiple of 6, so the runs
// also shift sideways from row to row.
bool OnEvenDash(std::size_t k) { return (k / 6 + k / 1632) % 2 == 0; }

/// The first field pixel whose distance, noise and index satisfy the test; Size² when none does.
std::size_t FirstPixel(const std::function<bool(float, float, std::size_t)>& where) {
    const VolcanoFx::Field& field = VolcanoFx::Precompute();
    for (std::size_t k = 0; k < field.dist.size(); ++k)
        if (where(field.dist[k], field.noise[k], k)) return k;
    return field.dist.size();
}

// Packs each pixel into one number so that a set can hold it: {62, 92, 52, 255} becomes
// 0x3E5C34FF. Red is widened before the shift because 24 places up its top bit would land on the
// sign bit of an int.
std::set<std::uint32_t> ColoursOf(const engine::Texture& texture) {
    std::set<std::uint32_t> colours;
    for (const Color32 pixel : texture.Pixels())
        colours.insert(static_cast<std::uint32_t>(pixel.r) << 24 | pixel.g << 16 | pixel.b << 8 | pixel.a);
    return colours;
}

// Has to pack the channels in the same order as ColoursOf, or no lookup would match.
bool Has(const std::set<std::uint32_t>& colours, Color32 colour) {
    return colours.contains(static_cast<std::uint32_t>(colour.r) << 24 | colour.g << 16 | colour.b << 8 | colour.a);
}

// The radius is 0 up to 5 s, climbs to 8 over three seconds, holds until 36 s and falls to 0 at 40
// s. At 6.5 s half the climb is done, 8 * 1.5 / 3 = 4; at 39.9 s there is 8 * 0.1 / 4 = 0.2 left.
TEST(VolcanoFxTimeline, TheLavaRadiusFollowsTheServersCurve) {
    struct Case {
        float t;
        float radius;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{4.99f, 0.0f}, Case{5.0f, 0.0f}, Case{6.5f, 4.0f}, Case{8.0f, 8.0f},
                          Case{20.0f, 8.0f}, Case{36.0f, 8.0f}, Case{38.0f, 4.0f}, Case{39.9f, 0.2f}, Case{40.0f, 0.0f},
                          Case{55.0f, 0.0f}}) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(VolcanoFx::LavaRadius(c.t), c.radius, 1e-5f);
    }
}

TEST(VolcanoFxTimeline, TheFieldIsAWobblyDistanceFromTheCentreWithNoiseInRange) {
    const VolcanoFx::Field& field = VolcanoFx::Precompute();
    ASSERT_EQ(field.dist.size(), 73984u);
    ASSERT_EQ(field.noise.size(), 73984u);
    // Comparing addresses shows that a second call hands back the same field, which is why
    // references to it may be kept.
    EXPECT_EQ(&VolcanoFx::Precompute(), &field) << "worked out once";
    float lowest = 1.0f;
    float highest = 0.0f;
    for (std::size_t k = 0; k < field.dist.size(); ++k) {
        // The half moves from the pixel's corner to its middle, 136 is half the side and 16 the
        // pixels per unit. Column 0 therefore lies at (0.5 - 136) / 16 = -8.47 units. Noise from 0
        // to 1 then shifts the distance by at most a quarter unit either way.
        const float x = (static_cast<float>(k % Side) + 0.5f - 136.0f) / 16.0f;
        const float y = (static_cast<float>(k / Side) + 0.5f - 136.0f) / 16.0f;
        ASSERT_NEAR(field.dist[k], std::sqrt(x * x + y * y) + (field.noise[k] - 0.5f) * 0.5f, 1e-4f) << k;
        lowest = std::min(lowest, field.noise[k]);
        highest = std::max(highest, field.noise[k]);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_GT(highest - lowest, 0.3f) << "the noise varies enough to bend the edge";
}

/// A logged-in player seated in match 0 at the arena centre, whose own client draws offscreen
/// with its main camera over the centre.
class VolcanoScene : public ::testing::Test {
protected:
    static constexpr int Width = 384;
    static constexpr int Height = 320;

    void SetUp() override {
        ASSERT_TRUE(game.isConnected);
        game.SeatAll(game::GameMode::Deathmatch, {Centre.x, Centre.y, 0.0f});
        engine::World& world = Client();
        world.Service<engine::input::Input>().SetScreenSize(Width, Height);
        renderer = engine::Renderer::Open(world, {.width = Width, .height = Height, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        // The cameras already in the world are switched off before the new one is created; run
        // later, this loop would switch that one off too.
        for (engine::Camera* other : world.FindAll<engine::Camera>()) other->GetObject().SetActive(false);
        eye = &world.CreateObject("Main Camera");
        eye->SetTag("MainCamera");
        eye->SetPosition({Centre.x, Centre.y, -10.0f});
        auto& camera = eye->Add<engine::Camera>();
        // This is half the visible height in units: 160 / 16 = 10, so 320 pixels show 20 units and
        // 384 pixels show 24.
        camera.orthographicSize = static_cast<float>(Height) / 2.0f / VolcanoFx::Ppu;  // one texel a pixel
        camera.backgroundColor = Color32{62, 92, 52, 255}.ToColor();
        shake = &eye->Add<game::CameraShake>();
    }

    engine::World& Client() { return game.ClientWorld(0); }
    // The start time is read with no step in between, so an age of 0 is the moment of the call.
    VolcanoFx& Begin() {
        VolcanoFx::Begin(Client(), Centre);
        began = Client().GetTime().time;
        VolcanoFx* volcano = VolcanoFx::Running(Client());
        EXPECT_NE(volcano, nullptr);
        return *volcano;
    }
    /// Seconds since the volcano began.
    double Age() { return Client().GetTime().time - began; }
    // The slack absorbs rounding in the summed clock. Without it an age of 7.9999999 would count
    // as short of 8 and cost one frame too many.
    void StepTo(double age) {
        while (Age() < age - 1e-6) game.Step();
    }
    void PlaceCamera(float distance) { eye->SetPosition({Centre.x + distance, Centre.y, -10.0f}); }

    /// Sparks and dust born in the last frame in one of the colours.
    int Fresh(std::initializer_list<Color32> colours) {
        // Looks back a single frame, so a running total needs a call after each step. Particles
        // whose renderer is off are passed over whatever their age, and the colour has to match
        // exactly.
        const game::CombatFX* fx = game::CombatFX::Get(Client());
        int count = 0;
        for (const game::CombatFX::Particle& particle : fx->Particles()) {
            if (!particle.sr->IsEnabled() || particle.age > Frame + 1e-4f) continue;
            for (const Color32 colour : colours) count += particle.color == colour.ToColor() ? 1 : 0;
        }
        return count;
    }

    void Save(const std::string& name) {
        // Falls back to the working directory when the variable is unset. The picture is for
        // looking at; the check is that it could be written.
        const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
        const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / name;
        std::filesystem::create_directories(png.parent_path());
        EXPECT_TRUE(renderer->SaveScreenshot(png.string()));
        std::cout << "volcano: " << png.string() << "\n";
    }

    combattest::CombatGame game{1};
    engine::Renderer* renderer = nullptr;
    engine::Object* eye = nullptr;
    game::CameraShake* shake = nullptr;
    double began = 0.0;
};

TEST_F(VolcanoScene, NothingHeadlessWithoutALocalPlayerOrWithoutAVolcanoToThrowFrom) {
    VolcanoFx::Begin(game.ServerWorld(), Centre);
    EXPECT_EQ(game.ServerWorld().Find(VolcanoFx::ObjectName), nullptr) << "headless";
    engine::World alone;
    VolcanoFx::Begin(alone, Centre);
    EXPECT_EQ(alone.Find(VolcanoFx::ObjectName), nullptr) << "no local player";
    // The client has had no Begin of its own here, so the throw finds no running volcano and must
    // leave no chest behind, even after a frame has passed.
    VolcanoFx::ChestFlight(Client(), Centre, Centre + engine::Vec2{12.0f, 0.0f});
    game.Step();
    EXPECT_EQ(Client().Find(VolcanoFx::TreasureName), nullptr) << "no volcano to throw from";
}

struct PixelCase {
    const char* name;
    float t;
    // Picks the sample by distance, noise and index instead of fixed coordinates, so a case keeps
    // its meaning wherever the noise puts the cracks.
    std::function<bool(float, float, std::size_t)> where;
    Color32 colour;
};

TEST_F(VolcanoScene, EachStageIsPaintedByItsRule) {
    VolcanoFx& volcano = Begin();
    // Paint redraws this same texture, so the one reference shows the result of each later call.
    const engine::Texture& picture = *volcano.Picture();
    ASSERT_EQ(picture.Width(), Side);
    ASSERT_EQ(picture.Height(), Side);
    EXPECT_EQ(volcano.Renderer()->sprite->pixelsPerUnit, 16.0f);
    EXPECT_EQ(volcano.Renderer()->sprite->pivot, (engine::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(volcano.Renderer()->SortingLayerName(), "Default");
    EXPECT_EQ(volcano.Renderer()->sortingOrder, -32001);
    EXPECT_EQ(volcano.GetObject().Position().XY(), Centre);
    EXPECT_EQ(volcano.MatchId(), 0);

    // Cracks follow the line where the noise crosses 0.5, and this is how far a pixel is from that
    // line. Noise 0.505 is 0.005 off and glows, 0.52 is 0.02 off and is dark edge, 0.55 is 0.05
    // off and is bare ground.
    const auto off = [](float noise) { return std::abs(noise - 0.5f); };
    // The windows stay a little clear of the borders between colours, so rounding cannot tip a
    // sample over. The ring is lit for the first 0.4 s of each 0.6: 0.2 is lit, 0.5 is dark, and
    // 6.1 is 0.1 into its cycle and lit again. Two pixels of crust are 2 / 16 = 0.125 units, so at
    // radius 8 the crust starts at 7.875, between the yellow window and the crust window.
    const PixelCase cases[] = {
        {"a crack's glowing core", 2.5f, [&](float d, float n, std::size_t) { return d < 3.8f && off(n) < 0.012f; },
         VolcanoFx::Orange},
        {"a crack's dark edge", 2.5f,
         [&](float d, float n, std::size_t) { return d < 3.8f && off(n) > 0.016f && off(n) < 0.033f; }, VolcanoFx::Crust},
        {"no crack yet beyond radius 4 at 2.5 s", 2.5f,
         [&](float d, float n, std::size_t) { return d > 4.2f && d < 7.5f && off(n) < 0.012f; }, VolcanoFx::Clear},
        {"ground between the cracks", 2.5f, [&](float d, float n, std::size_t) { return d < 3.8f && off(n) > 0.04f; },
         VolcanoFx::Clear},
        {"a dash of the danger ring while it is on", 0.2f,
         [](float d, float, std::size_t k) { return std::abs(d - 8.0f) < 0.1f && OnEvenDash(k); }, VolcanoFx::Danger},
        {"a gap between dashes", 0.2f,
         [](float d, float, std::size_t k) { return std::abs(d - 8.0f) < 0.1f && !OnEvenDash(k); }, VolcanoFx::Clear},
        {"the ring off for 0.2 s of every 0.6", 0.5f,
         [](float d, float, std::size_t k) { return std::abs(d - 8.0f) < 0.1f && OnEvenDash(k); }, VolcanoFx::Clear},
        {"the ring still blinks around spreading lava", 6.1f,
         [](float d, float, std::size_t k) { return std::abs(d - 8.0f) < 0.1f && OnEvenDash(k); }, VolcanoFx::Danger},
        {"no ring once the pool is full", 8.2f,
         [](float d, float, std::size_t k) { return d > 8.01f && d < 8.1f && OnEvenDash(k); }, VolcanoFx::Clear},
        {"the crust on the pool's outer two pixels", 20.0f, [](float d, float, std::size_t) { return d > 7.9f && d < 7.99f; },
         VolcanoFx::Crust},
        {"the yellow seam inside the crust", 20.0f, [](float d, float, std::size_t) { return d > 7.77f && d < 7.86f; },
         VolcanoFx::Yellow},
        {"nothing beyond the pool", 20.0f, [](float d, float, std::size_t) { return d > 8.01f; }, VolcanoFx::Clear},
        {"at 38 s the pool has shrunk to radius 4", 38.0f, [](float d, float, std::size_t) { return d > 4.01f && d < 7.5f; },
         VolcanoFx::Clear},
        {"and has its crust at the new edge", 38.0f, [](float d, float, std::size_t) { return d > 3.9f && d < 3.99f; },
         VolcanoFx::Crust},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t k = FirstPixel(c.where);
        // A rule that no pixel meets yields 73984, which At would turn into texture row -1, so the
        // case has to stop here.
        ASSERT_LT(k, picture.Pixels().size()) << "the field has such a pixel";
        volcano.Paint(c.t);
        EXPECT_EQ(At(picture, k), c.colour);
    }

    volcano.Paint(4.9f);
    const auto cracks = ColoursOf(picture);
    // Orange belongs to the cracks as well as to the pool, so it cannot tell them apart; the
    // absence of red, rock and yellow does.
    EXPECT_TRUE(Has(cracks, VolcanoFx::Orange));
    EXPECT_FALSE(Has(cracks, VolcanoFx::Red)) << "at 4.9 s still only cracks";
    EXPECT_FALSE(Has(cracks, VolcanoFx::Rock));
    EXPECT_FALSE(Has(cracks, VolcanoFx::Yellow));

    volcano.Paint(20.0f);
    // A copy, because the next Paint overwrites the texture's pixels. Both 20 s and 22 s lie in
    // the hold at radius 8, so a difference comes from the moving bands and not from a changed
    // edge.
    const std::vector<Color32> early = picture.Pixels();
    const auto pool = ColoursOf(picture);
    for (const Color32 band : {VolcanoFx::Yellow, VolcanoFx::Orange, VolcanoFx::Red, VolcanoFx::Rock})
        EXPECT_TRUE(Has(pool, band)) << "every band churns in the pool";
    // At 20 s the blink cycle would stand at 20 - 33 * 0.6 = 0.2 s, in its lit part, so the
    // missing colour means the ring has ended and is not merely dark.
    EXPECT_FALSE(Has(pool, VolcanoFx::Danger));
    volcano.Paint(22.0f);
    EXPECT_NE(picture.Pixels(), early) << "the bands drift as time passes";
}

TEST_F(VolcanoScene, RumblesEruptsOnceRepaintsAtItsPaceAndIsGoneAtForty) {
    VolcanoFx& volcano = Begin();
    // The volcano's object goes away during this test. The handle then reads null, while the
    // references to the volcano and its texture may no longer be used.
    const engine::Handle<engine::Object> object(&volcano.GetObject());
    const engine::Texture& picture = *volcano.Picture();
    int rumbles = 0;
    int blasts = 0;
    float lastRemaining = 0.0f;
    std::map<int, int> repaintsInSecond;
    std::uint64_t version = picture.Version();
    bool wasBlasting = false;
    const auto stepAndCount = [&] {
        game.Step();
        // Leaves before the texture is touched once the object is gone.
        if (!object.Get()) return;
        // The time left on a shake runs down, so a rise since the last frame marks a new one. The
        // age limit keeps the eruption's own shake out of the count.
        if (shake->Remaining() > lastRemaining + 1e-4f && Age() < 4.99) {
            ++rumbles;
            EXPECT_FLOAT_EQ(shake->Intensity(), 0.7f);
        }
        lastRemaining = shake->Remaining();
        const bool isBlasting = Client().Find(game::BombFx::BlastName) != nullptr;
        // Counts the frame in which a blast appears, not the further frames it stays visible.
        blasts += isBlasting && !wasBlasting ? 1 : 0;
        wasBlasting = isBlasting;
        // The small addition files a repaint at 6.9999999 s under second 7, where it belongs.
        if (picture.Version() != version) ++repaintsInSecond[static_cast<int>(std::floor(Age() + 1e-6))];
        version = picture.Version();
    };

    stepAndCount();
    Save("volcano_begin_0s.png");
    while (Age() < 4.9 - 1e-6) stepAndCount();
    EXPECT_FALSE(volcano.Erupted());
    EXPECT_EQ(rumbles, 6) << "a rumble at once and then every 0.9 s: 0, 0.9, ... 4.5";
    EXPECT_FALSE(Has(ColoursOf(picture), VolcanoFx::Red)) << "at 4.9 s still only cracks";
    Save("volcano_cracks_4.9s.png");

    while (Age() < 4.98 - 1e-6) stepAndCount();
    EXPECT_FALSE(volcano.Erupted()) << "not before 5 s";
    // Exactly one frame, from 4.98 to 5.00 s, so the eruption is pinned to its first possible
    // frame. The spark count below has to follow at once, since Fresh forgets older particles.
    stepAndCount();
    EXPECT_TRUE(volcano.Erupted()) << "in the first frame at or after 5 s";
    EXPECT_EQ(blasts, 1);
    EXPECT_FLOAT_EQ(shake->Intensity(), 1.8f);
    EXPECT_GE(Fresh({VolcanoFx::Orange}), 14) << "fourteen sparks rise";
    while (Age() < 5.12 - 1e-6) stepAndCount();
    Save("volcano_eruption_5.1s.png");

    while (Age() < 6.3 - 1e-6) stepAndCount();
    Save("volcano_spreading_6.3s.png");
    while (Age() < 20.0 - 1e-6) stepAndCount();
    Save("volcano_pool_20s.png");
    while (Age() < 38.0 - 1e-6) stepAndCount();
    Save("volcano_shrinking_38s.png");
    EXPECT_NE(At(picture, FirstPixel([](float d, float, std::size_t) { return d < 3.7f; })).a, 0);
    // The last repaint may be 0.1 s old, when the radius was still 8 * 2.1 / 4 = 4.2, so the
    // sample starts at 4.4.
    EXPECT_EQ(At(picture, FirstPixel([](float d, float, std::size_t) { return d > 4.4f && d < 7.0f; })).a, 0);
    while (Age() < 39.98 - 1e-6) stepAndCount();
    EXPECT_NE(object.Get(), nullptr);
    while (Age() < 40.06) stepAndCount();
    EXPECT_EQ(object.Get(), nullptr) << "gone at 40 s";
    EXPECT_EQ(VolcanoFx::Running(Client()), nullptr);
    EXPECT_EQ(blasts, 1) << "the eruption plays once";

    // Whole seconds within one stage. At 50 frames a second, a repaint every five or six frames
    // gives 50 / 6 = 8.3 to 50 / 5 = 10.
    for (const int second : {1, 2, 3, 6, 7, 37, 38}) {
        SCOPED_TRACE(second);
        EXPECT_GE(repaintsInSecond[second], 8) << "every 0.1 s (five or six frames) while cracking, spreading or shrinking";
        EXPECT_LE(repaintsInSecond[second], 10);
    }
    // A gap of 0.3 s is 15 or 16 frames, which fits three or four times into 50.
    for (const int second : {10, 20, 30}) {
        SCOPED_TRACE(second);
        EXPECT_GE(repaintsInSecond[second], 3) << "every 0.3 s while the pool is full";
        EXPECT_LE(repaintsInSecond[second], 4);
    }
}

TEST_F(VolcanoScene, EmbersRiseOnlyWhileTheCameraIsWithinElevenOfTheLavasEdge) {
    Begin();
    StepTo(10.0);
    struct Case {
        const char* name;
        float distance;
        bool rises;
    };
    // At 10 s the pool has its full radius of 8, so a camera 18.8 from the centre is 10.8 from the
    // edge and one at 19.2 is 11.2. The three cases take three seconds together and stay within
    // the hold.
    for (const Case& c : {Case{"over the pool", 0.0f, true}, Case{"10.8 beyond the edge", 18.8f, true},
                          Case{"11.2 beyond the edge", 19.2f, false}}) {
        SCOPED_TRACE(c.name);
        PlaceCamera(c.distance);
        int embers = 0;
        // Fifty frames are one second, and 1 / 0.15 = 6.67 allows six or seven embers.
        for (int frame = 0; frame < 50; ++frame) {
            game.Step();
            embers += Fresh({VolcanoFx::Orange, VolcanoFx::Yellow});
        }
        if (c.rises) {
            EXPECT_GE(embers, 6) << "one every 0.15 s";
            EXPECT_LE(embers, 7);
        } else {
            EXPECT_EQ(embers, 0);
        }
    }
}

TEST_F(VolcanoScene, AChestArcsFiveUnitsHighLandsAfterOnePointFourAndLeavingTheMatchEndsEverything) {
    VolcanoFx& volcano = Begin();
    StepTo(8.0);
    const engine::Vec2 to = Centre + engine::Vec2{-4.0f, 12.5f};
    // Raises the view to between 5 below and 15 above the centre, so that the whole flight up to
    // 12.5 is in the picture.
    eye->SetPosition({Centre.x, Centre.y + 5.0f, -10.0f});
    VolcanoFx::ChestFlight(Client(), Centre, to);
    const double thrown = Client().GetTime().time;
    engine::Object* chest = Client().Find(VolcanoFx::TreasureName);
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->Parent(), &volcano.GetObject());
    const auto& look = *chest->Get<engine::SpriteRenderer>();
    EXPECT_EQ(look.sprite, game::LootKit::Get(Client(), "loot_glow"));
    EXPECT_EQ(look.color, VolcanoFx::TreasureTint.ToColor());
    EXPECT_EQ(look.SortingLayerName(), "Effects");
    EXPECT_EQ(look.sortingOrder, 40);
    EXPECT_EQ(chest->LocalScale().x, 2.0f);

    float peak = 0.0f;
    // Stops 0.1 s short of the landing, because the chest is held by a plain pointer that must not
    // be used once it is gone.
    while (Client().GetTime().time - thrown < 1.3 - 1e-6) {
        game.Step();
        // Along the straight line by k, lifted by 5 sin(pi k).
        const engine::Vec2 at = chest->Position().XY();
        // The lift acts on y alone, so x tells how far along the line the chest is. At x = 198 k
        // is 0.5, the line is at 6.25 and the chest should be at 11.25. This needs a target whose
        // x differs from the centre's.
        const float k = (at.x - Centre.x) / (to.x - Centre.x);
        const float lift = at.y - (Centre.y + (to.y - Centre.y) * k);
        ASSERT_NEAR(lift, 5.0f * std::sin(3.14159265f * k), 1e-3f) << "k " << k;
        peak = std::max(peak, lift);
        // A frame moves k by 0.02 / 1.4 = 0.014, so a window 0.02 wide cannot be stepped over.
        if (std::abs(k - 0.5f) < 0.01f) Save("volcano_chest_in_flight.png");
    }
    EXPECT_NEAR(peak, 5.0f, 0.01f) << "five units above the line at half time";
    ASSERT_TRUE(game.StepUntil([&] { return Client().Find(VolcanoFx::TreasureName) == nullptr; }, 10));
    // Allows two frames of delay on top of the flight.
    EXPECT_NEAR(Client().GetTime().time - thrown, 1.4, 0.041) << "landed after its flight of 1.4 s";
    EXPECT_GE(Fresh({VolcanoFx::LandingDust}), 6) << "a puff of dust where it lands";

    // The volcano is now about 9.4 s old, far from its end at 40 s, so its disappearance below
    // comes from leaving the match. The chest hangs under the volcano's object and has to go with
    // it.
    const engine::Handle<engine::Object> object(&volcano.GetObject());
    VolcanoFx::ChestFlight(Client(), Centre, to);
    game.Step();
    const engine::Handle<engine::Object> flying(Client().Find(VolcanoFx::TreasureName));
    ASSERT_NE(flying.Get(), nullptr);
    testsupport::SeatInLobby(*game.Server(0));
    ASSERT_TRUE(game.StepUntil([&] { return !object.Get(); }, 10)) << "the way back to the lobby ends the volcano at once";
    EXPECT_EQ(flying.Get(), nullptr) << "and the chest in flight";
    EXPECT_EQ(VolcanoFx::Running(Client()), nullptr);
}

}  // namespace
