/*
 * Builds the arenas into a World and compares the result with the catalogue, which each fixture
 * loads separately as the expected data. One fixture builds them headless and checks objects,
 * colliders, chests, zones and network ids; the other opens an offscreen renderer and checks
 * sprites and pixels. The picture tests go through Shoot, which places the camera, steps the
 * world, draws, saves the file and reads it back. Pixel positions then follow from the camera's
 * place and size, so a change to either moves the points being tested.
 */
#include "engine/assets/Assets.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SortingLayer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/drop_loot/LootKitSprites.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/match/ArenaTrees.hpp"
#include "game/match/ArenaZoneMap.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/match/ZoneRingVisual.hpp"
#include "game/scenes/ArenaCatalogue.hpp"
#include "game/scenes/ArenaSceneBuilder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

using game::ArenaSceneBuilder;

// Pictures go under the build directory when the environment names one, otherwise under the
// system's temporary folder.
std::string OutputPath(const std::string& file, const char* folderName = "test-output") {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path folder =
        (buildDir ? std::filesystem::path(buildDir) : std::filesystem::temp_directory_path()) / folderName;
    // Creates missing parents too and accepts a folder that already exists, so each picture can
    // ask for its path anew.
    std::filesystem::create_directories(folder);
    return (folder / file).string();
}

// A function that returns a value cannot use ASSERT, so a failed load is recorded with EXPECT and
// an empty catalogue handed back.
game::ArenaCatalogue LoadCatalogue() {
    engine::Assets assets(engine::Assets::DefaultRoot());
    auto loaded = game::ArenaCatalogue::Load(assets);
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error());
    return loaded ? std::move(*loaded) : game::ArenaCatalogue{};
}

// The arenas as a headless server builds them.
class ArenaScene : public ::testing::Test {
protected:
    void SetUp() override {
        // Both flags are set before Build, so the arenas are made without their pictures; the
        // tests rely on there being no Ground.
        world.app.isBatchMode = true;
        world.app.isNoGraphics = true;
        catalogue = LoadCatalogue();
        ArenaSceneBuilder::Build(world);
    }

    engine::World world;
    game::ArenaCatalogue catalogue;
};

TEST_F(ArenaScene, EveryArenaHasItsMapCollidersAndZoneAtItsCentre) {
    const auto& arenas = catalogue.Arenas();
    // Stops here on an empty catalogue, over which the loop below would pass without checking
    // anything.
    ASSERT_EQ(arenas.size(), 8u);
    const engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);
    const int worldLayer = physics.LayerIndex("World");
    for (const game::ArenaCatalogue::Arena& arena : arenas) {
        SCOPED_TRACE(arena.matchId);
        engine::Object* root = world.FindRoot("Arena " + std::to_string(arena.matchId));
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->IsActiveInHierarchy());
        // Exact equality is meant: the root takes the catalogue's centre unchanged.
        EXPECT_EQ(root->Position().x, arena.center.x);
        EXPECT_EQ(root->Position().y, arena.center.y);

        const engine::Object* map = root->FindChild("MAP");
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Position().x, arena.center.x);
        auto* zoneMap = map->Get<game::ArenaZoneMap>();
        ASSERT_NE(zoneMap, nullptr);
        EXPECT_TRUE(zoneMap->HasData());
        EXPECT_EQ(zoneMap->Zones(), arena.layout->zones);
        const engine::Object* colliders = map->FindChild("Colliders");
        ASSERT_NE(colliders, nullptr);
        // One child per collider record; each must be on the layer that the movement masks below
        // look for.
        ASSERT_EQ(colliders->Children().size(), arena.layout->colliders.size());
        for (const engine::Object* box : colliders->Children()) {
            EXPECT_EQ(box->Layer(), worldLayer);
            EXPECT_NE(box->Get<engine::BoxCollider>(), nullptr);
        }
        EXPECT_EQ(map->FindChild("Ground"), nullptr) << "the server draws nothing";

        // Passing true brings in inactive chests as well, without which the count would fall short
        // by the switched-off ones.
        const std::vector<game::NetworkChest*> chests = map->GetAllInChildren<game::NetworkChest>(true);
        ASSERT_EQ(chests.size(), arena.layout->chests.size());
        std::set<std::size_t> seen;
        for (const game::NetworkChest* placed : chests) {
            // The scene id names the chest's record.
            const std::size_t k = placed->GetObject().Get<net::NetworkIdentity>()->SceneId() -
                                  ArenaSceneBuilder::ArenaSceneId(arena.matchId) - 1;
            // A chest's id is its arena's id plus 1 plus the index of its record, so arena id + 3
            // means record 2. An id that is too small wraps round to a huge index and fails here
            // too.
            ASSERT_LT(k, arena.layout->chests.size());
            // No record may be claimed twice; as the counts are equal, every record then has its
            // chest.
            EXPECT_TRUE(seen.insert(k).second);
            const game::ArenaChest& record = arena.layout->chests[k];
            const engine::Object& chest = placed->GetObject();
            EXPECT_EQ(chest.Position().x, arena.center.x + record.x);
            EXPECT_EQ(chest.Position().y, arena.center.y + record.y);
            EXPECT_EQ(placed->IsGiant(), record.IsGreat());
            EXPECT_EQ(chest.IsActiveInHierarchy(), record.active);
            // A switched-off chest hangs under a separate parent within the map, while an active
            // one is a direct child of the map.
            EXPECT_EQ(chest.Parent()->Name(), record.active ? "MAP" : ArenaSceneBuilder::SwitchedOffChests);
            EXPECT_EQ(placed->openRange, record.openRange);
            EXPECT_EQ(placed->maxDrops, record.maxDrops);
            // The equal size is asserted first, so that back() below has a row to read whenever
            // the record has one.
            ASSERT_EQ(placed->lootTable.size(), record.loot.size());
            EXPECT_EQ(placed->lootTable.back().itemID, record.loot.back().itemID);
            EXPECT_EQ(placed->lootTable.back().dropChance, record.loot.back().dropChance);
        }

        const engine::Object* zone = root->FindChild("Zone");
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->Position().x, arena.center.x);
        EXPECT_EQ(zone->Position().y, arena.center.y);
        auto* border = zone->Get<game::WorldBorder>();
        ASSERT_NE(border, nullptr);
        // No match has been given to the border yet, which -1 stands for.
        EXPECT_EQ(border->MatchId(), -1);
        // The circle's own radius is 0.5, so the scale is the zone's diameter: a scale of 50 makes
        // a radius of 25 units.
        EXPECT_FLOAT_EQ(zone->LossyScale().x, 2.0f * game::WorldBorder::startRadius);
        auto* trigger = zone->Get<engine::CircleCollider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->IsTrigger());
        EXPECT_FLOAT_EQ(trigger->Radius(), 0.5f);
        // The edge itself counts as inside: 25 units out is still within, 25.01 is not.
        EXPECT_FALSE(border->IsOutside({arena.center.x + 25.0f, arena.center.y}));
        EXPECT_TRUE(border->IsOutside({arena.center.x + 25.01f, arena.center.y}));
    }
}

TEST_F(ArenaScene, ZoneTriggerLiesOnALayerNoGameMaskHolds) {
    engine::Object* zone = world.FindRoot("Arena 0")->FindChild("Zone");
    ASSERT_NE(zone, nullptr);
    const engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);
    EXPECT_EQ(zone->Layer(), physics.LayerIndex(ArenaSceneBuilder::ZoneLayer));
    // The loop covers the zone's own layer too, so zones do not collide with each other either.
    for (int other = 0; other < physics.Layers().Count(); ++other) {
        EXPECT_FALSE(physics.Layers().DoLayersCollide(zone->Layer(), other)) << physics.Layers().NameOf(other);
    }
    const engine::LayerMask gameMask = physics.MaskOf({"Default", "World", "Chests", "Hittable", "Player"});
    const engine::Vec3 centre = zone->Position();
    // A circle of 30 encloses the whole zone of 25, so the zone's trigger would be found if any
    // layer of the mask held it.
    for (const engine::Collider* hit :
         engine::PhysicsWorld::Of(world).OverlapCircle({centre.x, centre.y}, 30.0f, gameMask)) {
        EXPECT_NE(&hit->GetObject(), zone);
    }
}

TEST_F(ArenaScene, MatchServerObjectsAreNetworkedWithStableDistinctSceneIds) {
    auto* manager = game::GameManager::Instance(world);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->ArenaCount(), 8);
    for (int id = 0; id < manager->ArenaCount(); ++id) {
        // The manager's list is indexed by match id, so entry 3 must be the root named "Arena 3".
        const engine::Object* arena = manager->matchAreas[static_cast<std::size_t>(id)].Get();
        ASSERT_NE(arena, nullptr);
        EXPECT_EQ(arena, world.FindRoot("Arena " + std::to_string(id)));
        EXPECT_EQ(arena->Position().x, catalogue.Arenas()[static_cast<std::size_t>(id)].center.x);
        EXPECT_EQ(arena->Position().y, catalogue.Arenas()[static_cast<std::size_t>(id)].center.y);
    }
    EXPECT_EQ(manager->GetObject().Get<net::NetworkIdentity>()->SceneId(), ArenaSceneBuilder::GameManagerSceneId);
    auto* matchManager = game::MatchManager::Instance(world);
    ASSERT_NE(matchManager, nullptr);
    EXPECT_EQ(matchManager->GetObject().Get<net::NetworkIdentity>()->SceneId(), ArenaSceneBuilder::MatchManagerSceneId);

    std::set<std::uint64_t> ids;
    std::size_t count = 0;
    // Inactive objects are included, since switched-off chests carry ids as well.
    for (const net::NetworkIdentity* identity : world.FindAll<net::NetworkIdentity>(true)) {
        EXPECT_NE(identity->SceneId(), 0u) << identity->GetObject().Name();
        ids.insert(identity->SceneId());
        ++count;
    }
    // The set drops repeats while the counter does not, so 10 identities with one id shared would
    // give 9 against 10.
    EXPECT_EQ(ids.size(), count) << "scene ids repeat";
    EXPECT_TRUE(ids.contains(ArenaSceneBuilder::ArenaSceneId(7)));

    // A second build (a client's) hands out the very same ids.
    engine::World client;
    // This world is not marked headless, so the loot sprites are set up before the build, in the
    // same order as in the render fixture.
    game::LootKitSprites::Boot(client);
    ArenaSceneBuilder::Build(client);
    std::set<std::uint64_t> clientIds;
    for (const net::NetworkIdentity* identity : client.FindAll<net::NetworkIdentity>(true))
        clientIds.insert(identity->SceneId());
    // The two worlds are built apart, one with graphics off and one without that flag. Equal sets
    // show that drawing objects do not shift the numbering.
    EXPECT_EQ(clientIds, ids);
}

TEST_F(ArenaScene, PhysicsKeepsThePlazaFreeAndWallsAndWaterSolid) {
    const engine::PhysicsWorld& probe = engine::PhysicsWorld::Of(world);
    // Chests block movement as walls do, so both layers count when looking for a free plaza.
    const engine::LayerMask blocking = probe.MaskOf({"World", "Chests"});
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);
    for (const game::ArenaCatalogue::Arena& arena : catalogue.Arenas()) {
        SCOPED_TRACE(arena.matchId);
        EXPECT_TRUE(physics.OverlapCircle(arena.center, 5.0f, blocking).empty());
        // Walking out in any of eight directions from the centre ends at a collider inside the grid.
        for (int step = 0; step < 8; ++step) {
            // An eighth of a turn in radians, so step 3 points 135 degrees round, up and to the
            // left.
            const float angle = static_cast<float>(step) * 0.785398f;
            const engine::Vec2 direction{std::cos(angle), std::sin(angle)};
            // A corner of the grid is about 45.3 units from the centre, so a cast of 60 goes past
            // the wall in every direction, and a miss means a gap.
            const auto hits = physics.BoxCast(arena.center, {0.6f, 0.6f}, 0.0f, direction, 60.0f, blocking);
            ASSERT_FALSE(hits.empty()) << "direction " << step;
            // The box touches a collider before its middle gets there, so the bound is a little
            // under the 5 free units.
            EXPECT_GT(hits.front().distance, 4.5f);
            const engine::Vec2 stop{arena.center.x + direction.x * hits.front().distance,
                                    arena.center.y + direction.y * hits.front().distance};
            // The grid reaches 32 units each way, so the box's middle has to stop within that on
            // both axes.
            EXPECT_LE(std::abs(stop.x - arena.center.x), 32.0f);
            EXPECT_LE(std::abs(stop.y - arena.center.y), 32.0f);
        }
    }
    // Every water cell of the first arena is under a "World" collider.
    const auto& first = catalogue.Arenas().front();
    const auto* zoneMap = world.FindRoot("Arena 0")->FindChild("MAP")->Get<game::ArenaZoneMap>();
    int water = 0;
    // Starts on the first cell's centre and advances a cell at a time, giving 128 samples per axis
    // from -31.75 to 31.75. These values are exact in binary, so the steps do not drift.
    for (float y = -31.75f; y < 32.0f; y += 0.5f) {
        for (float x = -31.75f; x < 32.0f; x += 0.5f) {
            const engine::Vec2 point{first.center.x + x, first.center.y + y};
            if (zoneMap->At(point) != game::Zone::Water) continue;
            ++water;
            // Only the World layer is asked for, so a chest standing there could not pass for the
            // water's collider.
            EXPECT_FALSE(physics.OverlapCircle(point, 0.05f, probe.MaskOf({"World"})).empty()) << x << ", " << y;
        }
    }
    // Without any water cell the loop would have proved nothing.
    EXPECT_GT(water, 0);
}

// A client with its renderer: the arenas' pictures, and offscreen shots of both layouts, whole and
// at play zoom.
class ArenaRender : public ::testing::Test {
protected:
    // The pixel arithmetic below rests on this size: 16 pixels a unit in a 64-unit view, 64 pixels
    // a unit in a 16-unit one.
    static constexpr int Side = 1024;

    void SetUp() override {
        // The picture is square, so one scale serves both axes.
        renderer = engine::Renderer::Open(world, {.width = Side, .height = Side, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        catalogue = LoadCatalogue();
        game::LootKitSprites::Boot(world);
        ArenaSceneBuilder::Build(world);
        camera = &world
                      .Build("Main Camera",
                             [](engine::Object& object) {
                                 object.SetTag("MainCamera");
                                 // Black is what the corner picture expects to find beyond the
                                 // wall.
                                 object.Add<engine::Camera>().backgroundColor = engine::Color::Black;
                             })
                      .Get<engine::Camera>()
                      ->GetObject();
    }

    /// `folderName`: "screens" for the pictures a player would look at.
    const engine::Texture& Shoot(engine::Vec2 at, float orthographicSize, const std::string& file,
                                 const char* folderName = "test-output") {
        camera->SetPosition({at.x, at.y, -10.0f});
        // The orthographic size is half the view's height: 32 shows 64 units, 8 shows 16.
        camera->Get<engine::Camera>()->orthographicSize = orthographicSize;
        // The step comes after the camera is placed and before drawing, so components run once
        // with the new view. It also means that anything a test sets up by hand must survive one
        // update.
        world.Step(0.02);
        renderer->RenderFrame();
        const std::string path = OutputPath(file, folderName);
        EXPECT_TRUE(renderer->SaveScreenshot(path));
        // The checks read the saved file, so they also cover the writing of it.
        auto saved = engine::Texture::FromFile(path);
        EXPECT_TRUE(saved.has_value());
        // After a failed read a 1 by 1 picture takes its place, because a reference has to be
        // returned; the expectation above has already failed the test.
        shots.push_back(saved ? *saved : engine::Texture::Filled(1, 1, {}));
        return *shots.back();
    }

    // The pixel that shows the point of the arena, for a camera on the centre of a 64-unit view.
    static engine::Color32 PixelAt(const engine::Texture& image, engine::Vec2 offset) {
        // Holds only for pictures taken with an orthographic size of 32; the closer shots work out
        // their pixels themselves.
        const float perUnit = static_cast<float>(Side) / 64.0f;
        // Image rows run downwards, so y is subtracted: the offset (10, 20) lands on pixel (672,
        // 192).
        return image.Pixel(static_cast<int>(Side / 2 + offset.x * perUnit),
                           static_cast<int>(Side / 2 - offset.y * perUnit));
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    engine::Object* camera = nullptr;
    game::ArenaCatalogue catalogue;
    // Owns every picture of the test. A growing vector moves the pointers, not the textures, so
    // references from earlier shots stay valid and can be compared with later ones.
    std::vector<std::shared_ptr<engine::Texture>> shots;
};

// Blue must lead red by a clear margin but green only slightly, so a greenish blue such as (40,
// 100, 160) passes.
bool IsBlue(engine::Color32 c) { return c.b > c.r + 40 && c.b > c.g; }
// Green must lead both others by more than 20, so (90, 140, 70) passes and a grey does not.
bool IsGreen(engine::Color32 c) { return c.g > c.r + 20 && c.g > c.b + 20; }
// Blue may stray further from green than red may, which lets bluish stone such as (120, 130, 150)
// pass. The floor on red keeps the black background from counting as grey.
bool IsGrey(engine::Color32 c) { return std::abs(c.r - c.g) < 16 && std::abs(c.g - c.b) < 24 && c.r > 50; }

TEST_F(ArenaRender, GroundLiesBelowEverythingAndWallsAndDecorAreDrawn) {
    for (const game::ArenaCatalogue::Arena& arena : catalogue.Arenas()) {
        SCOPED_TRACE(arena.matchId);
        const engine::Object* map = world.FindRoot("Arena " + std::to_string(arena.matchId))->FindChild("MAP");
        ASSERT_NE(map, nullptr);
        const engine::Object* ground = map->FindChild("Ground");
        ASSERT_NE(ground, nullptr);
        // Sixteen chunks of 16 by 16 units add up to the area of the 64-unit grid.
        ASSERT_EQ(ground->Children().size(), 16u);
        for (const engine::Object* chunk : ground->Children()) {
            const auto* renderer = chunk->Get<engine::SpriteRenderer>();
            ASSERT_NE(renderer, nullptr);
            ASSERT_NE(renderer->sprite, nullptr);
            EXPECT_EQ(renderer->sortingLayer, engine::SortingLayer::Default);
            EXPECT_LT(renderer->sortingOrder, -32001);
            EXPECT_FLOAT_EQ(renderer->sprite->WorldSize().x, 16.0f);
        }
        const engine::Object* walls = map->FindChild("Walls");
        ASSERT_NE(walls, nullptr);
        ASSERT_EQ(walls->Children().size(), 4u);
        for (const engine::Object* wall : walls->Children()) {
            const auto* renderer = wall->Get<engine::SpriteRenderer>();
            ASSERT_NE(renderer, nullptr);
            EXPECT_EQ(renderer->sortingLayer, engine::SortingLayer::World);
        }
        const engine::Object* decor = map->FindChild("Decor");
        ASSERT_NE(decor, nullptr);
        // One child per decor record, so a piece that could not be built shows up as a wrong
        // count.
        ASSERT_EQ(decor->Children().size(), arena.layout->decor.size());
        for (const engine::Object* piece : decor->Children()) {
            const auto* renderer = piece->Get<engine::SpriteRenderer>();
            ASSERT_NE(renderer, nullptr);
            EXPECT_NE(renderer->sprite, nullptr);
        }
    }
}

TEST_F(ArenaRender, WholeArenasShowPlazaWaterGrassAndWall) {
    for (std::size_t index : {0u, 1u}) {
        const auto& arena = catalogue.Arenas()[index];
        SCOPED_TRACE(arena.layout->name);
        // A size of 32 fits the whole grid exactly, which PixelAt takes for granted.
        const engine::Texture& image = Shoot(arena.center, 32.0f, "arena_" + arena.layout->name + ".png");
        EXPECT_TRUE(IsGrey(PixelAt(image, {0.6f, 0.6f}))) << "plaza";
        // The wall is the outermost unit, from 31 to 32, so 31.6 lies within it.
        EXPECT_TRUE(IsGrey(PixelAt(image, {0.0f, 31.6f}))) << "wall";
        EXPECT_TRUE(IsGrey(PixelAt(image, {-31.6f, 0.0f}))) << "wall";
        EXPECT_TRUE(IsGreen(PixelAt(image, {10.2f, -8.1f})) || IsGreen(PixelAt(image, {10.3f, -8.2f}))) << "grass";
        const auto* zoneMap =
            world.FindRoot("Arena " + std::to_string(index))->FindChild("MAP")->Get<game::ArenaZoneMap>();
        int waterSeen = 0;
        int waterTried = 0;
        for (float y = -30.0f; y < 30.0f; y += 1.0f) {
            for (float x = -30.0f; x < 30.0f; x += 1.0f) {
                // Only cells well inside a pond: the shore line is drawn light.
                bool isInside = true;
                for (const engine::Vec2 near :
                     {engine::Vec2{x, y}, {x - 0.5f, y}, {x + 0.5f, y}, {x, y - 0.5f}, {x, y + 0.5f}}) {
                    // The point and its neighbours one cell away on four sides must all be water,
                    // which leaves out the shore.
                    isInside = isInside &&
                               zoneMap->At({arena.center.x + near.x, arena.center.y + near.y}) == game::Zone::Water;
                }
                if (!isInside) continue;
                ++waterTried;
                // Whole coordinates fall on the border between cells; the added 0.1 moves the
                // sample into one.
                if (IsBlue(PixelAt(image, {x + 0.1f, y + 0.1f}))) ++waterSeen;
            }
        }
        EXPECT_GT(waterTried, 10);
        // One sample in ten may be another colour. The division is on integers, so 25 samples need
        // 22 blue ones.
        EXPECT_GE(waterSeen, waterTried * 9 / 10);
    }
}

TEST_F(ArenaRender, PlayZoomShowsTheWallCornerOverTheForest) {
    const auto& arena = catalogue.Arenas()[0];
    // The view's centre is 2 units in from the top-left corner; the wall is the outer unit.
    const engine::Texture& image =
        Shoot({arena.center.x - 30.0f, arena.center.y + 30.0f}, 8.0f, "arena_meadow_corner.png");
    // At 64 pixels a unit, these points lie 1.5 units left of, above, and diagonally from the
    // camera, thus 31.5 units out from the arena's centre, in the middle of the wall.
    for (const engine::Vec2 wall : {engine::Vec2{-1.5f, 0.0f}, engine::Vec2{0.0f, 1.5f}, engine::Vec2{-1.5f, 1.5f}}) {
        EXPECT_TRUE(
            IsGrey(image.Pixel(Side / 2 + static_cast<int>(wall.x * 64), Side / 2 - static_cast<int>(wall.y * 64))))
            << wall.x << ", " << wall.y;
    }
    // One unit right and down from the camera, 29 units out on both axes, which is inside the
    // wall.
    const engine::Color32 forest = image.Pixel(Side / 2 + 64, Side / 2 + 64);
    EXPECT_GT(forest.g, forest.r);
    // Three units left of the camera is 33 units from the arena's centre, one unit past the grid,
    // where only the camera's background shows.
    EXPECT_EQ(image.Pixel(Side / 2 - 3 * 64, Side / 2), (engine::Color32{0, 0, 0, 255})) << "nothing beyond the wall";
}

TEST_F(ArenaRender, PlayZoomShowsAPillarAndTheGreatChestBesideThePlaza) {
    const auto& arena = catalogue.Arenas()[0];
    const engine::Texture& image =
        Shoot({arena.center.x + 4.0f, arena.center.y + 4.0f}, 8.0f, "arena_meadow_close.png");
    // At 64 pixels a unit, the pillar at (7, 7) stands 3 units right and up of the camera.
    const engine::Color32 pillar = image.Pixel(Side / 2 + 3 * 64, Side / 2 - 3 * 64);
    EXPECT_TRUE(IsGrey(pillar) && pillar.r > 140) << int(pillar.r) << " " << int(pillar.g) << " " << int(pillar.b);
    // The great chest at (10, 4), three times the size of a chest, 6 units right of the camera.
    for (const int dx : {-80, 0, 80}) {
        // The samples lie a quarter of a unit below the chest's middle and 1.25 units to either
        // side, so they span 2.5 units of its width.
        const engine::Color32 wood = image.Pixel(Side / 2 + 6 * 64 + dx, Side / 2 + 16);
        // Wood is told by red well above blue, which neither grey stone nor a neutral shadow
        // gives.
        EXPECT_GT(wood.r, wood.b + 40) << dx;
    }
}

// The zone ring over the first arena at radius 20, at the lowest and highest pulse levels: a red
// line with dark outlines, the glow just outside and the tint over all beyond. The component is
// stopped after each build, as no local player of a match exists here to show it.
TEST_F(ArenaRender, ZoneRingDrawsItsLineGlowAndTintOverAnArena) {
    engine::Object* ringObject = world.FindRoot(std::string(ArenaSceneBuilder::ZoneRingName));
    ASSERT_NE(ringObject, nullptr);
    auto* ring = ringObject->Get<game::ZoneRingVisual>();
    auto* mesh = ringObject->Get<engine::MeshRenderer>();
    ASSERT_TRUE(ring && mesh);
    // The ring must run once by itself, so that it hides its mesh before the picture without a
    // ring is taken.
    world.Step(0.02);
    EXPECT_FALSE(mesh->IsEnabled()) << "no local player in a match";

    const game::ArenaCatalogue::Arena& arena = catalogue.Arenas().front();
    const float radius = 20.0f;
    const engine::Texture& plain = Shoot(arena.center, 32.0f, "zone_ring_none.png");
    // The return type is spelled out because a lambda would otherwise return a copy of the
    // picture.
    const auto shootAt = [&](float pulse, const std::string& file) -> const engine::Texture& {
        // The component is stopped first, since the step inside Shoot would let it hide the mesh
        // again. Rebuild then fills the mesh, and the mesh is switched on by hand.
        ring->SetEnabled(false);
        ringObject->SetPosition({arena.center.x, arena.center.y, 0.0f});
        ring->Rebuild(radius, pulse);
        mesh->SetEnabled(true);
        return Shoot(arena.center, 32.0f, file, "screens");
    };
    const engine::Texture& dim = shootAt(0.0f, "zone_ring_pulse_low.png");
    EXPECT_EQ(mesh->mesh.vertices.size(), 1728u);
    // Each vertex needs a colour of its own, so the two counts go together.
    EXPECT_EQ(mesh->mesh.colors.size(), 1728u);
    EXPECT_EQ(mesh->mesh.triangles.size(), 1920u * 3u);
    const engine::Texture& bright = shootAt(1.0f, "zone_ring_pulse_high.png");
    // The second build has the same count as the first, which shows that Rebuild replaces the mesh
    // and does not add to it.
    EXPECT_EQ(mesh->mesh.vertices.size(), 1728u);

    // Converted to int so that the difference can go below zero, as it does on grass.
    const auto redness = [](engine::Color32 c) { return static_cast<int>(c.r) - static_cast<int>(c.g); };
    // Inside the ring nothing changes; on the line it is red; beyond it the tint reddens the ground.
    EXPECT_EQ(redness(PixelAt(dim, {0.0f, 10.0f})), redness(PixelAt(plain, {0.0f, 10.0f})));
    // One Pixel beyond the radius, to land on the line and not on its inner outline.
    const engine::Color32 line = PixelAt(dim, {radius + game::ZoneRingVisual::Pixel, 0.0f});
    EXPECT_GT(line.r, 200) << "the 2-pixel line";
    // The same spot is compared with and without the ring, 26 units up and still within the grid,
    // so the ground's own colour cancels out.
    EXPECT_GT(redness(PixelAt(dim, {0.0f, radius + 6.0f})), redness(PixelAt(plain, {0.0f, radius + 6.0f})) + 20);
    // The glow's alpha rises with the pulse.
    const engine::Vec2 glow{-(radius + 0.2f), 0.0f};
    // Just 0.2 units outside the radius, where the glow lies; both pictures have the tint, so the
    // difference comes from the pulse.
    EXPECT_GT(redness(PixelAt(bright, glow)), redness(PixelAt(dim, glow)));
}

// The three trees as the set-up scatters them, on grass beside the plaza: crown, trunk and shadow,
// the lower one in front.
TEST_F(ArenaRender, TreesStandOnTheirFootAndSortByHeight) {
    // The trees must be registered before Instantiate can find them by name.
    game::ArenaTrees::Register(world);
    const game::ArenaCatalogue::Arena& arena = catalogue.Arenas().front();
    const engine::Vec2 base{arena.center.x + 9.0f, arena.center.y + 6.0f};
    std::vector<engine::Object*> trees;
    for (std::size_t variant = 0; variant < game::ArenaTrees::Names.size(); ++variant) {
        const float offset = static_cast<float>(variant);
        // Each tree stands 1.4 units right of the one before and 0.5 lower, so the third is at
        // (+2.8, -1.0) and the last is the lowest.
        trees.push_back(world.Instantiate(game::ArenaTrees::Names[variant],
                                          {base.x + 1.4f * offset, base.y - 0.5f * offset, 0.0f}));
        ASSERT_NE(trees.back(), nullptr);
    }
    const engine::Texture& image = Shoot({base.x + 1.4f, base.y}, 3.0f, "arena_trees.png", "screens");
    (void)image;
    // The orders are read after Shoot, whose step has let the trees update. The sorting group sits
    // on the child that holds the look, while the collider is on the tree itself.
    const auto* front = trees.back()->FindChild(game::ArenaTrees::LookName)->Get<engine::SortingGroup>();
    const auto* back = trees.front()->FindChild(game::ArenaTrees::LookName)->Get<engine::SortingGroup>();
    ASSERT_TRUE(front && back);
    EXPECT_GT(front->sortingOrder, back->sortingOrder) << "the lower tree draws in front";
    const auto* trunk = trees.front()->Get<engine::BoxCollider>();
    ASSERT_NE(trunk, nullptr);
    // On the World layer a trunk blocks movement like a wall.
    EXPECT_EQ(trees.front()->Layer(), engine::PhysicsWorld::Of(world).LayerIndex("World"));
}

}  // namespace
