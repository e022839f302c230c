/*
 * These tests run the game's scene on a server world and one logged-in client world, driven by a
 * test backend and stepped together. Both follow the same order: create a user, log in, start the
 * server, start the client with the login's token and session id, then step until the client has a
 * local player. After that, one test compares the networked scene objects of the two worlds and
 * changes a zone radius on the server, while the other starts a match and checks where the player
 * stands. Changes are made on the server and then awaited on the client by stepping, because they
 * do not arrive at once.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/drop_loot/NetworkChest.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaZoneMap.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/network/CustomNetworkManager.hpp"

#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Indexes a world's network identities by scene id, so objects of two worlds can be paired without
// relying on search order. The flag makes the search take in inactive objects too, which the count
// of switched-off chests depends on. Identities with scene id 0 are left out, and if two shared an
// id the later one would replace the earlier. The pointers are borrowed from the world and must
// not outlive its objects.
std::map<std::uint64_t, const net::NetworkIdentity*> SceneObjects(const engine::World& world) {
    std::map<std::uint64_t, const net::NetworkIdentity*> found;
    for (const net::NetworkIdentity* identity : world.FindAll<net::NetworkIdentity>(true)) {
        if (identity->SceneId() != 0) found[identity->SceneId()] = identity;
    }
    return found;
}

// Finds a zone by path, so match id 3 leads to the root "Arena 3" and its child "Zone". Nothing is
// checked for null on the way: the root, the child and its border component must all exist before
// this is called.
game::WorldBorder& ZoneOf(const engine::World& world, int matchId) {
    engine::Object* zone = world.FindRoot("Arena " + std::to_string(matchId))->FindChild("Zone");
    return *zone->Get<game::WorldBorder>();
}

// The game's own scene on a server and a logged-in client: the arenas' networked objects are
// the same objects on both sides, and the zone's radius reaches the client.
TEST(ArenaSync, ClientMatchesEverySceneObjectAndFollowsTheZoneRadius) {
    // Declared before the game fixture, which uses its URL, so it is also destroyed after it.
    test::BackendFixture backend;
    ASSERT_GT(backend.CreateUser("mia", "correct horse"), 0);
    const auto login = testsupport::LoginToBackend(backend.BaseUrl(), "mia", "correct horse");
    ASSERT_TRUE(login);
    testsupport::GameFixture fixture({.clientCount = 1, .backendUrl = backend.BaseUrl()});
    ASSERT_TRUE(fixture.StartServer());
    ASSERT_TRUE(fixture.StartClient(0, login->token, login->sessionId));
    ASSERT_TRUE(fixture.StepUntil([&] { return fixture.ClientManager(0).Client().LocalPlayer() != nullptr; }));

    const auto onServer = SceneObjects(fixture.Server());
    const auto onClient = SceneObjects(fixture.Client(0));
    // Two managers and eight zones make ten, so more than ten means at least one chest was found
    // as well.
    ASSERT_GT(onServer.size(), 2u + 8u) << "game manager, match manager, eight zones and the chests";
    // Equal sizes, together with the lookup of each server id below, show that both sides hold the
    // same set of ids. An id the client lacks makes at() throw and fails the test.
    ASSERT_EQ(onClient.size(), onServer.size());
    int switchedOff = 0;
    for (const auto& [sceneId, identity] : onServer) {
        SCOPED_TRACE(identity->GetObject().Name());
        const net::NetworkIdentity* mirror = onClient.at(sceneId);
        EXPECT_NE(identity->NetId(), 0u);
        EXPECT_EQ(mirror->NetId(), identity->NetId());
        EXPECT_EQ(mirror->GetObject().IsActiveInHierarchy(), identity->GetObject().IsActiveInHierarchy());
        // An object that is off in the hierarchy must sit directly under the "Switched off"
        // parent, so one disabled in some other place fails here.
        if (!identity->GetObject().IsActiveInHierarchy()) {
            ++switchedOff;
            EXPECT_EQ(identity->GetObject().Parent()->Name(), "Switched off");
        }
        const bool isShownChest =
            mirror->GetObject().Get<game::NetworkChest>() && mirror->GetObject().IsActiveInHierarchy();
        if (isShownChest) {
            const auto* look = mirror->GetObject().GetInChildren<engine::SpriteRenderer>();
            ASSERT_NE(look, nullptr);
            EXPECT_NE(look->sprite, nullptr) << "a closed chest is drawn";
        }
    }
    EXPECT_EQ(switchedOff, 16) << "two switched-off chests in each of the eight arenas";
    ASSERT_NE(game::GameManager::Instance(fixture.Client(0)), nullptr);
    EXPECT_EQ(game::GameManager::Instance(fixture.Client(0))->ArenaCount(), 8);

    // The value is set on the server's border alone. 17 is exact as a float, so the wait can
    // compare with == instead of a tolerance.
    ZoneOf(fixture.Server(), 3).currentRadius = 17.0f;
    ASSERT_TRUE(fixture.StepUntil([&] { return ZoneOf(fixture.Client(0), 3).currentRadius.Get() == 17.0f; }));
    const engine::Object& clientZone = ZoneOf(fixture.Client(0), 3).GetObject();
    // The scale is a diameter: radius 17 gives 34. A point 17.5 from the centre is then just
    // outside. Arena 2 was not touched and keeps its scale of 50, which shows that the change
    // stayed with one zone.
    EXPECT_FLOAT_EQ(clientZone.LocalScale().x, 34.0f);
    EXPECT_TRUE(ZoneOf(fixture.Client(0), 3).IsOutside({clientZone.Position().x + 17.5f, clientZone.Position().y}));
    EXPECT_FLOAT_EQ(ZoneOf(fixture.Client(0), 2).GetObject().LocalScale().x, 50.0f);
}

// A match started by the match server in the scene's first arena: the player stands on the plaza
// ring of its centre, clear of every collider, and its client sees it there.
TEST(ArenaSync, MatchStartsOnThePlazaOfTheFirstArena) {
    test::BackendFixture backend;
    ASSERT_GT(backend.CreateUser("mia", "correct horse"), 0);
    const auto login = testsupport::LoginToBackend(backend.BaseUrl(), "mia", "correct horse");
    ASSERT_TRUE(login);
    testsupport::GameFixture fixture({.clientCount = 1, .backendUrl = backend.BaseUrl()});
    ASSERT_TRUE(fixture.StartServer());
    ASSERT_TRUE(fixture.StartClient(0, login->token, login->sessionId));
    ASSERT_TRUE(fixture.StepUntil([&] { return fixture.ClientManager(0).Client().LocalPlayer() != nullptr; }));
    // With a single client, the server's front connection is taken as that client's, and its
    // identity is the server-side player.
    net::NetworkIdentity* player = fixture.ServerManager().Server().Connections().front()->identity.Get();
    ASSERT_NE(player, nullptr);

    game::GameManager& games = *game::GameManager::Instance(fixture.Server());
    game::Match* match = games.CreateMatch(
        {engine::Handle<game::LobbyPlayer>(player->GetObject().Get<game::LobbyPlayer>())}, game::GameMode::Deathmatch);
    ASSERT_NE(match, nullptr);
    // The first match created gets id 0, and this is what ties it to the front entry of the match
    // areas below.
    ASSERT_EQ(match->matchId, 0);
    games.StartMatch(*match);
    const engine::Object& arena = *games.matchAreas.front().Get();
    EXPECT_EQ(match->centerPosition.x, arena.Position().x);
    EXPECT_EQ(match->centerPosition.y, arena.Position().y);

    // A copy of the server's position, kept as the fixed target for the client check at the end.
    const engine::Vec3 standing = player->GetObject().Position();
    EXPECT_NEAR(std::hypot(standing.x - arena.Position().x, standing.y - arena.Position().y), 3.0f, 0.01f);
    const auto* zoneMap = arena.FindChild("MAP")->Get<game::ArenaZoneMap>();
    EXPECT_EQ(zoneMap->At({standing.x, standing.y}), game::Zone::Plaza);
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(fixture.Server());
    // The circle of radius 1 is tested against the World and Chests layers, so colliders on other
    // layers do not count.
    EXPECT_TRUE(physics.OverlapCircle({standing.x, standing.y}, 1.0f, physics.MaskOf({"World", "Chests"})).empty());

    ASSERT_TRUE(fixture.StepUntil([&] {
        // Looked up again on each step, with a missing player counting as not there yet. The 0.05
        // tolerance on each axis allows for a position that arrives slightly off.
        const net::NetworkIdentity* own = fixture.ClientManager(0).Client().LocalPlayer();
        if (!own) return false;
        const engine::Vec3 seen = own->GetObject().Position();
        return std::abs(seen.x - standing.x) < 0.05f && std::abs(seen.y - standing.y) < 0.05f;
    }));
}

}  // namespace
