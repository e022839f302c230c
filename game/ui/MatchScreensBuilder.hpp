#pragma once

#include "game/ui/MatchHudBuilder.hpp"

namespace engine {
class World;
}

namespace game {

class ScreenFader;
class UIGameOver;

/// What the match screens hold.
struct MatchScreenObjects {
    ScreenFader* fader = nullptr;
    UIGameOver* gameOver = nullptr;
    MatchHudObjects hud;
};

/// Builds on a client the screens the match calls drive: the full-screen fader above every screen,
/// below the loading screen, the end screen with its lobby button, and the match atmosphere.
/// A headless World gets nothing.
class MatchScreensBuilder {
public:
    static constexpr int FaderSortingOrder = 1000;
    static constexpr int GameOverSortingOrder = 30;

    static MatchScreenObjects Build(engine::World& world);
};

}  // namespace game
