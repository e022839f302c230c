#pragma once

namespace engine {
class World;
}

namespace game {

class LoginManager;
class UILobby;
class UILogin;

/// What the lobby screens builder made, for the code and tests that drive them.
struct LobbyScreenObjects {
    UILogin* login = nullptr;
    UILobby* lobby = nullptr;
    LoginManager* loginManager = nullptr;
};

/// Builds the lobby scene's screens on a client that draws: the HUD, the login panel with its box
/// and the lobby panel with the player list, mode tabs, account line and ready button, and the
/// login session that drives them. A World without a renderer (the headless server, test and
/// scripted clients) gets nothing.
class LobbyScreens {
public:
    static constexpr int SortingOrder = 20;
    /// The template of one player list row.
    static constexpr const char* RowTemplate = "UIK_PlayerListRow";

    static LobbyScreenObjects Build(engine::World& world);
};

}  // namespace game
