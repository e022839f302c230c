/*
 * Turns a catalogue of arena layouts into scene objects and adds pictures only where a renderer
 * runs. Loading comes first; then the zone layer is registered, since its index goes into each
 * arena, and the arenas are built one after another. Under an arena's root hang the map with
 * colliders and chests, the zone and the weather; child positions are local, so the root has to be
 * placed before anything reads a world position. The finished roots go as handles to the game
 * manager, so the arenas are built before it.
 */
#include "game/scenes/ArenaSceneBuilder.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/audio/AmbienceArt.hpp"
#include "game/audio/ArenaAmbience.hpp"
#include "game/data/GameAssets.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/match/ArenaTrees.hpp"
#include "game/match/ArenaZoneMap.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/MatchTemplates.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/match/ZoneRingVisual.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/scenes/ArenaArt.hpp"
#include "game/scenes/ArenaCatalogue.hpp"
#include "game/visuals/CloudShadowLayer.hpp"
#include "game/visuals/WeatherManager.hpp"

#include <fmt/format.h>

#include <array>

namespace game {
namespace {

// Switches off the zone layer's collisions with all layers registered up to now, its own included,
// because the loop reads the count after registering. A layer registered later is not covered by
// this loop.
int RegisterZoneLayer(engine::World& world) {
    engine::PhysicsLayers& layers = engine::PhysicsWorld::Of(world).Layers();
    const int zone = layers.RegisterLayer(ArenaSceneBuilder::ZoneLayer);
    for (int other = 0; other < layers.Count(); ++other) layers.SetLayersCollide(zone, other, false);
    return zone;
}

engine::Vec3 Local(engine::Vec2 offset) { return {offset.x, offset.y, 0.0f}; }

void AddRenderer(engine::Object& object, engine::SpritePtr sprite, std::string_view sortingLayer, int order) {
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = std::move(sprite);
    renderer.SetSortingLayerName(sortingLayer);
    renderer.sortingOrder = order;
}

// Props stand still, so their y-sorted order is set once: lower objects in front.
int YSortedOrder(float worldY) { return engine::math::RoundToInt(-100.0f * worldY); }

// Each box becomes a child whose collider size comes from w and h and whose position counts from
// the arena's centre, as map and holder both sit at local zero. In an arena centred at x 100, a
// box with x 3 stands at world x 103.
void BuildColliders(engine::World& world, engine::Object& map, const ArenaLayout& layout) {
    const int worldLayer = engine::PhysicsWorld::Of(world).LayerIndex("World");
    engine::Object& colliders = world.CreateObject("Colliders", &map);
    colliders.SetLocalPosition({});
    for (const ArenaBox& box : layout.colliders) {
        engine::Object& object = world.Build(
            box.kind,
            [&box](engine::Object& built) {
                built.Add<engine::BoxCollider>(engine::Vec2{box.w, box.h});
            },
            {}, &colliders);
        object.SetLayer(worldLayer);
        object.SetLocalPosition({box.x, box.y, 0.0f});
    }
}

// Works on an object that the chest template has already built: both components are fetched and
// used without a check, so they must be there.
void ApplyChestRecord(engine::Object& object, const ArenaChest& record, std::uint64_t sceneId) {
    object.Get<net::NetworkIdentity>()->SetSceneId(sceneId);
    auto* chest = object.Get<NetworkChest>();
    chest->openRange = record.openRange;
    chest->maxDrops = record.maxDrops;
    // Rows from the template go first, so the chest holds only the rows of its record; an empty
    // record leaves it with no rows.
    chest->lootTable.clear();
    for (const ArenaLootRow& row : record.loot) {
        chest->lootTable.push_back({row.itemID, row.minQuantity, row.maxQuantity, row.dropChance});
    }
}

// The layout's own chests from the chest template, networked scene objects of the arena. The
// server's scene spawn switches every scene object on, so switched-off chests wait under a
// switched-off holder: networked and closed at each start like the others, but never shown.
void BuildChests(engine::World& world, engine::Object& map, const ArenaLayout& layout, int matchId) {
    engine::Object& switchedOff = world.CreateObject(std::string(ArenaSceneBuilder::SwitchedOffChests), &map);
    switchedOff.SetLocalPosition({});
    switchedOff.SetActive(false);
    // The count starts at the arena's own id, which the zone uses, and is raised before it is
    // taken: with match id 2 the zone has 0x41530200 and the first chest 0x41530201. The weather
    // sits at 0xFF of the same block, so 254 chests fit before an id would be used twice.
    std::uint64_t sceneId = ArenaSceneBuilder::ArenaSceneId(matchId);
    for (const ArenaChest& record : layout.chests) {
        engine::Object& holder = record.active ? map : switchedOff;
        // Switched-off chests use up an id too, so a chest's id follows from its place in the
        // layout and stays the same when an active flag changes.
        engine::Object& chest = world.Build(
            LootTemplates::ChestName,
            [&record, id = ++sceneId](engine::Object& object) {
                LootTemplates::BuildChest(object);
                ApplyChestRecord(object, record, id);
            },
            {}, &holder);
        chest.SetLocalPosition({record.x, record.y, 0.0f});
        chest.SetLocalScale({record.scale, record.scale, 1.0f});
    }
}

void BuildZone(engine::World& world, engine::Object& root, int matchId, int zoneLayer) {
    engine::Object& zone = world.Build(
        "Zone",
        [matchId, zoneLayer](engine::Object& object) {
            object.SetLayer(zoneLayer);
            object.Add<net::NetworkIdentity>().SetSceneId(ArenaSceneBuilder::ArenaSceneId(matchId));
            object.Add<engine::CircleCollider>(WorldBorder::ColliderRadius).SetTrigger(true);
            object.Add<WorldBorder>().ApplyRadius(WorldBorder::startRadius);
        },
        {}, &root);
    zone.SetLocalPosition({});
}

// Cloud shadows drift over the arena from its lower left, with the weather's wind.
void BuildWeather(engine::World& world, engine::Object& root, int matchId) {
    const engine::Vec2 centre = root.Position().XY();
    world.Build(
        "Weather",
        [matchId, centre](engine::Object& object) {
            object.Add<net::NetworkIdentity>().SetSceneId(ArenaSceneBuilder::WeatherSceneId(matchId));
            auto& weather = object.Add<WeatherManager>();
            // The corners are world positions, centre plus offset. For an arena at (100, 0) the
            // area runs from (66, -26) to (120, 22), reaching further out to the left and below
            // than to the right and above.
            weather.spawnAreaMin = centre + engine::Vec2{-34.0f, -26.0f};
            weather.spawnAreaMax = centre + engine::Vec2{20.0f, 22.0f};
            weather.cloudPrefabs.assign(CloudShadowLayer::TemplateNames.begin(), CloudShadowLayer::TemplateNames.end());
        },
        {}, &root);
}

void BuildGround(engine::World& world, engine::Object& map, ArenaArt& art, const ArenaLayout& layout) {
    engine::Object& ground = world.CreateObject("Ground", &map);
    ground.SetLocalPosition({});
    int index = 0;
    for (const ArenaArt::Piece& piece : art.Ground(layout)) {
        engine::Object& chunk = world.CreateObject(fmt::format("Ground {}", index++), &ground);
        chunk.SetLocalPosition(Local(piece.offset));
        AddRenderer(chunk, piece.sprite, "Default", ArenaSceneBuilder::GroundSortingOrder);
    }
}

void BuildWalls(engine::World& world, engine::Object& map, ArenaArt& art, const ArenaLayout& layout) {
    engine::Object& walls = world.CreateObject("Walls", &map);
    walls.SetLocalPosition({});
    // The names go to the pieces in the order in which the art returns them, so this order has to
    // match it. The remainder keeps the index in range: a fifth piece would be called WallTop
    // again.
    static constexpr std::array<std::string_view, 4> Sides{"WallTop", "WallBottom", "WallLeft", "WallRight"};
    std::size_t side = 0;
    for (const ArenaArt::Piece& piece : art.Walls(layout)) {
        engine::Object& wall = world.CreateObject(std::string(Sides[side++ % Sides.size()]), &walls);
        wall.SetLocalPosition(Local(piece.offset));
        // The order comes from the world height, so it can be taken only after the wall is placed:
        // y 4.75 gives -475 and y -4.75 gives 475, which draws the lower wall in front.
        AddRenderer(wall, piece.sprite, "World", YSortedOrder(wall.Position().y));
    }
}

void BuildDecor(engine::World& world, engine::Object& map, ArenaArt& art, const ArenaLayout& layout) {
    engine::Object& decor = world.CreateObject("Decor", &map);
    decor.SetLocalPosition({});
    for (const ArenaBox& piece : layout.decor) {
        engine::Object& object = world.CreateObject(piece.kind, &decor);
        object.SetLocalPosition({piece.x, piece.y, 0.0f});
        // For these kinds w and h are scale factors on the picture, not sizes in units: w 2
        // doubles its width. A pillar ignores them and keeps its scale.
        if (piece.kind != "pillar") object.SetLocalScale({piece.w, piece.h, 1.0f});
        AddRenderer(object, art.Decor(piece.kind), "World", YSortedOrder(object.Position().y));
    }
}

engine::Object& BuildArena(engine::World& world, const ArenaCatalogue::Arena& arena, int zoneLayer) {
    const ArenaLayout& layout = *arena.layout;
    engine::Object& root = world.CreateObject(fmt::format("Arena {}", arena.matchId));
    // This has to come first: the weather's area, the sorting orders of walls and decor, and the
    // ambience all use world positions that depend on the root.
    root.SetPosition({arena.center.x, arena.center.y, 0.0f});
    engine::Object& map = world.Build(
        "MAP",
        [&layout](engine::Object& object) {
            object.Add<ArenaZoneMap>().SetData(layout.zones, layout.size, layout.cellSize);
        },
        {}, &root);
    map.SetLocalPosition({});
    BuildColliders(world, map, layout);
    BuildChests(world, map, layout, arena.matchId);
    BuildZone(world, root, arena.matchId, zoneLayer);
    BuildWeather(world, root, arena.matchId);
    // Pictures only where something draws them: a client with its renderer open.
    if (!LootKit::Headless(world) && world.FindService<engine::Renderer>()) {
        ArenaArt& art = world.Service<ArenaArt>();
        BuildGround(world, map, art, layout);
        BuildWalls(world, map, art, layout);
        BuildDecor(world, map, art, layout);
        world.Build(
            "ArenaAmbience", [](engine::Object& object) { AmbienceArt::Dress(object.Add<ArenaAmbience>()); },
            root.Position(), &root);
    }
    return root;
}

// The handles are moved into the game manager while its object is being built, so their order
// there is the order of the catalogue.
void BuildMatchServer(engine::World& world, std::vector<engine::Handle<engine::Object>> arenas) {
    world.Build("GameManager", [&arenas](engine::Object& object) {
        object.Add<net::NetworkIdentity>().SetSceneId(ArenaSceneBuilder::GameManagerSceneId);
        auto& games = object.Add<GameManager>();
        games.matchAreas = std::move(arenas);
        games.platformPrefab = MatchTemplates::StartPlatformName;
        games.chestPrefab = LootTemplates::ChestName;
        games.treePrefabs.assign(ArenaTrees::Names.begin(), ArenaTrees::Names.end());
        games.skeletonPrefab = MonsterTemplates::Skeleton;
        games.ninjaPrefab = MonsterTemplates::Ninja;
        games.batPrefab = MonsterTemplates::Bat;
        games.cyclopsPrefab = MonsterTemplates::Cyclops;
        games.slimePrefab = MonsterTemplates::Slime;
        const engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(object.GetWorld());
        // The mask for monsters holds "Hittable" as well; chests and trees look only at the
        // "World" and chest layers and share one mask.
        games.monsterBlockMask = physics.MaskOf({"World", LootTemplates::ChestLayer, "Hittable"});
        games.chestBlockMask = physics.MaskOf({"World", LootTemplates::ChestLayer});
        games.treeBlockMask = games.chestBlockMask;
    });
    world.Build("MatchManager", [](engine::Object& object) {
        object.Add<net::NetworkIdentity>().SetSceneId(ArenaSceneBuilder::MatchManagerSceneId);
        object.Add<MatchManager>();
    });
}

}  // namespace

void ArenaSceneBuilder::Build(engine::World& world) {
    const auto catalogue = ArenaCatalogue::Load(GameAssets::Of(world));
    if (!catalogue) {
        engine::log::Error("Arena", "[Arena] No arenas: {}", catalogue.error());
        // An empty catalogue goes through the same path, so the zone layer, both managers and, on
        // a client with a renderer, the ring still exist; there is just no arena.
        Build(world, ArenaCatalogue{});
        return;
    }
    Build(world, *catalogue);
}

void ArenaSceneBuilder::Build(engine::World& world, const ArenaCatalogue& catalogue) {
    const int zoneLayer = RegisterZoneLayer(world);
    std::vector<engine::Handle<engine::Object>> arenas;
    for (const ArenaCatalogue::Arena& arena : catalogue.Arenas())
        arenas.emplace_back(&BuildArena(world, arena, zoneLayer));
    BuildMatchServer(world, std::move(arenas));
    // One ring serves all arenas, so it is built once here and hangs under no arena root.
    if (!LootKit::Headless(world) && world.FindService<engine::Renderer>()) {
        world.Build(std::string(ZoneRingName), [](engine::Object& object) {
            object.Add<engine::MeshRenderer>();
            object.Add<ZoneRingVisual>();
        });
    }
}

}  // namespace game
