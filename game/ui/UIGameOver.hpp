#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/render/Sprite.hpp"

#include "game/lobby/MatchResult.hpp"

#include <vector>

namespace engine {
class Object;
class World;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class LoginManager;

class Health;

/// The end screen of a match. It comes up with placeholders when the local player dies, is filled
/// by the server's result, offers to watch the rest of the match and leads back to the lobby;
/// chosen HUD objects are hidden while its panel shows. Every reference may be missing.
class UIGameOver final : public engine::Component {
public:
    static constexpr float SoundVolume = 0.7f;
    /// The longest wait for the account's numbers before the way back to the lobby goes on.
    static constexpr double StatsRefreshLimitSeconds = 10.0;

    engine::Handle<engine::Object> panel;
    engine::Handle<engine::ui::Button> lobbyButton;
    engine::Handle<engine::ui::Button> spectateButton;
    engine::Handle<engine::ui::Text> victoryText;
    engine::Handle<engine::ui::Text> rewardsText;
    engine::Handle<engine::ui::Image> titleIcon;
    engine::SpritePtr winIcon;
    engine::SpritePtr loseIcon;
    engine::Handle<engine::ui::Text> placementText;
    engine::Handle<engine::ui::Text> killedByText;
    engine::Handle<engine::ui::Text> killsValue;
    engine::Handle<engine::ui::Text> monstersValue;
    engine::Handle<engine::ui::Text> damageValue;
    engine::Handle<engine::ui::Text> timeValue;
    engine::Handle<engine::ui::Text> levelValue;
    engine::Handle<engine::ui::Text> goldValue;
    engine::Handle<engine::Object> petRow;
    engine::Handle<engine::ui::Image> petIcon;
    engine::Handle<engine::ui::Text> petText;
    std::vector<engine::Handle<engine::Object>> hideWhileVisible;

    /// The World's end screen, inactive ones included, or none.
    [[nodiscard]] static UIGameOver* Find(engine::World& world);
    /// "{0}:{1:00}" of whole minutes and seconds; "-" for none.
    [[nodiscard]] static std::string SurvivedText(std::int32_t seconds);

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void ShowEndScreen(const MatchResult& result) { ShowEndScreen(result, false); }
    void ShowEndScreen(const MatchResult& result, bool isPlaceholder);
    /// The local player died: the screen with placeholders until the result comes.
    void ShowGameOver();
    /// Hides the panel, forgets that it was shown and makes the lobby button not interactable.
    void ForceHide();
    void HidePanelForSpectating();
    void ShowPanel();
    /// Once only: stops spectating, freezes the camera, hides the panel, refreshes the account's
    /// numbers, keeps the next level-up popup back and asks to return to the lobby.
    void LeaveToLobby();

    [[nodiscard]] bool IsShowing() const { return gameOverShown && !leaving; }
    [[nodiscard]] bool PanelVisible() const;
    [[nodiscard]] bool HasDetails() const { return hasDetails; }
    /// The server's result has come since the last reset (placeholders are no result).
    [[nodiscard]] bool HasResult() const { return hasResult; }
    [[nodiscard]] const MatchResult& Result() const { return result; }

private:
    engine::Task WatchForLocalDeath();
    engine::Task ReturnToLobby();
    engine::Task RefreshStats(LoginManager* login);
    void FillDetails(const MatchResult& result, bool isPlaceholder);
    void FillSummary(const MatchResult& result, bool isPlaceholder, bool isFirstShow);
    void FillCompanion();

    engine::Handle<Health> health;
    bool gameOverShown = false;
    bool leaving = false;
    bool hasDetails = false;
    bool isStatsRefreshed = false;
    bool hiddenByUs = false;
    bool hasResult = false;
    MatchResult result;
};

}  // namespace game
