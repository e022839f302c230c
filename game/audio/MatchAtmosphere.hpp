#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The client's match mood: the ending played when a match is over for the local player, and the
/// victory celebration at a winner.
class MatchAtmosphere final : public engine::Component {
public:
    enum class Ending { None, Victory, Defeat };

    void Awake() override;

    [[nodiscard]] static MatchAtmosphere* Instance(const engine::World& world);
    /// Starts the victory or defeat ending; nothing without the atmosphere.
    static void PlayEnding(engine::World& world, bool victory);
    /// Starts the celebration at the winner; nothing without the atmosphere.
    static void Celebrate(engine::World& world, engine::Object& winner);

    [[nodiscard]] Ending Playing() const { return ending; }
    [[nodiscard]] engine::Object* Celebrated() const { return celebrated.Get(); }

private:
    Ending ending = Ending::None;
    engine::Handle<engine::Object> celebrated;
};

}  // namespace game
