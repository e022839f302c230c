/*
 * Waits in a coroutine until the world has a UIManager, then hands it the Player and points the
 * camera binder at this object.
 */
#include "game/player/LocalPlayerInitializer.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "game/player/Player.hpp"
#include "game/ui/LocalCameraBinder.hpp"
#include "game/ui/UIManager.hpp"

namespace game {

void LocalPlayerInitializer::OnStartLocalPlayer() { StartCoroutine(BindWhenHubExists()); }

engine::Task LocalPlayerInitializer::BindWhenHubExists() {
    engine::World* world = &GetWorld();
    co_await engine::WaitUntil([world] { return UIManager::Instance(*world) != nullptr; });
    Bind();
}

void LocalPlayerInitializer::Bind() {
    // Should several waits be pending, the flag lets just the first one bind.
    if (initialized) return;
    initialized = true;
    engine::World& world = GetWorld();
    if (Player* player = GetObject().Get<Player>()) UIManager::Instance(world)->BindPlayer(*player);
    LocalCameraBinder* binder = LocalCameraBinder::Find(world);
    // A spectating camera keeps the target it has.
    if (binder && !binder->IsSpectating()) binder->SetTarget(GetObject());
}

}  // namespace game
