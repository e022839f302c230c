// Loot on both sides. Client: one frame at 1280×720 in the software renderer with 200 world items
// (glows, beams, blinking) and 20 chests that burst every half second. Server: one frame with
// 8 arenas of 40 world items each under 64 players standing apart from them.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/ChestFX.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/LootGlow.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/player/PlayerTemplate.hpp"

#include "tests/support/GameFixture.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

// Builds two crowded loot scenes and times one frame of each, the first drawn by a client World
// and the second stepped by a server World. Each scene's constructor does all the setup before the
// timing loop begins, so only the frames are measured. The client loop passes a running frame
// number to the scene, which uses it to time the chest bursts, and then reads back a pixel. The
// server loop just steps its fixture, whose items and players were spawned across separate arenas.
constexpr int ClientItems = 200;
constexpr int ClientChests = 20;
constexpr int Arenas = 8;
constexpr int ItemsPerArena = 40;
constexpr int Players = 64;
constexpr std::array<int, 5> Rarities{1001, 1002, 1003, 1004, 1101};  // common to legendary

// Owns a World filled with items and chests, which Frame then advances one step at a time.
class ClientLootScene {
public:
    ClientLootScene() {
        // The result may be null. The rest of the scene is built regardless, so the caller has to
        // check renderer before the first frame.
        renderer = engine::Renderer::Open(world, {.width = 1280, .height = 720, .isOffscreen = true});
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.Add<engine::Camera>();
        // The database component must exist before Instance is called below, because the items
        // take their data from it.
        world.CreateObject("Database").Add<game::ItemDatabase>();
        game::LootKitSprites::Boot(world);
        const game::ItemDatabase& database = *game::ItemDatabase::Instance(world);
        for (int index = 0; index < ClientItems; ++index) {
            const engine::Vec3 at{world.random.Range(-9.5f, 9.5f), world.random.Range(-5.0f, 5.0f), 0.0f};
            engine::Object& object = world.Build("WorldItem", &game::LootTemplates::BuildWorldItem, at);
            auto& item = *object.Get<game::Item>();
            // The ids repeat every five items, so 200 items give 40 of each: index 0 gets 1001,
            // index 4 gets 1101 and index 5 starts again at 1001.
            item.InventoryItem = database.GetItem(Rarities[static_cast<std::size_t>(index) % Rarities.size()]);
            if (index % 4 == 0) item.despawnAt = 3.0;  // inside the blink window
            object.Add<game::LootGlow>();
        }
        for (int index = 0; index < ClientChests; ++index) {
            // Two rows of ten, with x running from -9 to 9 in steps of 2. Index 13, for example,
            // lands at (-3, -3.5).
            const engine::Vec3 at{-9.0f + static_cast<float>(index % 10) * 2.0f, index < 10 ? 3.5f : -3.5f, 0.0f};
            engine::Object& object = world.Build("Chest", &game::LootTemplates::BuildChest, at);
            // Chests 0, 5, 10 and 15 are three times the size, two in each row.
            if (index % 5 == 0) object.SetLocalScale({3.0f, 3.0f, 1.0f});
            chests.push_back(&object.Add<game::ChestFX>());
        }
    }

    void Frame(int frame) {
        // At 60 steps a second, 30 frames make half a second. Frame 0 qualifies too, so the first
        // timed frame already carries a burst, started before the step that advances it.
        if (frame % 30 == 0) {
            for (game::ChestFX* chest : chests) chest->PlayOpenBurst();
        }
        world.Step(1.0 / 60.0);
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    // Non-owning pointers to components of objects in world, valid only while those chests exist.
    std::vector<game::ChestFX*> chests;
};

void BM_ClientFrame200ItemsAnd20BurstingChests(benchmark::State& state) {
    ClientLootScene scene;
    if (!scene.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        scene.Frame(frame++);
        // Reads the centre of the 1280 by 720 image. The read is inside the loop, so its cost
        // counts towards the frame time.
        benchmark::DoNotOptimize(scene.renderer->ReadPixel(640, 360));
    }
    state.counters["items"] = ClientItems;
    state.counters["chests"] = ClientChests;
}
BENCHMARK(BM_ClientFrame200ItemsAnd20BurstingChests)->Unit(benchmark::kMillisecond);

testsupport::GameFixtureDef Definition() {
    testsupport::GameFixtureDef def;
    def.clientCount = 0;
    def.isServerBatchMode = true;
    return def;
}

/// The game's server World with players and world items spawned by hand, no clients.
class ServerLootScene {
public:
    ServerLootScene() : fixture(Definition()) {
        fixture.StartServer();
        engine::World& server = fixture.Server();
        net::NetworkServer& network = net::NetworkContext::Of(server).Server();
        for (int arena = 0; arena < Arenas; ++arena) {
            // Centres lie 60 units apart along x, from 0 to 420.
            const engine::Vec2 centre{static_cast<float>(arena) * 60.0f, 0.0f};
            // 64 / 8 gives eight players an arena, in a row 10 units above the centre. Items reach
            // at most 6 units up, which leaves a gap of at least 4. Keep Players a multiple of
            // Arenas, or the division drops the remainder while the counter still reports Players.
            for (int player = 0; player < Players / Arenas; ++player) {
                engine::Object* body = server.Instantiate(
                    game::PlayerTemplate::Name, {centre.x + static_cast<float>(player) * 2.0f, centre.y + 10.0f, 0.0f});
                network.Spawn(*body);
            }
            for (int index = 0; index < ItemsPerArena; ++index) {
                const engine::Vec3 at{centre.x + server.random.Range(-8.0f, 8.0f),
                                      centre.y + server.random.Range(-6.0f, 6.0f), 0.0f};
                engine::Object* object = server.Instantiate(game::LootTemplates::WorldItemName, at);
                // The item's contents are set before Spawn, so it is already complete when the
                // network takes it on.
                object->Get<game::Item>()->SetItemOnServer(Rarities[static_cast<std::size_t>(index) % Rarities.size()],
                                                           1, index);
                network.Spawn(*object);
            }
        }
    }
    testsupport::GameFixture fixture;
};

void BM_ServerFrame8x40ItemsUnder64Players(benchmark::State& state) {
    ServerLootScene scene;
    for (auto _ : state) scene.fixture.Step(1, 0.02);
    // Taken from the constants, 8 * 40 = 320, not counted in the World after the run.
    state.counters["items"] = Arenas * ItemsPerArena;
    state.counters["players"] = Players;
}
BENCHMARK(BM_ServerFrame8x40ItemsUnder64Players)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
