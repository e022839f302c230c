// Cost of the dragons' fire breath on the headless server: 8 arenas, each with 4 players who all
// own a little dragon, and 24 skeletons standing far off, so every breath walks 224 hit points.
// WithTargets: the players stand in a ring of 1.5, so each breath finds one and the next comes in
// 6 s; NoTargets: they stand 10 apart, so each dragon looks again every second. Players are healed
// every second. Counters: the frame time, and the time of one breath by itself (breath_us).
// NoPets is the same scene without dragons.
#include "engine/core/World.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/player/PlayerTemplate.hpp"

#include "tests/support/GameFixture.hpp"
#include "tests/support/MatchSetup.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double FrameSeconds = 0.02;
constexpr int Matches = 8;
constexpr int PlayersPerMatch = 4;
constexpr int MonstersPerMatch = 24;
// Arenas lie side by side along x. Players stay within 10 of their centre and skeletons within 3
// of its x, so neighbouring arenas keep at least 80 units of empty ground between them.
constexpr float ArenaSpacing = 100.0f;
// Counted in frames, not seconds: 50 steps of 0.02 s make the one second, so this has to change
// together with FrameSeconds.
constexpr int RestoreEveryFrames = 50;

testsupport::GameFixtureDef MakeDef() {
    testsupport::GameFixtureDef def;
    def.clientCount = 0;
    return def;
}

// Splits a full turn into count equal parts and returns the index-th point. With count 4, index 1
// gives a quarter turn, which is centre plus (0, radius). count must not be zero.
engine::Vec3 OnRing(engine::Vec3 centre, int index, int count, float radius) {
    const float angle = static_cast<float>(index) * 2.0f * std::numbers::pi_v<float> / static_cast<float>(count);
    return centre + engine::Vec3{std::cos(angle), std::sin(angle), 0.0f} * radius;
}

// Holds the whole scene. players is filled match by match and pets in the same order, so pets[i]
// belongs to players[i], and a player's match and slot can be worked out from the index alone. The
// raw pointers are not refreshed, so these objects have to stay alive for the whole run.
class DragonLoad {
public:
    DragonLoad(float ringRadius, bool hasPets) : fixture(MakeDef()), ring(ringRadius) {
        fixture.StartServer();
        engine::World& world = fixture.Server();
        auto& server = net::NetworkContext::Of(world).Server();
        for (int match = 0; match < Matches; ++match) {
            const engine::Vec3 centre{1000.0f + static_cast<float>(match) * ArenaSpacing, 1000.0f, 0.0f};
            centres.push_back(centre);
            std::vector<engine::Object*> seated;
            for (int slot = 0; slot < PlayersPerMatch; ++slot) {
                // All four start on the centre; the Regroup at the end of the constructor moves
                // them out to the ring.
                engine::Object* player = world.Instantiate(game::PlayerTemplate::Name, centre);
                server.Spawn(*player);
                seated.push_back(player);
                players.push_back(player);
            }
            testsupport::SeatInMatch(world, match, seated, game::GameMode::Deathmatch, centre);
            for (int i = 0; i < MonstersPerMatch; ++i) {
                // This ring of 3 lies 40 up the y axis, so even its nearest skeleton is 37 from
                // the arena centre.
                engine::Object* monster = world.Instantiate(game::MonsterTemplates::Skeleton, OnRing(centre + engine::Vec3{0.0f, 40.0f, 0.0f}, i, MonstersPerMatch, 3.0f));
                monster->Get<game::Monster>()->matchId = match;
                server.Spawn(*monster);
            }
            for (engine::Object* player : seated) {
                // Without dragons, pets stays empty, which BreathSeconds checks for.
                if (!hasPets) break;
                engine::Object* object = game::PetCompanion::SpawnWild(world, match, centre, 0);
                auto* pet = object->Get<game::PetCompanion>();
                // Ownership is a net id rather than a pointer; it is read here after the player
                // went through Spawn above.
                pet->ownerNetId = player->Get<net::NetworkIdentity>()->NetId();
                pets.push_back(pet);
            }
        }
        Regroup();
    }

    // The counter goes up before the test, so the first regroup follows frame 50. It is part of
    // the frame, so one timed frame in 50 also carries its cost.
    void Frame() {
        fixture.Server().Step(FrameSeconds);
        if (++frames % RestoreEveryFrames == 0) Regroup();
    }

    /// Seconds one breath of every dragon takes, on average.
    double BreathSeconds() {
        // Avoids dividing by zero dragons; NoPets therefore reports a breath_us of 0.
        if (pets.empty()) return 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < pets.size(); ++i) {
            // Calls the breath directly instead of waiting for a dragon's own timing, so one pass
            // covers all 32 dragons.
            pets[i]->BreatheFire(*players[i]->Get<net::NetworkIdentity>());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Heals the damage just done, after the clock has been read so that the healing is not
        // timed.
        Regroup();
        return seconds / static_cast<double>(pets.size());
    }

private:
    // Undoes both drift and damage. Player 13, for example, is 13 / 4 = match 3 and 13 % 4 = slot
    // 1, which holds because the constructor adds exactly PlayersPerMatch players per match.
    void Regroup() {
        for (std::size_t i = 0; i < players.size(); ++i) {
            const int match = static_cast<int>(i) / PlayersPerMatch;
            const int slot = static_cast<int>(i) % PlayersPerMatch;
            players[i]->SetPosition(OnRing(centres[static_cast<std::size_t>(match)], slot, PlayersPerMatch, ring));
            players[i]->Get<game::Health>()->RestoreFullHealth();
        }
    }

    testsupport::GameFixture fixture;
    float ring;
    std::vector<engine::Vec3> centres;
    std::vector<engine::Object*> players;
    std::vector<game::PetCompanion*> pets;
    long frames = 0;
};

void Measure(benchmark::State& state, float ringRadius, bool hasPets) {
    DragonLoad load(ringRadius, hasPets);
    // The 50th of these frames triggers a regroup, so timing begins with everyone in place and at
    // full health.
    for (int i = 0; i < 50; ++i) load.Frame();  // settle start-up work
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        load.Frame();
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += frame;
        state.SetIterationTime(frame);
    }
    state.counters["frame_us"] = seconds * 1e6 / static_cast<double>(state.iterations());
    // Runs after the loop, so these extra breaths do not enter frame_us.
    state.counters["breath_us"] = load.BreathSeconds() * 1e6;
}

void WithTargets(benchmark::State& state) { Measure(state, 1.5f, true); }
// A fixed 1500 frames is 30 s of game time, long enough for several 6 s breath periods, and the
// same span for all three benchmarks.
BENCHMARK(WithTargets)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1500);

void NoTargets(benchmark::State& state) { Measure(state, 10.0f, true); }
BENCHMARK(NoTargets)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1500);

// Uses the same ring of 10 as NoTargets, so the two differ in the dragons alone.
void NoPets(benchmark::State& state) { Measure(state, 10.0f, false); }
BENCHMARK(NoPets)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1500);

}  // namespace

BENCHMARK_MAIN();
