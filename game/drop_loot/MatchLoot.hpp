#pragma once

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The one way a server-created world item enters its match's `loot` list, so that the match's
/// reset destroys it. Items made outside a match (id below 0) or for an unknown match stay free.
class MatchLoot {
public:
    static void Track(engine::World& world, int matchId, engine::Object& item);
};

}  // namespace game
