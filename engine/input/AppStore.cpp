/*
 * Keeps one optional store-opening callback per World, held as a World service, and runs it on
 * request; an absent or failing opener gives a warning and false.
 */
#include "engine/input/AppStore.hpp"

#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include <utility>

namespace engine::input {

void AppStore::SetOpener(World& world, Opener opener) { world.Service<AppStore>().opener = std::move(opener); }

bool AppStore::Open(World& world) {
    // FindService, unlike Service, creates nothing, so asking leaves the World unchanged.
    const AppStore* store = world.FindService<AppStore>();
    if (!store || !store->opener) {
        log::Warn("input", "this platform has no app store to open");
        return false;
    }
    if (!store->opener()) {
        log::Warn("input", "the app store could not be started");
        return false;
    }
    return true;
}

}  // namespace engine::input
