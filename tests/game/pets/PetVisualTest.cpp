/*
 * Checks how pets look: sheets cut into frames, patterns painted into textures, and the scene a
 * client draws. The sheet tests need only a bare world, while the scene tests share a fixture with
 * two connected humans and an offscreen renderer for client 0. Pets and their owners are changed
 * on the server, and after some steps a client's copy is inspected. Several scenes also save a
 * screenshot, which steps the game once more, so a pointer or position taken before it can lag
 * behind the pet.
 */
#include "engine/assets/Assets.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SortingLayer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/layer_sorting/YSortRoot.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/pets/PetSprites.hpp"

#include "tests/game/pets/PetGame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace {

using game::PetCompanion;
using game::PetSprites;

// The view is 320 by 180 art pixels drawn three times as large, which makes a target of 960 by
// 540.
constexpr int Width = 320;
constexpr int Height = 180;
constexpr int Scale = 3;
constexpr int Dragon = 0;
constexpr int Slime = 9;
constexpr int Mouse = 10;

// Frames run down one column before the next begins: column 2, row 1 is frame 4 * 2 + 1 = 9, and
// its rect starts at x 32, y 16. A second call must return the same pointer, so pets of one kind
// share their frames.
TEST(PetSpriteSheets, EverySheetCutsIntoSixteenCellsCountedFromTheTopAndIsCached) {
    engine::World world;
    engine::log::CaptureSink log;
    for (const PetCompanion::PetKind& kind : PetCompanion::Kinds) {
        const PetSprites::Frames frames = PetSprites::Get(world, kind.sheet);
        ASSERT_NE(frames, nullptr) << kind.sheet;
        ASSERT_EQ(frames->size(), 16u) << kind.sheet;
        EXPECT_EQ(PetSprites::Get(world, kind.sheet), frames) << "cut once";
    }
    // Has to be asked before the missing sheet is requested below, because that logs the same tag.
    EXPECT_FALSE(log.Contains("[PetSprites]")) << "every kind's sheet is drawn";
    const PetSprites::Frames frames = PetSprites::Get(world, "pet_owl");
    struct Case {
        int column;
        int row;
    };
    for (const Case test : {Case{0, 0}, Case{0, 3}, Case{2, 1}, Case{3, 3}}) {
        const engine::Sprite& frame = *(*frames)[static_cast<std::size_t>(4 * test.column + test.row)];
        EXPECT_EQ(frame.rect.x, 16.0f * static_cast<float>(test.column)) << test.column << "," << test.row;
        EXPECT_EQ(frame.rect.y, 16.0f * static_cast<float>(test.row)) << "row r lies 16 r below the top";
        EXPECT_EQ(frame.rect.width, 16.0f);
        EXPECT_EQ(frame.rect.height, 16.0f);
        EXPECT_EQ(frame.pivot, (engine::Vec2{0.5f, 0.0f}));
        EXPECT_EQ(frame.pixelsPerUnit, 32.0f);
    }
    EXPECT_EQ(PetSprites::GetPath(world, "Pets/pet_none"), nullptr);
    EXPECT_EQ(PetSprites::GetPath(world, "Pets/pet_none"), nullptr);
    EXPECT_EQ(log.Count("[PetSprites] Resources/Pets/Pets/pet_none.png fehlt"), 2) << "a miss warns at every call";
}

TEST(PetSpriteSheets, PatternsPaintTheirCharactersFromTheTopRowDown) {
    engine::World world;
    const engine::SpritePtr heart = PetSprites::Heart(world);
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->texture->Width(), 7);
    EXPECT_EQ(heart->texture->Height(), 7);
    EXPECT_EQ(heart->pivot, (engine::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(PetSprites::Heart(world), heart) << "made once";
    struct Case {
        int x;
        int topRow;
        engine::Color32 colour;
    };
    const Case cases[] = {
        {1, 0, {58, 18, 28, 255}},     // 'o' of the first row
        {0, 0, {0, 0, 0, 0}},          // '.'
        {2, 2, {255, 232, 232, 255}},  // 'W'
        {1, 1, {224, 60, 75, 255}},    // 'R'
        {3, 6, {58, 18, 28, 255}},     // the tip, last row
    };
    for (const Case& test : cases) {
        // Texture rows run from the top, as the pattern's rows do.
        const engine::Color32 pixel = heart->texture->Pixel(test.x, test.topRow);
        EXPECT_EQ(pixel, test.colour) << test.x << "," << test.topRow;
    }
    const engine::SpritePtr shadow = PetSprites::Shadow(world);
    EXPECT_EQ(shadow->texture->Width(), 10);
    EXPECT_EQ(shadow->texture->Height(), 3);
    EXPECT_EQ(shadow->texture->Pixel(0, 1).a, 0);
    // The shadow's pixels are opaque white; its faintness, the alpha of 0.3 checked in the scene
    // test, comes from the renderer's colour and not from the texture.
    EXPECT_EQ(shadow->texture->Pixel(1, 1), (engine::Color32{255, 255, 255, 255}));
    const engine::SpritePtr marker = PetSprites::MinimapMarker(world);
    EXPECT_EQ(marker->texture->Pixel(1, 1), (engine::Color32{255, 122, 200, 255}));
    EXPECT_EQ(marker->texture->Pixel(2, 4), (engine::Color32{42, 12, 34, 255}));
}

/// Two humans in a running match; human 0's client draws offscreen around the pets it is shown.
class PetScene : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use match, renderer and
    // camera without checking them for null.
    void SetUp() override {
        ASSERT_TRUE(game.isConnected);
        match = &game.Start({0, 1});
        engine::World& world = Client();
        // Input and renderer get the same size, so that a point projected by the camera is also
        // the right mouse position.
        world.Service<engine::input::Input>().SetScreenSize(Width * Scale, Height * Scale);
        renderer = engine::Renderer::Open(world, {.width = Width * Scale, .height = Height * Scale, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        // Done before the test's own camera is created, or the loop would switch that one off too.
        for (engine::Camera* other : world.FindAll<engine::Camera>()) other->GetObject().SetActive(false);
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        camera = &eye.Add<engine::Camera>();
        // The orthographic size is half the view's height: 180 / 64 = 2.8125, so 5.625 units cover
        // 180 art pixels. That is 32 pixels a unit, the same as the sprites' pixelsPerUnit.
        camera->orthographicSize = static_cast<float>(Height) / 64.0f;
        camera->backgroundColor = engine::Color32{62, 92, 52, 255}.ToColor();
        LookAt(Centre());
    }

    engine::World& Client() { return game.ClientWorld(0); }
    engine::Vec2 Centre() { return match->centerPosition.XY(); }
    void LookAt(engine::Vec2 at) { camera->GetObject().SetPosition({at.x, at.y, -10.0f}); }
    /// Points the mouse of client 0 at a world point.
    void PointAt(engine::Vec2 at) {
        // The projection uses the camera's present place, so LookAt must come before PointAt;
        // moving the camera afterwards leaves the mouse over another world point.
        const engine::Vec3 screen = camera->WorldToScreenPoint({at.x, at.y, 0.0f});
        Client().Service<engine::input::Input>().MoveMouse({screen.x, screen.y});
    }
    // Client 0 must already have been sent the pet, as the result is dereferenced unchecked.
    PetCompanion& Drawn(const PetCompanion& pet) { return *game.Seen(0, pet); }

    std::filesystem::path Save(const std::string& name) {
        const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
        const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / name;
        std::filesystem::create_directories(png.parent_path());
        // One more step lets the latest camera and mouse positions take effect before the picture
        // is written.
        game.Step();
        EXPECT_TRUE(renderer->SaveScreenshot(png.string()));
        std::cout << "pets: " << png.string() << "\n";
        return png;
    }

    // Built anew with the fixture for each test. The raw pointers below refer to things living in
    // its worlds and are not freed here.
    pettest::PetGame game{2};
    game::Match* match = nullptr;
    engine::Renderer* renderer = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(PetScene, EveryKindIsDrawnFromItsSheetOnItsLayersAndFliersHover) {
    std::vector<PetCompanion*> pets;
    for (int kind = 0; kind < PetCompanion::KindCount; ++kind) {
        // Lays the kinds out six to a row, 1.6 apart, with rows 2.4 apart: kind 7 gets column 1,
        // row 1 and stands at (-2.4, -1.2) from the centre.
        const float column = static_cast<float>(kind % 6);
        const float row = static_cast<float>(kind / 6);
        pets.push_back(&game.AddPet(*match, {-4.0f + 1.6f * column, 1.2f - 2.4f * row}, kind));
    }
    game.StepSeconds(1.5);
    for (int kind = 0; kind < PetCompanion::KindCount; ++kind) {
        PetCompanion& pet = Drawn(*pets[static_cast<std::size_t>(kind)]);
        SCOPED_TRACE(PetCompanion::Kinds[static_cast<std::size_t>(kind)].sheet);
        const auto* group = pet.GetObject().Get<engine::SortingGroup>();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->sortingLayer, engine::SortingLayer::FromName("World"));
        EXPECT_NE(pet.GetObject().Get<game::YSortRoot>(), nullptr);
        ASSERT_NE(pet.ShadowRenderer(), nullptr);
        EXPECT_EQ(pet.ShadowRenderer()->GetObject().Name(), "Shadow");
        EXPECT_EQ(pet.ShadowRenderer()->sortingLayer, engine::SortingLayer::FromName("Player"));
        EXPECT_EQ(pet.ShadowRenderer()->sortingOrder, 0);
        EXPECT_FLOAT_EQ(pet.ShadowRenderer()->color.a, 0.3f);
        ASSERT_NE(pet.BodyRenderer(), nullptr);
        EXPECT_EQ(pet.Body()->Name(), "Body");
        EXPECT_EQ(pet.BodyRenderer()->sortingOrder, 2);
        const PetSprites::Frames frames = PetSprites::Get(Client(), PetCompanion::Kinds[static_cast<std::size_t>(kind)].sheet);
        // Which frame shows depends on the moment in the animation, so any cell of the pet's own
        // sheet is accepted.
        bool isFromSheet = false;
        for (const engine::SpritePtr& frame : *frames) isFromSheet = isFromSheet || frame == pet.BodyRenderer()->sprite;
        EXPECT_TRUE(isFromSheet);
        const float lift = pet.Body()->LocalPosition().y;
        if (PetCompanion::Kinds[static_cast<std::size_t>(kind)].flies) {
            EXPECT_NEAR(lift, PetCompanion::FlyHeight, 2.0f / 32.0f + 1e-5f) << "hovering within two pixels";
            // The shadow shrinks as the flier rises: at the top of its hover, 2 / 32 = 0.0625
            // above FlyHeight, the scale is 1 - 0.125 = 0.875.
            const float offset = lift - PetCompanion::FlyHeight;
            EXPECT_NEAR(pet.ShadowRenderer()->GetObject().LocalScale().x, 1.0f - 2.0f * offset, 1e-5f);
        } else {
            EXPECT_LE(lift, 2.0f / 32.0f + 1e-5f) << "on the ground, hopping at most two pixels";
            EXPECT_FLOAT_EQ(pet.ShadowRenderer()->GetObject().LocalScale().x, 1.0f);
        }
        EXPECT_LE(engine::Vec2::Distance(pet.GroundPosition(), pet.homePos.Get()), 1.7f) << "wandering about its home";
        engine::Object* labels = pet.LabelRoot();
        ASSERT_NE(labels, nullptr);
        EXPECT_EQ(labels->Name(), "PetLabels");
        EXPECT_EQ(labels->Parent(), nullptr) << "a root of its own";
        ASSERT_NE(pet.HintRenderer(), nullptr);
        EXPECT_EQ(pet.HintRenderer()->GetObject().Name(), "Hint");
        EXPECT_EQ(pet.HintRenderer()->sortingLayer, engine::SortingLayer::FromName("Effects"));
        EXPECT_EQ(pet.HintRenderer()->sortingOrder, 20);
        EXPECT_EQ(pet.HintRenderer()->sprite, game::LootKit::Get(Client(), "loot_hint"));
        EXPECT_EQ(pet.AbilityRenderer()->GetObject().Name(), "Ability");
        EXPECT_EQ(pet.AbilityRenderer()->sortingOrder, 19);
        EXPECT_NE(pet.AbilityRenderer()->sprite, nullptr) << "its label loaded";
        EXPECT_FALSE(pet.AbilityRenderer()->IsEnabled()) << "shown only on hover";
    }
    LookAt(Centre() + engine::Vec2{0.0f, 0.0f});
    Save("pets_all_kinds.png");

    // Id and label handle are taken before the pet is destroyed, since pets[0] must not be used
    // afterwards. The labels are a root object, so they do not go along as children and have to be
    // removed separately.
    const std::uint32_t gone = pets[0]->NetId();
    engine::Handle<engine::Object> labels(Drawn(*pets[0]).LabelRoot());
    game.ServerWorld().Destroy(pets[0]->GetObject());
    game.Step(3);
    for (const PetCompanion* pet : PetCompanion::All(Client())) EXPECT_NE(pet->NetId(), gone);
    EXPECT_FALSE(labels) << "its labels went with it";
}

TEST_F(PetScene, TheClickHintShowsForATameablePetNearTheLocalPlayerAndTheLabelOnHover) {
    PetCompanion& slime = game.AddPet(*match, {0.0f, 2.0f}, Slime);
    PetCompanion& mouse = game.AddPet(*match, {3.0f, 2.0f}, Mouse);
    game.PlaceNear(0, slime, {0.0f, -1.0f});
    // Puts the mouse 8 units below the slime, so that the label starts out hidden while the hint
    // already shows.
    PointAt(Centre() + engine::Vec2{0.0f, -6.0f});
    game.StepSeconds(0.5);
    PetCompanion& drawn = Drawn(slime);
    EXPECT_FLOAT_EQ(drawn.HintAlpha(), 0.85f);
    EXPECT_TRUE(drawn.HintRenderer()->IsEnabled());
    EXPECT_FLOAT_EQ(drawn.AbilityAlpha(), 0.0f) << "not hovered";
    EXPECT_FLOAT_EQ(Drawn(mouse).HintAlpha(), 0.0f) << "a shy pet shows no hint";

    PointAt(drawn.BodyPosition() + engine::Vec2{0.0f, 0.25f});
    game.StepSeconds(0.1);
    // 0.1 s at 5 a second gives 0.5; the tolerance of 0.11 forgives about 0.02 s of timing.
    EXPECT_NEAR(drawn.AbilityAlpha(), 0.5f, 0.11f) << "fading in at 5 a second";
    // The pet wanders, so the mouse is aimed again to keep it hovered. The remaining 0.4 takes
    // 0.08 s, and the alpha then stops at 0.9.
    PointAt(drawn.BodyPosition() + engine::Vec2{0.0f, 0.25f});
    game.StepSeconds(0.3);
    EXPECT_FLOAT_EQ(drawn.AbilityAlpha(), 0.9f);
    const float labelY = drawn.AbilityRenderer()->GetObject().Position().y;
    EXPECT_NEAR(labelY, drawn.BodyPosition().y + 0.6f, 1.0f / 32.0f);
    EXPECT_GT(drawn.HintRenderer()->GetObject().Position().y, labelY + 0.3f) << "the hint rises above the label";
    LookAt(drawn.GroundPosition() + engine::Vec2{0.0f, 0.8f});
    PointAt(drawn.BodyPosition() + engine::Vec2{0.0f, 0.25f});
    Save("pets_hint_and_label.png");

    game::GameInput::SetForceTouch(Client(), true, false);
    game.StepSeconds(0.3);
    EXPECT_FLOAT_EQ(drawn.HintAlpha(), 0.0f) << "never on touch screens";
    EXPECT_FALSE(drawn.HintRenderer()->IsEnabled());
}

TEST_F(PetScene, HeartsRiseAndFadeAndATamedPetTrotsBehindItsOwner) {
    PetCompanion& pet = game.AddPet(*match, {0.0f, 2.0f}, Dragon);
    game.Tame(0, pet);
    PetCompanion& drawn = Drawn(pet);
    ASSERT_EQ(drawn.Hearts().size(), 5u);
    const float start = drawn.Hearts().front().startTime;
    // Five hearts have four gaps between them, so an even spacing is 0.07 s.
    EXPECT_NEAR(drawn.Hearts().back().startTime - start, 0.28f, 1e-4f) << "the last heart 0.28 s after the first";
    for (const PetCompanion::Heart& heart : drawn.Hearts()) {
        EXPECT_EQ(heart.renderer->GetObject().Name(), "Heart");
        EXPECT_EQ(heart.renderer->sortingOrder, 6);
    }
    LookAt(drawn.GroundPosition() + engine::Vec2{0.0f, 0.8f});
    game.StepSeconds(0.3);
    Save("pets_hearts.png");
    // A copy, so that it does not depend on the list while hearts are dropped from it. Its
    // renderer may be used only as long as the heart lives, which is why the checks on it come
    // before the last wait.
    const PetCompanion::Heart first = drawn.Hearts().front();
    EXPECT_GT(first.renderer->GetObject().LocalPosition().y, first.basePosition.y + 0.2f) << "rising";
    game.StepSeconds(0.5);
    EXPECT_LT(first.renderer->color.a, 0.6f) << "fading over its last 0.36 s";
    game.StepSeconds(0.6);
    EXPECT_TRUE(drawn.Hearts().empty());
    // Counting the children shows that the hearts' objects are gone too, not just their entries in
    // the list. The labels hang on a root of their own and are not counted.
    EXPECT_EQ(drawn.GetObject().Children().size(), 2u) << "only shadow and body stay";

    // The owner walks east: the pet settles 0.8 behind him, 0.15 up, facing his way.
    engine::Vec2 owner = game.Record(0).GetObject().Position().XY();
    // 25 steps of 0.08 move the owner 2 units in all, each far below the distance of 9 at which
    // the pet would be carried along.
    for (int frame = 0; frame < 25; ++frame) {
        owner += engine::Vec2{0.08f, 0.0f};
        game.Record(0).GetObject().SetPosition({owner.x, owner.y, 0.0f});
        game.Step();
    }
    game.StepSeconds(2.0);
    // The pet is compared with the owner as this client sees him, since the server's position can
    // be ahead of the one drawn here.
    const engine::Vec2 seenOwner = game.fixture.ClientPlayer(0)->Position().XY();
    EXPECT_NEAR(drawn.GroundPosition().x, seenOwner.x - 0.8f, 0.05f);
    EXPECT_NEAR(drawn.GroundPosition().y, seenOwner.y + 0.15f, 0.05f);
    EXPECT_EQ(drawn.Facing(), 3) << "facing right, like its owner";

    // A teleport more than 9 away takes the pet along at once.
    owner += engine::Vec2{0.0f, 12.0f};
    game.Record(0).GetObject().SetPosition({owner.x, owner.y, 0.0f});
    // The jump is judged only once the owner's new place has reached the client; before that the
    // pet has nothing to follow. Running at 14 a second from about 12 away to within 2.5 would
    // take some 0.7 s, far more than the single step that follows.
    ASSERT_TRUE(game.StepUntil([&] { return game.fixture.ClientPlayer(0)->Position().y > owner.y - 0.01f; }, 100));
    game.Step();
    EXPECT_LT(engine::Vec2::Distance(drawn.GroundPosition(), game.fixture.ClientPlayer(0)->Position().XY()), 2.5f)
        << "closer than running at 14 a second could have brought it";
}

TEST_F(PetScene, APetReleasedFarFromItsHomeJumpsThereOnceItIsWild) {
    PetCompanion& pet = game.AddPet(*match, {0.0f, 2.0f}, Slime);
    game.Tame(0, pet);
    const engine::Vec2 home = pet.homePos.Get();
    // The owner walks 15 east; the viewer's copy trots along.
    engine::Vec2 owner = game.Record(0).GetObject().Position().XY();
    // 50 steps of 0.3 make 15 units, in strides small enough for the pet to trot after him.
    for (int frame = 0; frame < 50; ++frame) {
        owner += engine::Vec2{0.3f, 0.0f};
        game.Record(0).GetObject().SetPosition({owner.x, owner.y, 0.0f});
        game.Step();
    }
    game.StepSeconds(1.0);
    // Watched from client 1, because client 0 is the one to be disconnected. Dropping the owner
    // leaves homePos where the pet was tamed, so the distance of more than 12 has to be closed by
    // a jump.
    PetCompanion& seen = *game.Seen(1, pet);
    ASSERT_GT(engine::Vec2::Distance(seen.GroundPosition(), home), 12.0f);
    game.fixture.game->ClientManager(0).StopClient();
    ASSERT_TRUE(game.StepUntil([&] { return seen.IsWild(); }, 100));
    game.Step();
    EXPECT_LT(engine::Vec2::Distance(seen.GroundPosition(), home), PetCompanion::WanderRadius + 0.1f)
        << "back home at once, not running there";
}

TEST(PetVisual, APetWhoseSheetIsMissingIsStillDrawnWithItsShadowAndStillWorks) {
    pettest::PetGame game(1);
    ASSERT_TRUE(game.isConnected);
    // The assets are swapped for an empty place before the match starts, so that the client finds
    // no sheet when it sets up its first pet.
    game.ClientWorld(0).SetService(
        std::make_unique<engine::Assets>(std::filesystem::temp_directory_path() / "qv-no-pet-sheets"));
    game::Match& match = game.Start({0});
    engine::log::CaptureSink log;
    PetCompanion& pet = game.AddPet(match, {0.0f, 2.0f}, Slime);
    game.StepSeconds(0.2);
    PetCompanion& drawn = *game.Seen(0, pet);
    EXPECT_EQ(drawn.BodyRenderer()->sprite, nullptr);
    // The shadow is painted from a pattern in code and needs no image file, so it survives the
    // missing sheet.
    EXPECT_NE(drawn.ShadowRenderer()->sprite, nullptr);
    EXPECT_EQ(log.Count("[PetSprites] Resources/Pets/Pets/pet_slime.png fehlt"), 1) << "once, when it is set up";
    // A missing sheet is not remembered, so the second pet looks for it again. The count is read
    // without another step, so adding the pet must already have set it up on the client.
    game.AddPet(match, {3.0f, 2.0f}, Slime);
    EXPECT_EQ(log.Count("[PetSprites] Resources/Pets/Pets/pet_slime.png fehlt"), 2) << "again for the next pet of that kind";
    game.Tame(0, pet);
    EXPECT_EQ(pet.ownerNetId.Get(), game.NetIdOf(0)) << "tamed all the same";
}

// The breath is started on the server's pet and its sparks are counted on client 0, so the test
// also covers the way from one to the other. The second player stands 3 east and 0.5 up, and the
// camera looks at the stretch between.
TEST_F(PetScene, TheBreathTrailsFireFromThePetToItsTarget) {
    PetCompanion& pet = game.AddPet(*match, {0.0f, 2.0f}, Dragon);
    game.Tame(0, pet);
    game.StepSeconds(1.2);
    const engine::Vec2 owner = game.Record(0).GetObject().Position().XY();
    game.Record(1).GetObject().SetPosition({owner.x + 3.0f, owner.y + 0.5f, 0.0f});
    game.StepSeconds(0.5);
    pet.BreatheFire(*game.Record(0).GetObject().Get<net::NetworkIdentity>());
    LookAt(owner + engine::Vec2{1.5f, 0.8f});
    game.Step(7);
    int fireSparks = 0;
    for (const game::CombatFX::Particle& spark : game::CombatFX::Get(Client())->Particles()) {
        // Only sparks still alive and of a fiery colour count: full red, less green and little
        // blue. Other particles of the effects, and those past their life, are left out.
        if (spark.age < spark.life && spark.color.r > 0.99f && spark.color.g < 0.9f && spark.color.b < 0.45f) ++fireSparks;
    }
    // Seven steps were taken, so asking for 5 leaves room for the breath to reach the client.
    EXPECT_GE(fireSparks, 5) << "one spark a frame along the way";
    Save("pets_fire_trail.png");
}

}  // namespace
