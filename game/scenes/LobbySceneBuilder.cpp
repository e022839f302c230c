#include "game/scenes/LobbySceneBuilder.hpp"

#include "engine/console/DevConsole.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/CameraRig.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/transport/EnetTransport.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/debug/DebugConsoleManager.hpp"
#include "game/lobby/LobbyManager.hpp"
#include "game/lobby/LobbySpawn.hpp"
#include "game/lobby/NoticeBoard.hpp"
#include "game/match/MatchmakingManager.hpp"
#include "game/network/CustomNetworkManager.hpp"
#include "game/network/JwtAuthenticator.hpp"
#include "game/network/NetworkSettings.hpp"
#include "game/network/SaveThenLogout.hpp"
#include "game/npcs/TavernMerchant.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/scenes/ArenaSceneBuilder.hpp"
#include "game/scenes/LobbyScreens.hpp"
#include "game/ui/LocalCameraBinder.hpp"
#include "game/visuals/TavernProps.hpp"

#include <array>
#include <map>
#include <string_view>

namespace game {
namespace {

struct WallDef {
    const char* name;
    engine::Vec2 center;
    engine::Vec2 size;
};

// The tavern room: 16 by 9 units around the origin, with the bar counter along the back wall.
constexpr std::array<WallDef, 5> LobbyWalls{{
    {"WallTop", {0.0f, 4.75f}, {16.5f, 0.5f}},
    {"WallBottom", {0.0f, -4.75f}, {16.5f, 0.5f}},
    {"WallLeft", {-8.25f, 0.0f}, {0.5f, 9.0f}},
    {"WallRight", {8.25f, 0.0f}, {0.5f, 9.0f}},
    {"BarCounter", {0.0f, 3.5f}, {6.0f, 0.75f}},
}};

// Seen from the fireplace, the ambience's room rectangle then covers the floor between the walls.
constexpr engine::Vec2 FireplacePosition{-3.6f, 3.95f};
// On the back wall right of the hearth, clear of the merchant, and in view from the spawn between
// the player list on the left and the bag on the right.
constexpr engine::Vec2 NoticeBoardPosition{-1.5f, 3.95f};
// Wall torches: on the back wall beside the hearth and over the bar, and one on each side wall
// below the lobby's panels.
constexpr std::array<engine::Vec2, 4> TorchPositions{{{-6.0f, 3.9f}, {1.8f, 3.9f}, {-7.8f, -1.2f}, {7.8f, -1.2f}}};

void BuildNetworkManager(engine::World& world, const GameOptions& options) {
    world.Build("NetworkManager", [&world, &options](engine::Object& object) {
        object.Add<JwtAuthenticator>();
        object.Add<SaveThenLogout>();
        auto& manager = object.Add<CustomNetworkManager>();
        manager.playerTemplate = PlayerTemplate::Name;
        manager.port = options.port;
        manager.networkAddress = NetworkSettings::Of(world).serverAddress;
        manager.SetTransport(options.makeTransport ? options.makeTransport() : std::make_unique<net::EnetTransport>());
    });
}

void BuildWalls(engine::World& world) {
    engine::Object& walls = world.CreateObject("Walls");
    for (const WallDef& wall : LobbyWalls) {
        world.Build(
            wall.name, [&wall](engine::Object& object) { object.Add<engine::BoxCollider>(wall.size); },
            {wall.center.x, wall.center.y, 0.0f}, &walls);
    }
}

// clang-format off
constexpr std::array<std::string_view, 27> FireplaceRows{
    "OOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOO",
    "OMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMO",
    "OssssssssssssssssssssssssssssssO",
    "OOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOO",
    "..OSSSSsSSSSSSsSSSSSSsSSSSSSsO..",
    "..OSSSSsSSSSSSsSSSSSSsSSSSSSsO..",
    "..OssssssssssssssssssssssssssO..",
    "..OSsSSSSSSsSSSSSSsSSSSSSsSSSO..",
    "..OSsSSSSSSOKKKKKKKKOSSSSsSSSO..",
    "..OssssssOKKKKKKKKKKKKOssssssO..",
    "..OSSSSOKKKKKKKKKKKKKKKKOSSSSO..",
    "..OSSSSOKKKKKKKKKKKKKKKKOSSSSO..",
    "..OssssOKKKKKKKKKKKKKKKKOssssO..",
    "..OSSsSOKKKKKKKKKKKKKKKKOSsSSO..",
    "..OSSsSOKKKKKKRKKKKKKKKKOSsSSO..",
    "..OssssOKKKKKRFKKKRKKKKKOssssO..",
    "..OSSSSOKKKKRFFKKRFKKRKKOSSSSO..",
    "..OSSSSOKKKRFYFKRFFRKRFKOSSSSO..",
    "..OssssOKKRFYYFRFYYFRFFKOssssO..",
    "..OSSSsOKKRFYYYFFYYYFFRKOSSsSO..",
    "..OSSSsOKRFFYYYYYYYYFFRKOSSsSO..",
    "..OssssOKRFYYYYYYYYYYFRKOssssO..",
    "..OsSSSOKWwWWWWwWWWWwWWKOSSSSO..",
    "..OsSSSOKwwwwwwwwwwwwwwKOSSSSO..",
    "OOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOO",
    "OMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMO",
    "OOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOO",
};
// clang-format on

// The hearth in the back wall, left of the bar: stone, soot, logs and flames.
engine::SpritePtr FireplaceSprite() {
    const std::map<char, engine::Color32> palette{
        {'O', {30, 21, 18, 255}},   {'M', {150, 138, 124, 255}}, {'S', {112, 100, 92, 255}}, {'s', {78, 68, 62, 255}},
        {'K', {22, 14, 12, 255}},   {'W', {110, 66, 36, 255}},   {'w', {72, 42, 24, 255}},   {'R', {210, 70, 40, 255}},
        {'F', {242, 140, 50, 255}}, {'Y', {252, 214, 96, 255}},
    };
    return engine::SpriteFromRows({FireplaceRows.begin(), FireplaceRows.end()}, palette, "tavern_fireplace", 32.0f,
                                  {0.5f, 0.0f});
}

// The tavern's decorated area; the ambience finds the fireplace by these names, the notice board
// gets its component at start-up.
void BuildTavernArea(engine::World& world) {
    engine::Object& area = world.CreateObject("LOBBYarea");
    world.Build(
        "tavern_fireplace",
        [](engine::Object& object) {
            auto& renderer = object.Add<engine::SpriteRenderer>();
            renderer.sprite = FireplaceSprite();
            renderer.SetSortingLayerName("World");
        },
        {FireplacePosition.x, FireplacePosition.y, 0.0f}, &area);
    world.Build(
        NoticeBoard::ObjectName,
        [](engine::Object& object) {
            auto& renderer = object.Add<engine::SpriteRenderer>();
            renderer.sprite = NoticeBoard::Sprite();
            renderer.SetSortingLayerName("World");
        },
        {NoticeBoardPosition.x, NoticeBoardPosition.y, 0.0f}, &area);
    TavernProps::Build(area, FireplacePosition, TorchPositions);
}

// Only a client with a renderer gets a camera; the binder points its rig at the local player.
void BuildCamera(engine::World& world) {
    if (world.app.IsHeadless() || !world.FindService<engine::Renderer>()) return;
    world.Build("Main Camera",
                [](engine::Object& object) {
                    object.SetTag("MainCamera");
                    object.Add<engine::Camera>();
                    object.Add<engine::CameraRig>();
                    object.Add<LocalCameraBinder>();
                },
                {0.0f, 0.0f, -10.0f});
}

}  // namespace

void LobbySceneBuilder::Build(engine::World& world, const GameOptions& options) {
    world.Build("StartPosition", [](engine::Object& object) { object.Add<net::NetworkStartPosition>(); });
    world.Build("LobbySpawn", [](engine::Object& object) { object.Add<LobbySpawn>(); });
    world.Build("LobbyManager", [](engine::Object& object) { object.Add<LobbyManager>(); });
    world.Build("MatchmakingManager", [](engine::Object& object) { object.Add<MatchmakingManager>(); });
    BuildWalls(world);
    BuildTavernArea(world);
    ArenaSceneBuilder::Build(world);
    world.Build("ItemDatabase", [](engine::Object& object) { object.Add<ItemDatabase>(); });
    TavernMerchant::Build(world);
    BuildNetworkManager(world, options);
    BuildCamera(world);
    LobbyScreens::Build(world);
    world.Build("DebugConsole", [](engine::Object& object) {
        object.Add<engine::console::DevConsole>();
        object.Add<DebugConsoleManager>();
    });
}

}  // namespace game
