#pragma once

#include "engine/core/World.hpp"

#include "tests/game/player/FaultProxy.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace game {
class NetworkEquipment;
class PlayerInventory;
class UIMessage;
}  // namespace game

namespace testsupport {

/// A backend account logged in through the real endpoint.
struct TestAccount {
    std::int32_t userId = 0;
    std::string name;
    std::string token;
    std::string sessionId;
};

/// The game's server World and client Worlds over the memory transport, talking to the real
/// backend on loopback through a proxy that can break single endpoints. The server key is set in
/// the environment for the fixture's life.
class ItemsFixture {
public:
    explicit ItemsFixture(int clientCount = 1, std::function<void(engine::World&)> setup = {},
                          test::BackendFixtureDef backendDef = {});
    ~ItemsFixture();

    TestAccount CreateAccount(const std::string& name);
    /// Logs the account in again (after a forced logout); false when the backend refuses.
    bool Relogin(TestAccount& account);
    /// Writes the stored bag or equipment straight into the backend.
    bool StoreBag(const TestAccount& account, const std::string& json);
    bool StoreEquipment(const TestAccount& account, const std::string& json);
    /// The stored bag or equipment as the backend answers it.
    std::string StoredBag(const TestAccount& account);
    std::string StoredEquipment(const TestAccount& account);

    /// Connects the client with the account; true once the server holds its filled account.
    bool Connect(std::size_t client, const TestAccount& account);
    /// Connects and waits until both loads have finished well (bag on the client, equipment set).
    bool ConnectAndLoad(std::size_t client, const TestAccount& account);

    /// Gives the client a toast line, as its HUD would.
    game::UIMessage& AddToastLine(std::size_t client);

    [[nodiscard]] engine::Object* ServerPlayer(std::int32_t userId);
    [[nodiscard]] engine::Object* ClientPlayer(std::size_t client);
    [[nodiscard]] engine::Object* ClientViewOf(std::size_t client, std::int32_t userId);
    [[nodiscard]] game::PlayerInventory* ServerBag(std::int32_t userId);
    [[nodiscard]] game::NetworkEquipment* ServerEquipment(std::int32_t userId);
    [[nodiscard]] game::PlayerInventory* ClientBag(std::size_t client);

    void Step(int frames = 1) { game->Step(frames); }
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 1500) {
        return game->StepUntil(condition, maxFrames);
    }
    [[nodiscard]] double ServerTime() { return game->Server().GetTime().time; }

    test::BackendFixture backend;
    FaultProxy proxy;
    std::unique_ptr<GameFixture> game;
};

}  // namespace testsupport
