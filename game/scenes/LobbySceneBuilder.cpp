#include "game/scenes/LobbySceneBuilder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/CameraRig.hpp"
#include "engine/render/Renderer.hpp"
#include "game/lobby/LobbyManager.hpp"
#include "game/lobby/LobbySpawn.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/network/CustomNetworkManager.hpp"
#include "game/network/JwtAuthenticator.hpp"
#include "game/network/NetworkSettings.hpp"
#include "game/network/SaveThenLogout.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/scenes/LobbyScreens.hpp"
#include "game/ui/LocalCameraBinder.hpp"
#include "net/transport/EnetTransport.hpp"

#include <array>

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

// Only a client with a renderer gets a camera; the binder points its rig at the local player.
void BuildCamera(engine::World& world) {
    if (world.app.IsHeadless() || !world.FindService<engine::Renderer>()) return;
    world.Build("Main Camera", [](engine::Object& object) {
        object.SetTag("MainCamera");
        object.Add<engine::Camera>();
        object.Add<engine::CameraRig>();
        object.Add<LocalCameraBinder>();
    }, {0.0f, 0.0f, -10.0f});
}

}  // namespace

void LobbySceneBuilder::Build(engine::World& world, const GameOptions& options) {
    world.Build("StartPosition", [](engine::Object& object) { object.Add<net::NetworkStartPosition>(); });
    world.Build("LobbySpawn", [](engine::Object& object) { object.Add<LobbySpawn>(); });
    world.Build("LobbyManager", [](engine::Object& object) { object.Add<LobbyManager>(); });
    BuildWalls(world);
    world.Build("ItemDatabase", [](engine::Object& object) { object.Add<ItemDatabase>(); });
    BuildNetworkManager(world, options);
    BuildCamera(world);
    LobbyScreens::Build(world);
}

}  // namespace game
