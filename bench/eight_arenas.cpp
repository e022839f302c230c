// Eight full arenas on one server, as the game runs them: the game's own server World with eight
// arenas, eight clients logged in at the real backend (loopback, temporary database) over the
// encrypted memory network, each seated with three bots in a Deathmatch of its own, so every arena
// holds four fighters, its monsters, chests, trees, camps, zone and events. The fighters cannot die,
// so the bots' fights, the monsters and the events go on for the whole run.
//
// Timed: the server World's own frame of 0.02 s, for 60 s of game time after the countdown and a
// 5 s warm-up. While timed, the clients' packets are taken off the wire and counted instead of
// being played, as they would be on other machines: eight client Worlds stepped between server
// frames would leave the server a cold cache and double its frame. Counters: frame mean (the
// benchmark's time), p99_ms and max_ms; down_kb_s, the sealed bytes a client receives per second
// (mean over the eight, transport headers not counted); monsters alive and fighters still in
// their match at the end.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"

#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int Arenas = 8;
constexpr int BotsPerArena = 3;
constexpr double FrameSeconds = 0.02;
constexpr int FramesPerSecond = 50;
constexpr int WarmUpFrames = 5 * FramesPerSecond;
constexpr int MeasuredFrames = 60 * FramesPerSecond;
constexpr float ArenaSpacing = 200.0f;
constexpr const char* Password = "correct horse battery";
// Endpoints are numbered from 1 as transports open; the server's and eight clients' are well below this.
constexpr unsigned HighestEndpoint = 64;

void AddArenas(engine::World& world, const game::GameOptions&) {
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, [](engine::World& target) {
        if (!target.app.IsHeadless()) return;
        std::vector<engine::Handle<engine::Object>> arenas;
        for (int i = 0; i < Arenas; ++i) {
            engine::Object& arena = target.CreateObject("Arena" + std::to_string(i));
            arena.SetPosition({ArenaSpacing * static_cast<float>(i + 1), 0.0f, 0.0f});
            arena.SetActive(false);
            arenas.emplace_back(&arena);
        }
        game::GameManager::Instance(target)->matchAreas = arenas;
    });
}

engine::Object* ServerPlayerOf(engine::World& server, std::int32_t userId) {
    for (auto* account : server.FindAll<game::PlayerAccount>()) {
        if (account->userId.Get() == userId && !account->GetObject().IsDestroyed()) return &account->GetObject();
    }
    return nullptr;
}

bool HasLocalPlayer(engine::World& client) {
    net::NetworkContext& network = net::NetworkContext::Of(client);
    return network.IsClientActive() && network.Client().LocalPlayer() != nullptr;
}

/// Logs the eight players in and connects their clients; their user ids, empty on failure.
std::vector<std::int32_t> ConnectPlayers(test::BackendFixture& backend, testsupport::GameFixture& fixture) {
    std::vector<std::int32_t> userIds;
    for (int i = 0; i < Arenas; ++i) {
        const std::string name = "fighter" + std::to_string(i);
        backend.CreateUser(name, Password);
        const auto login = testsupport::LoginToBackend(backend.BaseUrl(), name, Password);
        if (!login || !fixture.StartClient(static_cast<std::size_t>(i), login->token, login->sessionId)) return {};
        userIds.push_back(login->userId);
    }
    const bool joined = fixture.StepUntil([&] {
        for (int i = 0; i < Arenas; ++i) {
            if (!HasLocalPlayer(fixture.Client(static_cast<std::size_t>(i)))) return false;
            if (!ServerPlayerOf(fixture.Server(), userIds[static_cast<std::size_t>(i)])) return false;
        }
        return true;
    });
    return joined ? userIds : std::vector<std::int32_t>{};
}

/// One Deathmatch an arena, each of one connected player and three bots; false when one did not start.
bool StartMatches(testsupport::GameFixture& fixture, const std::vector<std::int32_t>& userIds) {
    game::GameManager& games = *game::GameManager::Instance(fixture.Server());
    for (const std::int32_t userId : userIds) {
        game::LobbyPlayer* player = ServerPlayerOf(fixture.Server(), userId)->Get<game::LobbyPlayer>();
        game::Match* match = games.CreateMatch({engine::Handle<game::LobbyPlayer>(player)}, game::GameMode::Deathmatch);
        if (!match) return false;
        match->botsToAdd = BotsPerArena;
        games.StartMatch(*match);
    }
    return true;
}

void MakeFightersUnkillable(engine::World& server) {
    for (game::Player* player : game::Player::ActivePlayers(server)) {
        game::Health* health = player->GetObject().Get<game::Health>();
        if (!health) continue;
        health->maxHealth = 1.0e9f;
        health->currentHealth = 1.0e9f;
    }
}

/// Takes every packet on its way to a client off the wire; the data bytes they carried.
std::size_t TakeDownstream(net::MemoryNetwork& network, net::MemoryNetwork::EndpointId server) {
    std::size_t bytes = 0;
    for (net::MemoryNetwork::EndpointId endpoint = 1; endpoint <= HighestEndpoint; ++endpoint) {
        if (endpoint == server || network.QueuedBytes(endpoint) == 0) continue;
        for (const net::MemoryNetwork::Packet& packet : network.Receive(endpoint)) bytes += packet.data.size();
    }
    return bytes;
}

/// The server's endpoint: the one the clients' packets are queued for once they have stepped.
net::MemoryNetwork::EndpointId ServerEndpoint(testsupport::GameFixture& fixture) {
    fixture.Server().Step(FrameSeconds);
    for (int i = 0; i < Arenas; ++i) fixture.Client(static_cast<std::size_t>(i)).Step(FrameSeconds);
    net::MemoryNetwork::EndpointId busiest = 0;
    std::size_t most = 0;
    for (net::MemoryNetwork::EndpointId endpoint = 1; endpoint <= HighestEndpoint; ++endpoint) {
        if (fixture.Network().QueuedBytes(endpoint) > most) {
            most = fixture.Network().QueuedBytes(endpoint);
            busiest = endpoint;
        }
    }
    return busiest;
}

struct Figures {
    std::vector<double> frameSeconds;
    std::size_t bytesDown = 0;
    std::size_t monsters = 0;
    std::size_t fightersInMatch = 0;
};

void StepMeasured(testsupport::GameFixture& fixture, net::MemoryNetwork::EndpointId server, Figures& figures) {
    fixture.SettleWeb();
    const auto start = std::chrono::steady_clock::now();
    fixture.Server().Step(FrameSeconds);
    const auto end = std::chrono::steady_clock::now();
    figures.frameSeconds.push_back(std::chrono::duration<double>(end - start).count());
    figures.bytesDown += TakeDownstream(fixture.Network(), server);
}

void CountPopulation(engine::World& server, Figures& figures) {
    for (game::Match* match : game::GameManager::Instance(server)->AllMatches()) {
        figures.monsters += match->monsters.size();
        for (const auto& entry : match->players) {
            if (entry.Get() && entry->currentMatchId.Get() == match->matchId) ++figures.fightersInMatch;
        }
    }
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[index];
}

void BM_EightFullArenas(benchmark::State& state) {
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    test::BackendFixture backend;
    ::setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
    testsupport::GameFixture fixture({.clientCount = Arenas, .backendUrl = backend.BaseUrl(), .setup = AddArenas});
    const std::vector<std::int32_t> userIds = fixture.StartServer() ? ConnectPlayers(backend, fixture) : std::vector<std::int32_t>{};
    if (userIds.empty() || !StartMatches(fixture, userIds)) {
        state.SkipWithError("the players could not be seated");
        return;
    }
    fixture.Step(static_cast<int>(game::MatchManager::StartCountdownSeconds) * FramesPerSecond);
    MakeFightersUnkillable(fixture.Server());
    fixture.Step(WarmUpFrames);
    const net::MemoryNetwork::EndpointId server = ServerEndpoint(fixture);

    Figures figures;
    for (auto _ : state) {
        StepMeasured(fixture, server, figures);
        state.SetIterationTime(figures.frameSeconds.back());
    }
    CountPopulation(fixture.Server(), figures);
    const double seconds = static_cast<double>(figures.frameSeconds.size()) * FrameSeconds;
    state.counters["p99_ms"] = Percentile(figures.frameSeconds, 0.99) * 1000.0;
    state.counters["max_ms"] = *std::max_element(figures.frameSeconds.begin(), figures.frameSeconds.end()) * 1000.0;
    state.counters["down_kb_s"] = static_cast<double>(figures.bytesDown) / Arenas / seconds / 1024.0;
    state.counters["monsters"] = static_cast<double>(figures.monsters);
    state.counters["fighters_in_match"] = static_cast<double>(figures.fightersInMatch);
    ::unsetenv("QUORVANE_SERVER_KEY");
}
BENCHMARK(BM_EightFullArenas)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(MeasuredFrames);

}  // namespace

BENCHMARK_MAIN();
