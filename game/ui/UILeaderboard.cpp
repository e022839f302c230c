/*
 * Builds the leaderboard window in code and fills it from a web request. Open creates the window
 * on the first call, then Show starts the Load coroutine, which waits for the reply and passes the
 * lines to FillRows. The row widgets are made once and reused; SetRow fills or hides them. Hiding
 * the window does not stop a running request, so Show cancels an older one before it starts the
 * next.
 */
#include "game/ui/UILeaderboard.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/web/WorldWeb.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/LoginCache.hpp"
#include "game/player/Player.hpp"
#include "game/ui/SceneInstance.hpp"

#include <fmt/format.h>

namespace game {
namespace {

using engine::text::HorizontalAlignment;

constexpr float SeparatorWidth = 188.0f;
// Ranks up to this one get a gold number and a background.
constexpr int TopRanks = 3;

}  // namespace

UILeaderboard* UILeaderboard::Instance(const engine::World& world) { return SceneInstance<UILeaderboard>::Get(world); }

void UILeaderboard::Open(engine::World& world) {
    UILeaderboard* board = Instance(world);
    (board ? *board : Create(world)).Show();
}

void UILeaderboard::Close(engine::World& world) {
    if (UILeaderboard* board = Instance(world)) board->Hide();
}

bool UILeaderboard::IsOpen(const engine::World& world) {
    const UILeaderboard* board = Instance(world);
    return board && board->IsShown();
}

// The kit is loaded before Build, which takes its fonts and panel picture from it. Both objects
// end up hidden, because Show returns early while the window is active.
UILeaderboard& UILeaderboard::Create(engine::World& world) {
    engine::Object& root = WindowKit::MakeCanvas(world, "LeaderboardCanvas", SortingOrder);
    auto& board = root.Add<UILeaderboard>();
    SceneInstance<UILeaderboard>::Set(board);
    board.kit = WindowKit::Load(world, "ui_btn_dark", WindowKit::DarkFallback);
    board.Build();
    board.backdrop->SetActive(false);
    board.window->SetActive(false);
    return board;
}

void UILeaderboard::Build() {
    engine::Object& canvas = GetObject();
    auto& shade = WindowKit::Backdrop(canvas);
    shade.onClick.AddListener([this] { Hide(); });
    backdrop = shade.GetObject();

    engine::Object& frame = WindowKit::NewRect("Leaderboard", canvas);
    engine::ui::RectOf(frame).Place({0.5f, 0.5f}, {}, {Width, Height});
    WindowKit::Img(frame, kit.sPanel, WindowKit::PanelFallback);
    window = frame;
    WindowKit::Place(WindowKit::Text(frame, "Title", "LEADERBOARD", kit.fTitle, 16, GoldColor).GetObject(), 9.0f, 5.0f,
                     150.0f, 18.0f);
    kit.MakeCloseButton(frame).onClick.AddListener([this] { Hide(); });
    kit.Separator(frame, 26.0f, SeparatorWidth);
    const auto header = [&](const char* name, std::string_view text, float x, float width, HorizontalAlignment side) {
        auto& label = WindowKit::Text(frame, name, text, kit.fBold, 8, MutedColor);
        label.horizontalAlignment = side;
        WindowKit::Place(label.GetObject(), x, 30.0f, width, 12.0f);
    };
    header("HRank", "#", 12.0f, 20.0f, HorizontalAlignment::Left);
    header("HName", "PLAYER", 36.0f, 110.0f, HorizontalAlignment::Left);
    header("HWins", "WINS", 148.0f, 40.0f, HorizontalAlignment::Right);
    // Ten rows at 44, 57 and so on: the last starts at 161 and ends at 174, just above the
    // separator at 178.
    for (int i = 0; i < Rows; ++i) rows[static_cast<std::size_t>(i)] = BuildRow(ListTop + RowH * static_cast<float>(i));
    kit.Separator(frame, 178.0f, SeparatorWidth);
    // Takes the separator from the end of the child list, so nothing may be added to the frame
    // between these two lines.
    meSeparator = frame.Children().back();
    meRow = BuildRow(183.0f);
    auto& line = WindowKit::Text(frame, "Status", "", kit.fBody, 8, MutedColor);
    line.horizontalAlignment = HorizontalAlignment::Center;
    WindowKit::Place(line.GetObject(), 10.0f, 74.0f, 180.0f, 30.0f);
    status = line;
}

// Needs the window handle, so Build must set it before the first call. The background is 12 high
// in a row of 13, which leaves a gap of 1 between neighbours.
UILeaderboard::Row UILeaderboard::BuildRow(float y) {
    engine::Object& frame = *window.Get();
    engine::Object& back = WindowKit::NewRect("RowBg", frame);
    WindowKit::Place(back, 8.0f, y, 184.0f, 12.0f);
    auto& background = WindowKit::Img(back, nullptr, TopBackground);
    background.raycastTarget = false;
    const auto text = [&](const char* name, const engine::text::Font* font, float x, float width,
                          HorizontalAlignment side) -> engine::ui::Text& {
        auto& label = WindowKit::Text(frame, name, "", font, 8, TextColor);
        label.horizontalAlignment = side;
        WindowKit::Place(label.GetObject(), x, y, width, RowH);
        return label;
    };
    Row row;
    row.background = background;
    row.rank = text("Rank", kit.fBold, 12.0f, 22.0f, HorizontalAlignment::Left);
    auto& name = text("Name", kit.fBody, 36.0f, 112.0f, HorizontalAlignment::Left);
    name.overflow = engine::text::TextOverflow::Ellipsis;
    name.richText = false;  // player names show as typed
    row.name = name;
    row.wins = text("Wins", kit.fBold, 148.0f, 40.0f, HorizontalAlignment::Right);
    // Starts hidden until FillRows has a line for it.
    SetRow(row, nullptr);
    return row;
}

// ---- Showing ----

bool UILeaderboard::IsShown() const { return window && window->IsActiveSelf(); }

void UILeaderboard::Show() {
    // A window already open keeps its data and sends no second request.
    if (IsShown()) return;
    backdrop->SetActive(true);
    window->SetActive(true);
    GameAudio::Play(GetWorld(), "ui_open", 0.5f, 0.0f);
    // A request from before the last Hide may still be waiting, and its late reply would overwrite
    // the new state.
    if (!loading.IsNull()) StopCoroutine(loading);
    loading = StartCoroutine(Load());
}

void UILeaderboard::Hide() {
    if (!IsShown()) return;
    backdrop->SetActive(false);
    window->SetActive(false);
    GameAudio::Play(GetWorld(), "ui_close", 0.4f, 0.0f);
}

void UILeaderboard::Update() {
    if (!IsShown()) return;
    engine::World& world = GetWorld();
    const Player* local = Player::LocalPlayer(world);
    const LobbyPlayer* record = local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    // A match id of 0 or more closes the window too; without a lobby record just Escape does.
    if (world.Service<engine::input::Input>().GetKeyDown(engine::input::KeyCode::Escape) ||
        (record && record->currentMatchId.Get() >= 0)) {
        Hide();
    }
}

void UILeaderboard::SetStatus(std::string_view text) {
    status->text = std::string(text);
    // The label lies over the rows, so an empty text switches it off.
    status->GetObject().SetActive(!text.empty());
}

// ---- Loading ----

engine::Task UILeaderboard::Load() {
    SetStatus("Loading...");
    // Clears the rows of an earlier visit, which would otherwise stay visible while loading and
    // after a failure.
    FillRows(std::nullopt, std::nullopt);
    engine::World& world = GetWorld();
    engine::web::WebClient::Headers headers;
    const std::string& token = LoginCache::Of(world).cachedLogin.token;
    // Without a stored token the request goes out with no Authorization header.
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
    engine::web::WebRequestPtr request = engine::web::WebClientOf(world).Get(
        BackendConfig::Of(world).Leaderboard() + fmt::format("?count={}", Rows), std::move(headers),
        RequestTimeoutSeconds);
    co_await engine::web::Await(request);
    // Cleared before the checks, so the early returns below do not leave IsLoading true.
    loading = {};
    if (!request->IsSuccess()) {
        engine::log::Warn("leaderboard", "[Leaderboard] Laden fehlgeschlagen: HTTP {0} {1}", request->Status(),
                          request->Error());
        SetStatus(UnavailableText);
        co_return;
    }
    const auto reply = engine::json::FromJson<Response>(request->Body());
    if (reply.outcome == engine::json::ReadOutcome::Unreadable) {
        engine::log::Warn("leaderboard", "[Leaderboard] Antwort unlesbar: {}", reply.error);
        SetStatus(UnavailableText);
        co_return;
    }
    if (!reply.HasRecord()) {
        SetStatus(UnavailableText);
        co_return;
    }
    // A missing list and an empty one are treated alike: both show the text about no wins.
    const bool hasLines = reply.record.top && !reply.record.top->empty();
    SetStatus(hasLines ? std::string_view() : NoWinsText);
    FillRows(reply.record.top, reply.record.me);
}

void UILeaderboard::FillRows(const std::optional<std::vector<Entry>>& top, const std::optional<Entry>& me) {
    bool isMeShown = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With four entries, rows 0 to 3 get a line and rows 4 to 9 get null, which hides them.
        // Entries past the tenth are not read.
        const Entry* line = top && top->size() > i ? &(*top)[i] : nullptr;
        SetRow(rows[i], line);
        isMeShown = isMeShown || (line && line->me);
    }
    // The extra row is for a player outside the list; one whose line is already marked in it is
    // not shown twice.
    const bool showsOwnRow = top && !top->empty() && me && !isMeShown;
    meSeparator->SetActive(showsOwnRow);
    SetRow(meRow, showsOwnRow ? &*me : nullptr);
}

void UILeaderboard::SetRow(Row& row, const Entry* line) {
    for (engine::ui::Text* text : {row.rank.Get(), row.name.Get(), row.wins.Get()}) {
        text->GetObject().SetActive(line != nullptr);
    }
    // Rank 3 or better gets a background, and so does the player's own line at a lower place such
    // as 25.
    row.background->GetObject().SetActive(line && (line->me || line->rank < TopRanks + 1));
    if (!line) return;
    row.rank->text = fmt::format("{}.", line->rank);
    row.name->text = line->name.empty() ? "?" : line->name;
    row.wins->text = std::to_string(line->wins);
    row.rank->color = line->rank <= TopRanks ? GoldColor : MutedColor;
    row.name->color = line->me ? GoldColor : TextColor;
    row.wins->color = line->me ? GoldColor : TextColor;
    // The own line wins over the top ranks: at rank 2 it takes OwnBackground, not TopBackground.
    row.background->color = line->me ? OwnBackground : TopBackground;
}

}  // namespace game
