/*
 * These tests cover the ring drawn around a match's zone. The first checks the pulse, the colour
 * stops and the mesh directly, without a network. The second runs a server and one client, adds a
 * ring to the client's world, and follows it from the lobby into a match and back. The ring reacts
 * to the match id that reaches the client's player, so each change is made on the server, awaited
 * on the client, and only then checked on the mesh.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/MeshRenderer.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/match/ZoneRingVisual.hpp"
#include "game/network/CustomNetworkManager.hpp"

#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ZoneRingVisual, PulsesInNineLevelsAndKeepsItsStopsInOrder) {
    struct Case {
        double time;
        float level;
    };
    // A quarter of the pulse's period: pi / 2 divided by the speed 2.2, about 0.714 seconds. The
    // pulse behaves as a sine around 0.5, so it peaks after one quarter, is back at 0.5 after two
    // and reaches 0 after three.
    const float quarter = 3.14159265f / 2.0f / 2.2f;
    for (const Case& c : {Case{0.0, 0.5f}, Case{quarter, 1.0f}, Case{3.0 * quarter, 0.0f}, Case{2.0 * quarter, 0.5f}}) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(game::ZoneRingVisual::PulseLevel(c.time, 2.2f), c.level);
    }
    // Three seconds cover a full period of about 2.86. A level times 8 must be a whole number,
    // which allows the nine values 0/8 to 8/8; these are exact in a float, so plain equality
    // works.
    for (double t = 0.0; t < 3.0; t += 0.01) {
        const float level = game::ZoneRingVisual::PulseLevel(t, 2.2f);
        EXPECT_EQ(level * 8.0f, static_cast<float>(static_cast<int>(level * 8.0f)));
    }

    engine::World world;
    engine::Object& object = world.CreateObject("ZoneRing");
    auto& mesh = object.Add<engine::MeshRenderer>();
    auto& ring = object.Add<game::ZoneRingVisual>();
    const auto low = ring.Stops(10.0f, 0.0f);
    const auto high = ring.Stops(10.0f, 1.0f);
    // The pulse changes the opacity of this stop: the lowest level has 0.6 of the highest, 0.315
    // against 0.525.
    EXPECT_NEAR(low[6].color.a, 0.315f, 1e-5f);
    EXPECT_NEAR(high[6].color.a, 0.525f, 1e-5f);
    EXPECT_FLOAT_EQ(low[0].radius, 10.0f - game::ZoneRingVisual::Pixel);
    EXPECT_FLOAT_EQ(low[5].radius, 10.0f + 3.0f * game::ZoneRingVisual::Pixel);
    EXPECT_FLOAT_EQ(low[7].radius, 10.9f);
    EXPECT_FLOAT_EQ(low[8].radius, 70.0f);
    // Radii may repeat but must not shrink from one stop to the next, or a band of the mesh would
    // fold back over itself.
    for (std::size_t stop = 1; stop < low.size(); ++stop) EXPECT_GE(low[stop].radius, low[stop - 1].radius);

    // Below one pixel the inner circle sits on the centre instead of turning inside out.
    ring.Rebuild(0.02f, 0.5f);
    EXPECT_EQ(mesh.mesh.vertices[0].x, 0.0f);
    EXPECT_EQ(mesh.mesh.vertices[0].y, 0.0f);
    // Each circle has 192 points, so vertex 192 is the first point of the second circle, which
    // lies at the zone radius itself.
    EXPECT_FLOAT_EQ(mesh.mesh.vertices[192].x, 0.02f);
    EXPECT_EQ(ring.BuiltRadius(), 0.02f);
    EXPECT_EQ(ring.BuiltPulse(), 0.5f);
}

// A logged-in client of the game's own scene with a ring: hidden in the lobby, then following the
// zone of the arena its player's match was given, found again within half a second.
TEST(ZoneRing, FollowsTheZoneOfTheLocalPlayersMatchOnly) {
    test::BackendFixture backend;
    ASSERT_GT(backend.CreateUser("mia", "correct horse"), 0);
    const auto login = testsupport::LoginToBackend(backend.BaseUrl(), "mia", "correct horse");
    ASSERT_TRUE(login);
    testsupport::GameFixture fixture({.clientCount = 1, .backendUrl = backend.BaseUrl()});
    ASSERT_TRUE(fixture.StartServer());
    ASSERT_TRUE(fixture.StartClient(0, login->token, login->sessionId));
    ASSERT_TRUE(fixture.StepUntil([&] { return fixture.ClientManager(0).Client().LocalPlayer() != nullptr; }));
    engine::World& client = fixture.Client(0);
    engine::Object& ringObject = client.CreateObject("ZoneRing");
    auto& mesh = ringObject.Add<engine::MeshRenderer>();
    auto& ring = ringObject.Add<game::ZoneRingVisual>();
    EXPECT_EQ(mesh.sortingOrder, -50);

    // At 0.02 seconds a step this is one second, longer than the search interval, so a ring that
    // searched in the lobby would have done so by now.
    fixture.Step(50);
    EXPECT_FALSE(mesh.IsEnabled()) << "in the lobby";
    EXPECT_EQ(ring.border.Get(), nullptr) << "no search in the lobby";

    // Arena 0 is taken, so the player's match gets arena 1.
    net::NetworkIdentity* player = fixture.ServerManager().Server().Connections().front()->identity.Get();
    game::GameManager& games = *game::GameManager::Instance(fixture.Server());
    // A match without players is enough to occupy id 0.
    ASSERT_NE(games.CreateMatch({}, game::GameMode::Deathmatch), nullptr);
    game::Match* match = games.CreateMatch(
        {engine::Handle<game::LobbyPlayer>(player->GetObject().Get<game::LobbyPlayer>())}, game::GameMode::Deathmatch);
    ASSERT_EQ(match->matchId, 1);
    games.StartMatch(*match);
    const auto* own = fixture.ClientManager(0).Client().LocalPlayer()->GetObject().Get<game::LobbyPlayer>();
    // The search time is counted from the moment the client knows its match id, so the network
    // delay is not part of it.
    ASSERT_TRUE(fixture.StepUntil([&] { return own->currentMatchId.Get() == 1; }));
    int frames = 0;
    // The limit of 100 steps, or two seconds, ends the loop if the ring stays hidden, and the
    // checks below then fail.
    while (!mesh.IsEnabled() && frames < 100) {
        fixture.Step();
        ++frames;
    }
    // One extra step is allowed on top of the interval, because the search can only happen on a
    // step.
    EXPECT_LE(frames * 0.02, game::ZoneRingVisual::FindInterval + 0.02) << "found within half a second";
    ASSERT_TRUE(mesh.IsEnabled());
    const game::WorldBorder* zone = ring.border.Get();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->MatchId(), 1);
    EXPECT_EQ(zone->GetObject().Parent()->Name(), "Arena 1");
    EXPECT_EQ(ringObject.Position().x, zone->GetObject().Position().x);
    EXPECT_EQ(ringObject.Position().y, zone->GetObject().Position().y);
    EXPECT_EQ(ring.BuiltRadius(), game::WorldBorder::startRadius);
    // 1728 vertices are nine circles of 192 points. The index count is 1920 triangles of three, as
    // many as five bands of 192 quads need.
    EXPECT_EQ(mesh.mesh.vertices.size(), 1728u);
    EXPECT_EQ(mesh.mesh.triangles.size(), 1920u * 3u);

    // Back in the lobby the ring hides.
    player->GetObject().Get<game::LobbyPlayer>()->currentMatchId = -1;
    ASSERT_TRUE(fixture.StepUntil([&] { return own->currentMatchId.Get() == -1; }));
    // One more step gives the ring an update after the new id has arrived, whichever of the two
    // ran first in the last step.
    fixture.Step();
    EXPECT_FALSE(mesh.IsEnabled());
}

}  // namespace
