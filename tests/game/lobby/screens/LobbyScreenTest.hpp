#pragma once

#include "engine/core/World.hpp"
#include "engine/render/Renderer.hpp"

#include "game/dto/TokenResponse.hpp"
#include "game/player/Player.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace screentest {

/// The lobby scene on one offscreen client at 640 × 360 × 2 against a real backend and server
/// World; the server runs, the client joins when a test logs it in.
class LobbyScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
        fixture = std::make_unique<testsupport::GameFixture>(testsupport::GameFixtureDef{
            .clientCount = 1, .backendUrl = backend.BaseUrl(), .setup = [](engine::World& world, const auto&) {
                if (!world.app.IsHeadless()) {
                    ASSERT_NE(OpenScreen(world, 2), nullptr);
                }
            }});
        ASSERT_TRUE(fixture->StartServer());
    }
    void TearDown() override {
        fixture.reset();
        unsetenv("QUORVANE_SERVER_KEY");
    }

    /// A new account, logged in at the backend.
    void CreateAccount(const std::string& name, const std::string& password, game::dto::TokenResponse& login) {
        ASSERT_GT(backend.CreateUser(name, password), 0);
        const auto answer = testsupport::LoginToBackend(backend.BaseUrl(), name, password);
        ASSERT_TRUE(answer);
        login = *answer;
    }
    /// Connects the client with that login and waits for its local player.
    void Join(const game::dto::TokenResponse& login) {
        ASSERT_TRUE(fixture->StartClient(0, login.token, login.sessionId));
        ASSERT_TRUE(fixture->StepUntil([this] { return game::Player::LocalPlayer(Client()) != nullptr; }));
    }

    engine::World& Client() { return fixture->Client(0); }
    /// Saves the screen two frames on as build/screens/<name>.png; the path, or empty.
    std::string Save(const std::string& name) {
        fixture->Step(2);
        return SaveScreen(*Client().FindService<engine::Renderer>(), name);
    }

    test::BackendFixture backend;
    std::unique_ptr<testsupport::GameFixture> fixture;
};

}  // namespace screentest
