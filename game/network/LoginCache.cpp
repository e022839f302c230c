#include "game/network/LoginCache.hpp"

#include "engine/core/World.hpp"

namespace game {

LoginCache& LoginCache::Of(engine::World& world) { return world.Service<LoginCache>(); }

void LoginCache::WipePassword() {
    // Volatile writes so the overwrite of a buffer about to be released is not optimised away.
    volatile char* bytes = sessionPass.data();
    for (std::size_t i = 0; i < sessionPass.size(); ++i) bytes[i] = '\0';
    sessionPass.clear();
    sessionPass.shrink_to_fit();
}

}  // namespace game
