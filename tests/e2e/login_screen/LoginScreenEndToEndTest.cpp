/*
 * Drives the login screen inside the test process, through clicks, keys and typed text, against a
 * backend and a server started beside it. The backend, key file and server must be up before the
 * game is set up, because the address, port and key fingerprint all go into its options. After
 * that the test alternates between injecting input and running frames until the screen shows the
 * effect. The backend is judged by its log file, and a second client joins at the end to show that
 * the list follows the server.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"
#include "game/lobby/UILogin.hpp"
#include "game/scenes/Bootstrap.hpp"
#include "game/ui/UILobby.hpp"

#include "tests/e2e/LoopbackStack.hpp"
#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* Password = "e2e screen password";

/// Runs frames on the real clock until the condition holds or the time is up.
bool RunUntil(engine::World& world, const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
    auto& input = world.Service<engine::input::Input>();
    // The limit is real time on the steady clock, so a login that hangs fails the calling
    // assertion after 20 s by default instead of blocking the run.
    const auto end = Clock::now() + limit;
    auto previous = Clock::now();
    while (Clock::now() < end) {
        const auto now = Clock::now();
        const double delta = std::chrono::duration<double>(now - previous).count();
        previous = now;
        world.Step(delta);
        input.BeginFrame(static_cast<float>(delta));
        // The condition is asked only after a full frame, so one that is already true still costs
        // exactly one frame. The test passes an always-true condition for just that.
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool Lists(const game::UILobby& lobby, const std::string& name) {
    for (const game::UILobby::Row& row : lobby.Rows()) {
        if (row.name == name) return true;
    }
    return false;
}

TEST(LoginScreenEndToEnd, TypedLoginReachesTheLobbyPanelAndASecondClientAppearsInTheList) {
    e2e::LoopbackStack stack({"mia", "bob"}, Password);
    ASSERT_TRUE(stack.IsBackendUp());
    ASSERT_TRUE(stack.MakeKeyFile());
    // The port is picked before the server starts because the screen's options and bob's client
    // must be given the same number.
    const int port = e2e::FreeUdpPort();
    ASSERT_TRUE(stack.StartServer(stack.KeyFile(), port));

    engine::World world;
    ASSERT_NE(screentest::OpenScreen(world, 2), nullptr);
    game::GameOptions options;
    options.port = static_cast<std::uint16_t>(port);
    options.backendUrl = stack.BackendUrl();
    options.serverAddress = "127.0.0.1";
    options.serverKeyFingerprint = stack.Fingerprint();
    game::Bootstrap(world, options);
    world.Start("LobbyScene");
    auto* login = world.FindFirst<game::UILogin>();
    auto* lobby = world.FindFirst<game::UILobby>();
    ASSERT_NE(login, nullptr);
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(RunUntil(world, [] { return true; }));

    // Click the name field, type, Tab to the password, type, click join.
    auto& events = engine::ui::EventSystem::For(world);
    screentest::ClickAt(world, screentest::CentreOf(login->nameInput->GetObject()));
    events.SendText("mia");
    ASSERT_TRUE(RunUntil(world, [login] { return login->NameText() == "mia"; }));
    world.Service<engine::input::Input>().PressKey(engine::input::KeyCode::Tab);
    ASSERT_TRUE(RunUntil(world, [login] { return login->passwordInput->IsFocused(); }));
    // Tab stays down until the focus has moved, and is released before the password is typed so
    // that it is not still held.
    world.Service<engine::input::Input>().ReleaseKey(engine::input::KeyCode::Tab);
    events.SendText(Password);
    ASSERT_TRUE(RunUntil(world, [login] { return login->PasswordText() == Password; }));
    // A double click on join: one login.
    screentest::ClickAt(world, screentest::CentreOf(login->joinButton->GetObject()));
    // One frame between the clicks makes them two separate presses.
    ASSERT_TRUE(RunUntil(world, [] { return true; }));
    screentest::ClickAt(world, screentest::CentreOf(login->joinButton->GetObject()));

    ASSERT_TRUE(RunUntil(world, [login, lobby] { return login->lobbyPanel->IsActiveSelf() && Lists(*lobby, "mia"); }))
        << "lobby panel " << login->lobbyPanel->IsActiveSelf() << ", rows " << lobby->Rows().size()
        << (lobby->Rows().empty() ? "" : ", first " + lobby->Rows().front().name) << "\n"
        << e2e::ReadFile(stack.ServerLog());
    EXPECT_FALSE(login->loginPanel->IsActiveSelf());
    EXPECT_EQ(lobby->AccountName(), "MIA");
    const std::string backendLog = e2e::ReadFile(stack.Folder() + "/backend.log");
    EXPECT_NE(backendLog.find("POST /auth/login 200"), std::string::npos);
    EXPECT_EQ(backendLog.find("POST /auth/login 409"), std::string::npos);
    // First and last match at the same offset mean exactly one successful login; a second would
    // move the last match further down the log.
    EXPECT_EQ(backendLog.find("POST /auth/login 200"), backendLog.rfind("POST /auth/login 200"));

    auto bob = stack.StartClient("bob", port, 30.0);
    ASSERT_TRUE(RunUntil(world, [lobby] { return Lists(*lobby, "bob"); }));
    EXPECT_EQ(lobby->PlayerCountText()->text, "2");
    ASSERT_TRUE(RunUntil(world, [] { return true; }));
    EXPECT_FALSE(screentest::SaveScreen(*world.FindService<engine::Renderer>(), "e2e_lobby_two_players_x2").empty());
    world.Quit();
    bob->Terminate();
}

}  // namespace
