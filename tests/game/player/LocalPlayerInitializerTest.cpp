/*
 * Checks when a client's player object ties itself to the camera and the screens. Both tests
 * connect clients first and add the UIManager afterwards, because initialization has to wait for
 * that hub. Players are followed by network id, as each client world holds its own copy of the
 * same player.
 */
#include "game/player/LocalPlayerInitializer.hpp"

#include "engine/render/CameraRig.hpp"
#include "game/player/Player.hpp"
#include "game/ui/LocalCameraBinder.hpp"
#include "game/ui/UIManager.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "tests/support/NetworkFixture.hpp"

#include <gtest/gtest.h>

namespace {

using testsupport::NetworkFixture;

// Prepares a world for the fixture: the player template to spawn from, and a camera with the
// binder that the initializer has to find.
void RegisterPlayer(engine::World& world) {
    net::RegisterNetworkTemplate(world, NetworkFixture::PlayerTemplate, [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<game::Player>();
        object.Add<game::LocalPlayerInitializer>();
    });
    engine::Object& camera = world.CreateObject("Main Camera");
    camera.Add<engine::CameraRig>();
    camera.Add<game::LocalCameraBinder>();
    world.SetPersistent(camera);  // the fixture's scene load would remove it
}

// Returns null while this client does not know the id, so callers can tell a missing copy from an
// uninitialized one.
game::LocalPlayerInitializer* OnClient(NetworkFixture& fixture, std::size_t client, std::uint32_t netId) {
    net::NetworkIdentity* identity = net::NetworkContext::Of(fixture.Client(client)).Client().FindIdentity(netId);
    return identity ? identity->GetObject().Get<game::LocalPlayerInitializer>() : nullptr;
}

}  // namespace

TEST(LocalPlayerInitializer, BindsTheCameraToTheLocalPlayerOnceTheHubExists) {
    NetworkFixture fixture(2, RegisterPlayer);
    ASSERT_TRUE(fixture.ConnectAll());
    const std::uint32_t first = net::NetworkContext::Of(fixture.Client(0)).Client().LocalPlayer()->NetId();
    fixture.Step(5);
    EXPECT_FALSE(OnClient(fixture, 0, first)->IsInitialized()) << "no hub yet: it waits";

    // Both clients get a hub, so the second one's copy of the first player stays uninitialized
    // because it is not local there, not because a hub is absent.
    for (std::size_t client = 0; client < 2; ++client) {
        fixture.Client(client).CreateObject("UIManager").Add<game::UIManager>();
    }
    fixture.Step(3);
    game::LocalPlayerInitializer* local = OnClient(fixture, 0, first);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->IsInitialized());
    ASSERT_NE(game::LocalCameraBinder::Find(fixture.Client(0)), nullptr);
    EXPECT_EQ(game::LocalCameraBinder::Find(fixture.Client(0))->CurrentTarget(), &local->GetObject());
    EXPECT_FALSE(OnClient(fixture, 1, first)->IsInitialized()) << "another client's copy is not its local player";
    auto* otherRig = fixture.Client(1).FindFirst<engine::CameraRig>();
    // The second camera must follow that client's own target, never its copy of the first player.
    EXPECT_NE(otherRig->follow.Get(), &OnClient(fixture, 1, first)->GetObject());
    EXPECT_EQ(otherRig->follow.Get(), game::LocalCameraBinder::Find(fixture.Client(1))->CurrentTarget());
}

TEST(LocalPlayerInitializer, LeavesASpectatingCameraAloneButStillBindsTheScreens) {
    NetworkFixture fixture(1, RegisterPlayer);
    ASSERT_TRUE(fixture.ConnectAll());
    const std::uint32_t local = net::NetworkContext::Of(fixture.Client(0)).Client().LocalPlayer()->NetId();
    game::LocalCameraBinder* binder = game::LocalCameraBinder::Find(fixture.Client(0));
    ASSERT_NE(binder, nullptr);
    // Spectating starts before the hub exists, so it is already on when the initializer gets its
    // chance to bind the camera.
    binder->StartSpectating();
    fixture.Client(0).CreateObject("UIManager").Add<game::UIManager>();
    fixture.Step(3);
    EXPECT_TRUE(OnClient(fixture, 0, local)->IsInitialized());
    // Initialization has finished, yet neither the binder nor the rig was given the player as a
    // target.
    EXPECT_EQ(binder->CurrentTarget(), nullptr);
    EXPECT_EQ(fixture.Client(0).FindFirst<engine::CameraRig>()->follow.Get(), nullptr);
}
