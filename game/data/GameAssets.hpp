#pragma once

namespace engine {
class Assets;
class World;
}  // namespace engine

namespace game {

/// The files the game reads: the world's asset store, which a test or the app may set as a
/// service; without one, a store over the default root is set on first use.
class GameAssets {
public:
    [[nodiscard]] static engine::Assets& Of(engine::World& world);
};

}  // namespace game
