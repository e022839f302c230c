#pragma once

#include "engine/math/Vector.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

class LobbyPlayer;
struct Match;

/// Makes the server's bots: ordinary player objects with a bot identity, owned by a bot
/// connection. One per World; connection ids go down from -1000 and never repeat.
class BotSpawner {
public:
    static constexpr int FirstConnectionId = -1000;
    static constexpr int NameDraws = 20;
    static constexpr std::array<std::string_view, 16> Names{
        "Pip",    "Grimbo", "Moss",   "Tink",     "Bramble", "Nib",     "Rusty", "Fizz",
        "Clover", "Dusk",   "Pebble", "Sprocket", "Wisp",    "Thistle", "Gus",   "Juniper"};

    [[nodiscard]] static BotSpawner& Of(engine::World& world);

    /// Server: creates, spawns and registers one bot for the match; the name taken joins
    /// `usedNames` when given. None without a player template.
    LobbyPlayer* Spawn(engine::Vec3 pos, const Match& match, std::vector<std::string>* usedNames);
    /// A table name not in `used`, drawn up to 20 times; then one with a number from 2 to 98.
    [[nodiscard]] std::string PickName(const std::vector<std::string>* used);
    /// Destroys a bot on the network and forgets its connection; anything else is ignored.
    void Despawn(LobbyPlayer* bot);

    int nextConnectionId = FirstConnectionId;
    engine::World* world = nullptr;
};

}  // namespace game
