#pragma once

#include "engine/core/Component.hpp"

#include <string_view>

namespace engine {
class Object;
class World;
namespace ui {
class Image;
class Toggle;
}  // namespace ui
}  // namespace engine

namespace game {

/// Corrects the lobby screen at run time on the client: a slim top bar with the mode tabs
/// shortened to "DM" and "TDM" and their tooltips, a player list that follows its rows 36 below
/// the top, the ready button at the bottom centre, translucent panels, the music button right of
/// the tabs; and it remembers whether the bag was open in the lobby and in a match, restoring it on
/// every switch.
class LobbyLayout final : public engine::Component {
public:
    static constexpr float PanelAlpha = 0.86f;
    static constexpr float TopBarHeight = 32.0f;
    static constexpr float PanelTop = 36.0f;
    static constexpr std::string_view TopBarName = "UIK_TopBar";

    /// Start-up hook: nothing on a headless process or when the component exists.
    static void Boot(engine::World& world);
    [[nodiscard]] static LobbyLayout* Instance(const engine::World& world);
    /// Shows `label` on the tab and makes it as wide as the label plus 34 (at least 48).
    static void ShortTab(engine::ui::Toggle* tab, std::string_view label);
    /// The tab width that fits a label of that preferred width.
    [[nodiscard]] static float ShortTabWidth(float labelWidth);

    void Update() override;

    [[nodiscard]] bool IsApplied() const { return applied; }
    [[nodiscard]] bool IsMusicMoved() const { return musicMoved; }
    [[nodiscard]] bool LobbyInventoryOpen() const { return lobbyInventoryOpen; }
    [[nodiscard]] bool MatchInventoryOpen() const { return matchInventoryOpen; }

private:
    void Apply(engine::Object& lobbyPanel);
    void FitTopBar(engine::Object& lobbyPanel);
    void CompactPlayerList();
    void MoveReadyButton(engine::Object& lobbyPanel);
    void Translucent();
    void UpdateInventoryState();
    [[nodiscard]] bool MoveMusicButton();

    bool applied = false;
    bool lastInLobby = false;
    bool hadLobbyState = false;
    bool lobbyInventoryOpen = true;
    bool matchInventoryOpen = true;
    bool musicMoved = false;
};

}  // namespace game
