/*
 * While the server is active, Update counts frame time and calls SpawnCloud once per interval.
 * SpawnCloud draws from a random source kept per World, so several managers in one World share a
 * single sequence.
 */
#include "game/visuals/WeatherManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

namespace game {
namespace {

struct WeatherRandom {
    engine::Random random{0x57ea7e4};
};

}  // namespace

engine::Random& WeatherManager::Random(engine::World& world) { return world.Service<WeatherRandom>().random; }

void WeatherManager::SpawnCloud() {
    if (!ServerGuard("WeatherManager.SpawnCloud")) return;
    engine::World& world = GetWorld();
    if (cloudPrefabs.empty()) {
        if (!hasReportedNoTemplates) engine::log::Warn("Weather", "[Weather] No cloud templates: no clouds.");
        hasReportedNoTemplates = true;
        return;
    }
    engine::Random& random = Random(world);
    const std::string& name = cloudPrefabs[static_cast<std::size_t>(random.RangeExclusive(0, static_cast<int>(cloudPrefabs.size())))];
    if (!world.HasTemplate(name)) return;
    // Braces fix the order of evaluation, so x is always drawn before y; a constructor call in
    // parentheses would not promise that.
    const engine::Vec3 at{random.Range(spawnAreaMin.x, spawnAreaMax.x), random.Range(spawnAreaMin.y, spawnAreaMax.y),
                          0.0f};
    engine::Object* cloud = world.Instantiate(name, at);
    if (cloud && cloud->Get<net::NetworkIdentity>()) Network().Server().Spawn(*cloud);
}

void WeatherManager::Update() {
    if (!IsServerActive()) return;
    timer += GetWorld().GetTime().deltaTime;
    if (timer < spawnInterval) return;
    SpawnCloud();
    // Time beyond the interval is dropped: with an interval of 3, a timer of 7 still gives one
    // cloud. An attempt that spawns nothing also waits a full interval.
    timer = 0.0f;
}

}  // namespace game
