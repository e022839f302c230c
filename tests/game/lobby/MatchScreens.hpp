/*
 * Builds the screens a test asks for into a client World and returns plain pointers to them. A
 * MatchScreensDef switches parts off, and whatever is left out stays null in the result, so a test
 * that varies the flags has to check a pointer before using it. The World owns the objects; the
 * pointers are good only while it keeps them.
 */
#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include "game/audio/MatchAtmosphere.hpp"
#include "game/ui/LoadingScreen.hpp"
#include "game/ui/LocalCameraBinder.hpp"
#include "game/ui/ScreenFader.hpp"
#include "game/ui/UIGameOver.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"

namespace lobbytest {

/// Which of the client screens that a match drives a test World gets.
struct MatchScreensDef {
    bool fader = true;
    // Matters only while fader is on. Switched off alone, it gives a fader that exists but has
    // nothing to draw its fade with.
    bool faderImage = true;
    bool camera = true;
    bool hud = true;
    bool gameOver = true;
    bool loading = true;
    bool atmosphere = true;
};

/// The screens a match drives, built into a client World next to the lobby screen.
struct MatchScreens {
    game::ScreenFader* fader = nullptr;
    game::LocalCameraBinder* camera = nullptr;
    game::UIManager* hud = nullptr;
    // This menu, the logout button, the alive text and the lobby menu all depend on the hud flag
    // and are null together without it.
    engine::Object* matchMenu = nullptr;
    engine::Object* logoutButton = nullptr;
    engine::ui::Text* aliveText = nullptr;
    engine::Object* lobbyMenu = nullptr;
    game::UIGameOver* gameOver = nullptr;
    game::LoadingScreen* loading = nullptr;
    game::MatchAtmosphere* atmosphere = nullptr;

    static MatchScreens Build(engine::World& world, const MatchScreensDef& def = {}) {
        MatchScreens screens;
        if (def.fader) {
            world.Build("Fader", [&](engine::Object& object) {
                auto& fader = object.Add<game::ScreenFader>();
                if (def.faderImage) fader.fadeImage = object.Add<engine::ui::Image>();
                screens.fader = &fader;
            });
        }
        if (def.camera) {
            world.Build("Camera", [&](engine::Object& object) { screens.camera = &object.Add<game::LocalCameraBinder>(); });
        }
        if (def.hud) {
            world.Build("Hud", [&](engine::Object& object) {
                screens.matchMenu = &world.CreateObject("MatchMenu", &object);
                // Starts hidden so that a test can see the transition into a match switch it on.
                // The lobby menu below is not switched off, so its hiding can be seen too.
                screens.matchMenu->SetActive(false);
                screens.logoutButton = &world.CreateObject("Logout", &object);
                screens.aliveText = &world.CreateObject("Alive", &object).Add<engine::ui::Text>();
                auto& hud = object.Add<game::UIManager>();
                hud.matchMenu = *screens.matchMenu;
                hud.logoutButton = *screens.logoutButton;
                hud.matchAlivePlayersText = *screens.aliveText;
                screens.hud = &hud;
            });
            // The lobby screen must be in the World before Build runs. If there is none, lobbyMenu
            // stays null even with the HUD on.
            if (game::UILobby* lobby = game::UILobby::Instance(world)) {
                screens.lobbyMenu = &world.CreateObject("LobbyMenu");
                lobby->lobbyMenu = *screens.lobbyMenu;
            }
        }
        if (def.gameOver) {
            world.Build("GameOver", [&](engine::Object& object) {
                auto& gameOver = object.Add<game::UIGameOver>();
                gameOver.panel = world.CreateObject("Panel", &object);
                gameOver.panel->SetActive(false);
                screens.gameOver = &gameOver;
            });
        }
        if (def.loading) {
            world.Build("Loading", [&](engine::Object& object) { screens.loading = &object.Add<game::LoadingScreen>(); });
        }
        if (def.atmosphere) {
            // The atmosphere comes from its own Boot and not from a builder function here, so its
            // pointer is looked up afterwards.
            game::MatchAtmosphere::Boot(world);
            screens.atmosphere = game::MatchAtmosphere::Instance(world);
        }
        return screens;
    }
};

}  // namespace lobbytest
