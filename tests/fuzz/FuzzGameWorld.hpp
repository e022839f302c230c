#pragma once

#include "engine/core/World.hpp"

#include "net/transport/MemoryNetwork.hpp"

#include "game/network/CustomNetworkManager.hpp"

#include <cstdint>
#include <functional>

namespace fuzz {

/// The game's own World, built by its bootstrap with the lobby scene, as a headless server or as
/// a client. Its network manager talks over a plain memory transport: the fuzz targets feed the
/// messages the encryption would hand up (the crypto target covers that layer). Backend requests
/// fail at once without leaving the process, and the preferences never reach the disk.
class FuzzGameWorld {
public:
    static constexpr std::uint16_t Port = 7777;

    FuzzGameWorld(net::MemoryNetwork& network, bool isServer);

    [[nodiscard]] engine::World& World() { return world; }
    [[nodiscard]] const engine::World& World() const { return world; }
    [[nodiscard]] game::CustomNetworkManager& Manager() { return *manager; }

    /// Lets `seconds` pass in frames of up to a second with one fixed step each, calling
    /// `afterEachFrame` after every one: the deadlines a long wait reaches, at a small part of the
    /// frames (every fixed update still runs once a frame).
    void PassTime(double seconds, const std::function<void()>& afterEachFrame);

private:
    void StepLongFrame(double seconds);

    net::MemoryNetwork& network;
    engine::World world;
    game::CustomNetworkManager* manager = nullptr;
};

/// Keeps the log off the console: a fuzzer writes millions of refusals.
void SilenceLog();

}  // namespace fuzz
