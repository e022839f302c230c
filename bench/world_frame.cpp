// Cost of one World frame (one 0.02 s fixed step): an empty World against a loaded one with 2,000
// objects running a per-frame component and 500 moving dynamic bodies (a fifth of them triggers,
// plus static trigger zones, so overlap sets churn every step). The counter loaded_over_empty is
// the ratio of the two frame times, measured side by side.
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr double FrameSeconds = 0.02;
constexpr int PerFrameObjects = 2000;
constexpr int Bodies = 500;
constexpr int TriggerZones = 40;
constexpr float ArenaHalf = 30.0f;
// One empty frame is very short next to the cost of reading the clock, so 200 are timed together
// and averaged.
constexpr int EmptyFramesPerSample = 200;

/// A typical per-frame behaviour: reads the clock and nudges its transform.
class Bobber : public engine::Component {
public:
    // Each prop gets its own start phase, so they do not all bob in step.
    explicit Bobber(float startPhase) : phase(startPhase) {}
    void Update() override {
        phase += GetWorld().GetTime().deltaTime;
        engine::Object& object = GetObject();
        const engine::Vec3 position = object.LocalPosition();
        // y is replaced, not added to, so after the first update a prop stays within 0.1 of local
        // height 0 whatever height it was created at. x and z are kept.
        object.SetLocalPosition({position.x, std::sin(phase) * 0.1f, position.z});
    }

private:
    float phase;
};

/// Keeps a body inside the arena by turning it round at the edges.
class Bouncer : public engine::Component {
public:
    // Needs a RigidBody on the same object, since the pointer is used without a test.
    void FixedUpdate() override {
        auto* body = GetObject().Get<engine::RigidBody>();
        const engine::Vec3 position = GetObject().Position();
        engine::Vec2 velocity = body->Velocity();
        // The product is positive only while the body is moving outwards. At x = 30.05 with speed
        // 4 it turns to -4; if it is still outside on the next step, the product is negative and
        // it keeps heading in. Without this test it would flip on each step and stick at the edge.
        if (std::abs(position.x) > ArenaHalf && position.x * velocity.x > 0.0f) velocity.x = -velocity.x;
        if (std::abs(position.y) > ArenaHalf && position.y * velocity.y > 0.0f) velocity.y = -velocity.y;
        body->SetVelocity(velocity);
    }
};

// A small random generator with a fixed seed, so each run builds the same scene and timings can be
// compared.
class Lcg {
public:
    float Next(float low, float high) {
        // Unsigned overflow wraps modulo 2^64, which the generator relies on.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the top 24 bits, which a float holds exactly, so unit runs from 0 up to
        // just below 1.
        const float unit = static_cast<float>(state >> 40) / static_cast<float>(1ull << 24);
        return low + (high - low) * unit;
    }

private:
    std::uint64_t state = 42;
};

// All positions, phases and speeds come from one generator, so adding or moving a draw changes
// everything drawn after it. The braces fix the order of the draws as x, then y.
std::unique_ptr<engine::World> LoadedWorld() {
    auto world = std::make_unique<engine::World>();
    Lcg random;
    for (int i = 0; i < PerFrameObjects; ++i) {
        engine::Object& object = world->CreateObject("Prop");
        object.SetPosition({random.Next(-ArenaHalf, ArenaHalf), random.Next(-ArenaHalf, ArenaHalf)});
        object.Add<Bobber>(random.Next(0.0f, 6.28f));
    }
    for (int i = 0; i < TriggerZones; ++i) {
        engine::Object& zone = world->CreateObject("Zone");
        zone.SetPosition({random.Next(-ArenaHalf, ArenaHalf), random.Next(-ArenaHalf, ArenaHalf)});
        // Zones get no RigidBody, so bodies move through them while they stay put.
        zone.Add<engine::BoxCollider>(engine::Vec2{3.0f, 3.0f}).SetTrigger(true);
    }
    for (int i = 0; i < Bodies; ++i) {
        engine::Object& object = world->CreateObject("Body");
        object.SetPosition({random.Next(-ArenaHalf, ArenaHalf), random.Next(-ArenaHalf, ArenaHalf)});
        auto& body = object.Add<engine::RigidBody>();
        body.SetVelocity({random.Next(-4.0f, 4.0f), random.Next(-4.0f, 4.0f)});
        // Indices 0, 5, 10 and so on become triggers, 100 of the 500; the other 400 are solid.
        object.Add<engine::CircleCollider>(0.4f).SetTrigger(i % 5 == 0);
        object.Add<Bouncer>();
    }
    for (int i = 0; i < 50; ++i) world->Step(FrameSeconds);  // settle start-up work
    return world;
}

void EmptyWorldFrame(benchmark::State& state) {
    engine::World world;
    for (auto _ : state) world.Step(FrameSeconds);
}
BENCHMARK(EmptyWorldFrame)->Unit(benchmark::kMicrosecond);

// Steps both worlds in every iteration, so a change in machine speed during the run affects both
// sums alike.
void LoadedWorldFrame(benchmark::State& state) {
    const std::unique_ptr<engine::World> world = LoadedWorld();
    engine::World empty;
    double loadedSeconds = 0.0;
    double emptySeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world->Step(FrameSeconds);
        const auto loaded = std::chrono::steady_clock::now();
        for (int i = 0; i < EmptyFramesPerSample; ++i) empty.Step(FrameSeconds);
        const auto emptied = std::chrono::steady_clock::now();
        const double frame = std::chrono::duration<double>(loaded - start).count();
        loadedSeconds += frame;
        emptySeconds += std::chrono::duration<double>(emptied - loaded).count() / EmptyFramesPerSample;
        // Reports the loaded step alone; the 200 empty steps of the same iteration stay out of the
        // benchmark's time.
        state.SetIterationTime(frame);
    }
    // Both sums cover the same number of iterations, so their ratio equals the ratio of the
    // averages. The test avoids a division by zero.
    state.counters["loaded_over_empty"] = emptySeconds > 0.0 ? loadedSeconds / emptySeconds : 0.0;
    state.counters["empty_frame_us"] = emptySeconds * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(LoadedWorldFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
