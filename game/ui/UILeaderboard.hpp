#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Color.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include "game/dto/LeaderboardResponse.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/WindowKit.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The top ten players by wins, loaded from the backend each time the window opens, with the
/// player's own line below the list when it is not among them. Opened from the tavern's notice
/// board; built on its own canvas on first use. Client only.
class UILeaderboard final : public engine::Component {
public:
    using Entry = dto::LeaderboardEntry;
    using Response = dto::LeaderboardResponse;

    /// One line of the list: rank, name, wins and the background.
    struct Row {
        engine::Handle<engine::ui::Text> rank;
        engine::Handle<engine::ui::Text> name;
        engine::Handle<engine::ui::Text> wins;
        engine::Handle<engine::ui::Image> background;
    };

    static constexpr int Rows = 10;
    static constexpr float Width = 200.0f;
    static constexpr float Height = 205.0f;
    static constexpr float RowH = 13.0f;
    static constexpr float ListTop = 44.0f;
    static constexpr int SortingOrder = 40;
    static constexpr int RequestTimeoutSeconds = 10;
    static constexpr std::string_view UnavailableText = "Leaderboard unavailable.\nPlease try again later.";
    static constexpr std::string_view NoWinsText = "No wins yet.\nBe the first!";
    static constexpr engine::Color GoldColor = KitStyle::Gold;
    static constexpr engine::Color TextColor = KitStyle::BodyText;
    static constexpr engine::Color MutedColor = KitStyle::MutedText;
    static constexpr engine::Color OwnBackground{0.95f, 0.77f, 0.35f, 0.16f};
    static constexpr engine::Color TopBackground{1.0f, 1.0f, 1.0f, 0.05f};

    [[nodiscard]] static UILeaderboard* Instance(const engine::World& world);
    static void Open(engine::World& world);
    static void Close(engine::World& world);
    [[nodiscard]] static bool IsOpen(const engine::World& world);
    /// Shows a line in a row, or hides the row without one.
    static void SetRow(Row& row, const Entry* line);

    void Show();
    void Hide();
    void Update() override;
    void FillRows(const std::optional<std::vector<Entry>>& top, const std::optional<Entry>& me);

    [[nodiscard]] bool IsShown() const;
    [[nodiscard]] bool IsLoading() const { return !loading.IsNull(); }
    [[nodiscard]] engine::ui::Text& Status() const { return *status.Get(); }
    [[nodiscard]] Row& RowAt(int index) { return rows[static_cast<std::size_t>(index)]; }
    [[nodiscard]] Row& MeRow() { return meRow; }
    [[nodiscard]] engine::Object& MeSeparator() const { return *meSeparator.Get(); }
    [[nodiscard]] engine::Object& Window() const { return *window.Get(); }

private:
    static UILeaderboard& Create(engine::World& world);
    void Build();
    Row BuildRow(float y);
    void SetStatus(std::string_view text);
    engine::Task Load();

    engine::Handle<engine::Object> backdrop;
    engine::Handle<engine::Object> window;
    engine::Handle<engine::ui::Text> status;
    std::array<Row, Rows> rows;
    Row meRow;
    engine::Handle<engine::Object> meSeparator;
    engine::CoroutineHandle loading;
    WindowKit kit;
};

}  // namespace game
