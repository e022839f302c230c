#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Color.hpp"

#include "game/ui/KitStyle.hpp"

#include <string>
#include <string_view>

namespace engine {
class Object;
class World;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

class LobbyPlayer;

/// The menu a lobby list row of another human player opens: block or unblock, report with a
/// reason and the player's last chat lines, close. Built on first use and kept.
class UIPlayerMenu final : public engine::Component {
public:
    static constexpr int SortingOrder = 90;
    static constexpr float BlockedRowAlpha = 0.45f;
    static constexpr int ReportTimeoutSeconds = 15;
    static constexpr double CloseAfterSuccessSeconds = 2.0;
    static constexpr std::size_t ShortBodyLimit = 80;
    static constexpr const char* FailureText = "Couldn't send the report. Please try again later.";
    static constexpr engine::Color TextColor = KitStyle::BodyText;
    static constexpr engine::Color MutedColor = KitStyle::MutedText;
    static constexpr engine::Color GoldColor = KitStyle::Gold;
    static constexpr engine::Color RedColor{1.0f, 107.0f / 255.0f, 90.0f / 255.0f, 1.0f};

    [[nodiscard]] static UIPlayerMenu* Instance(const engine::World& world);
    /// Makes a lobby list row of another human player open the menu, dimmed when blocked.
    static void AttachRow(engine::Object& row, LobbyPlayer& rowPlayer, const std::string& playerName);
    /// Builds the menu on first use and shows it for the player.
    static void Open(engine::World& world, const std::string& playerName);
    /// What the status line shows for a failed report.
    [[nodiscard]] static std::string FailureMessage(int status, std::string_view body);

    void Update() override;

    void ToggleBlock();
    void ShowReasons();
    void Report(const std::string& reason);
    void ShowMain();
    void Close();

    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] bool IsSending() const { return sending; }
    [[nodiscard]] const std::string& TargetName() const { return targetName; }
    [[nodiscard]] engine::ui::Text* Title() const { return title.Get(); }
    [[nodiscard]] engine::ui::Text* Status() const { return status.Get(); }
    [[nodiscard]] engine::ui::Text* BlockLabel() const { return blockLabel.Get(); }
    [[nodiscard]] engine::Object* MainRow() const { return mainRow.Get(); }
    [[nodiscard]] engine::Object* ReasonRow() const { return reasonRow.Get(); }
    [[nodiscard]] engine::Object* Panel() const { return panel.Get(); }

private:
    void Build();
    void Show(const std::string& playerName);
    void SetStatus(const std::string& text, engine::Color color);
    engine::Task ReportRoutine(std::string reason);

    engine::Handle<engine::Object> canvasGo;
    engine::Handle<engine::Object> panel;
    engine::Handle<engine::Object> mainRow;
    engine::Handle<engine::Object> reasonRow;
    engine::Handle<engine::ui::Text> title;
    engine::Handle<engine::ui::Text> status;
    engine::Handle<engine::ui::Text> blockLabel;
    std::string targetName;
    bool sending = false;
    double closeAt = -1.0;
};

}  // namespace game
