// Requests per second of the backend stand-in for the stats read and the bag save, with 1, 4 and
// 16 clients calling at once over loopback (each client one request in flight at a time).
#include "engine/json/Json.hpp"
#include "engine/web/WebClient.hpp"

#include "game/dto/LoginRequest.hpp"
#include "game/dto/SaveInventoryRequest.hpp"
#include "game/dto/TokenResponse.hpp"

#include "tests/support/BackendFixture.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Measures request throughput by keeping a fixed number of requests open and polling until a round
// of 64 has finished. The first run builds the shared Setup, which creates the users, logs each
// one in and stores their headers and a ready-made bag body. Run then gives client i the headers
// of player i, and Request assembles either the read or the save from those stored parts. Logins
// and JSON building therefore happen before the timed loop.
struct Player {
    engine::web::WebClient::Headers headers;
};

// One backend with 16 logged-in players, shared by every run of one benchmark.
class Setup {
public:
    Setup() {
        engine::web::WebClient web;
        for (int i = 0; i < 16; ++i) {
            std::string name = "bench" + std::to_string(i);
            backend.CreateUser(name, "correct horse");
            auto login = web.SendBlocking({.method = engine::web::WebMethod::PostJson,
                                           .url = backend.BaseUrl() + "/auth/login",
                                           .headers = {},
                                           .body = engine::json::ToJson(game::dto::LoginRequest{name, "correct horse"}),
                                           .timeoutSeconds = 10});
            // The token and session id differ for each player, so they are read from that player's
            // own login reply.
            auto reply = engine::json::FromJson<game::dto::TokenResponse>(login->Body()).record;
            players.push_back({{{"Authorization", "Bearer " + reply.token},
                                {"X-Session-Id", reply.sessionId},
                                {"X-Server-Key", backend.ServerKey()}}});
        }
        game::dto::SaveInventoryRequest bag;
        // Slot 0 becomes {0, 100, 1} and slot 11 becomes {11, 111, 12}.
        for (int slot = 0; slot < 12; ++slot) bag.items.push_back({slot, 100 + slot, 1 + slot});
        bagJson = engine::json::ToJson(bag);
    }

    // Declared first, so it exists before the constructor body uses it and is destroyed after the
    // other members.
    test::BackendFixture backend;
    std::vector<Player> players;
    std::string bagJson;
};

// Built on the first call and reused by later ones, so users are created once per process.
Setup& Shared() {
    static Setup setup;
    return setup;
}

engine::web::WebRequestDef Request(const Setup& setup, const Player& player, bool isSave) {
    engine::web::WebRequestDef def;
    def.method = isSave ? engine::web::WebMethod::PostJson : engine::web::WebMethod::Get;
    def.url = setup.backend.BaseUrl() + (isSave ? "/inv/save" : "/stats/me");
    def.headers = player.headers;
    if (isSave) def.body = setup.bagJson;
    return def;
}

// Keeps `clients` requests in flight: each finished one is replaced by the same client's next.
void Run(benchmark::State& state, bool isSave) {
    Setup& setup = Shared();
    // Must not exceed 16, because each client indexes its own entry in players.
    auto clients = static_cast<std::size_t>(state.range(0));
    engine::web::WebClientDef def;
    def.maxHostConnections = static_cast<int>(clients);
    engine::web::WebClient web(def);
    std::int64_t completed = 0;
    std::int64_t failed = 0;
    for (auto _ : state) {
        std::vector<engine::web::WebRequestPtr> inFlight;
        for (std::size_t i = 0; i < clients; ++i)
            inFlight.push_back(web.Start(Request(setup, setup.players[i], isSave)));
        const std::int64_t perRound = 64;
        // The initial requests count towards the round: with 16 clients, 48 more are started as
        // replacements. The client count must stay at or below 64 for the round to end with
        // nothing in flight.
        std::int64_t started = static_cast<std::int64_t>(clients);
        std::int64_t done = 0;
        while (done < perRound) {
            web.Poll();
            for (std::size_t i = 0; i < clients; ++i) {
                // A null slot is a client that found no requests left to start in this round.
                if (!inFlight[i] || !inFlight[i]->IsDone()) continue;
                // A failed request still counts as done, so failures show in their own counter and
                // do not stall the round.
                if (!inFlight[i]->IsSuccess()) ++failed;
                ++done;
                inFlight[i] = started < perRound ? web.Start(Request(setup, setup.players[i], isSave)) : nullptr;
                if (inFlight[i]) ++started;
            }
        }
        completed += done;
    }
    state.counters["requests_per_second"] =
        benchmark::Counter(static_cast<double>(completed), benchmark::Counter::kIsRate);
    state.counters["failed"] = static_cast<double>(failed);
}

void StatsMe(benchmark::State& state) { Run(state, false); }
void InventorySave(benchmark::State& state) { Run(state, true); }

// Wall time includes waiting for replies, and the rate counter divides by that same clock.
BENCHMARK(StatsMe)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(InventorySave)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
