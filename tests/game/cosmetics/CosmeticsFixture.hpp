#pragma once

#include "tests/game/player/FaultProxy.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace game {
class LobbyPlayer;
class PlayerInventory;
class UIMessage;
}  // namespace game

namespace testsupport {

/// A server World and one client World over the memory transport, talking to the real backend
/// (selling the catalogue's cosmetics at their prices) through a proxy that can break single
/// endpoints. The client's preferences live in a temporary folder.
class CosmeticsFixture {
public:
    CosmeticsFixture();
    ~CosmeticsFixture();

    /// Creates and logs in the account, stores the bag and gives it the gold.
    bool CreateAccount(const std::string& name, const std::string& bagJson, int gold);
    /// Writes the stored bag straight into the backend.
    bool StoreBag(const std::string& bagJson);
    /// Connects the client and waits until the server has loaded its bag.
    bool ConnectAndLoad();

    [[nodiscard]] game::LobbyPlayer* ServerRecord();
    [[nodiscard]] game::LobbyPlayer* ClientRecord();
    [[nodiscard]] game::PlayerInventory* ServerBag();
    [[nodiscard]] int BackendGold();
    game::UIMessage& AddToastLine();

    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 1500) {
        return game->StepUntil(condition, maxFrames);
    }
    void Step(int frames = 1) { game->Step(frames); }
    [[nodiscard]] engine::World& Client() { return game->Client(0); }
    [[nodiscard]] engine::World& Server() { return game->Server(); }

    bool PostWithServerKey(const std::string& path, const std::string& json);

    std::filesystem::path dataFolder;
    test::BackendFixture backend;
    FaultProxy proxy;
    std::unique_ptr<GameFixture> game;
    std::int32_t userId = 0;
    std::string token;
    std::string sessionId;
};

}  // namespace testsupport
