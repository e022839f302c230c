#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Color.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"
#include "engine/web/WebRequest.hpp"

#include "game/dto/FriendList.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/WindowKit.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine {
class Object;
class World;
namespace ui {
class Button;
class Image;
}  // namespace ui
}  // namespace engine

namespace game {

class LobbyPlayer;

/// The friends list the backend keeps: send a request by name, accept or decline requests, withdraw
/// sent ones, remove friends with a confirming second tap, see where each friend is and invite one
/// who stands in the lobby to a duo. Built on its own canvas once the lobby screens exist; adds a
/// Friends button with a request badge to the lobby's player list. While logged in it polls the
/// backend every 15 s open and every 45 s closed; every reply is the whole list. Client only.
class UIFriendsWindow final : public engine::Component {
public:
    static constexpr float Width = 240.0f;
    static constexpr float Height = 243.0f;
    static constexpr float FieldH = 18.0f;
    static constexpr float RowH = 18.0f;
    static constexpr float ListH = 168.0f;
    static constexpr double PollOpen = 15.0;
    static constexpr double PollClosed = 45.0;
    static constexpr double ConfirmSeconds = 4.0;
    static constexpr int SortingOrder = 44;
    static constexpr int RequestTimeoutSeconds = 15;
    static constexpr int NameCharacterLimit = 16;
    static constexpr int SignatureFrames = 30;
    static constexpr std::string_view FailureText = "That didn't work. Please try again.";
    static constexpr engine::Color GoldColor = KitStyle::Gold;
    static constexpr engine::Color TextColor = KitStyle::BodyText;
    static constexpr engine::Color MutedColor = KitStyle::MutedText;
    static constexpr engine::Color RedColor{224.0f / 255.0f, 90.0f / 255.0f, 72.0f / 255.0f, 1.0f};
    static constexpr engine::Color GreenColor{124.0f / 255.0f, 208.0f / 255.0f, 90.0f / 255.0f, 1.0f};

    /// Waits for the lobby screens and the login screen's name field, then builds the window.
    class Booter final : public engine::Component {
    public:
        void Update() override;
    };

    /// Where a friend is, as its row shows it.
    struct FriendState {
        std::string_view text;
        engine::Color dot;
    };

    /// Start-up hook: nothing on a headless process.
    static void Boot(engine::World& world);
    [[nodiscard]] static UIFriendsWindow* Instance(const engine::World& world);
    /// Shows the window once it has been built.
    static void Open(engine::World& world);
    [[nodiscard]] static bool IsOpen(const engine::World& world);
    /// The local player object exists and the session has a bearer token.
    [[nodiscard]] static bool LoggedIn(engine::World& world);
    [[nodiscard]] static std::string ErrorText(const engine::web::WebRequest& request, std::string_view fallback);
    /// The first human player this client knows whose account name equals `name` ignoring case.
    [[nodiscard]] static LobbyPlayer* FindOnServer(const engine::World& world, std::string_view name);
    /// A friend's state: in a match, in the lobby (both when present), online, offline.
    [[nodiscard]] static FriendState StateOf(const LobbyPlayer* present, bool isOnline);
    /// Whether a friend row offers "+DUO": the friend present in the lobby without a partner, and
    /// the local player in the lobby without one.
    [[nodiscard]] static bool OffersDuo(const LobbyPlayer* present, const LobbyPlayer* local);
    /// Whether it shows "DUO": the present friend is the local player's partner.
    [[nodiscard]] static bool ShowsDuo(const LobbyPlayer* present, const LobbyPlayer* local);

    void Show();
    void Hide();
    void Update() override;

    void OnAdd();
    void OnRemove(const dto::FriendDto& friendEntry);
    /// Takes a reply's list: blocked requesters dropped, toasts for new requests, badge, rows.
    void Apply(dto::FriendList list);
    /// Presence and duo state of the local player and every friend, as one text.
    [[nodiscard]] std::string Signature() const;

    [[nodiscard]] bool IsShown() const;
    [[nodiscard]] bool IsBusy() const { return busy; }
    [[nodiscard]] const std::optional<dto::FriendList>& Data() const { return data; }
    [[nodiscard]] engine::ui::Text& Status() const { return *status.Get(); }
    [[nodiscard]] engine::ui::InputField& NameField() const { return *nameField.Get(); }
    [[nodiscard]] engine::Object& ListContent() const { return *listContent.Get(); }
    [[nodiscard]] engine::Object& Window() const { return *window.Get(); }
    [[nodiscard]] engine::Object* LobbyButton() const;
    [[nodiscard]] engine::Object* LobbyBadge() const;
    [[nodiscard]] int RebuildCount() const { return rebuildCount; }

private:
    static void Create(engine::World& world, const engine::ui::InputField& fieldTemplate);
    void Build(const engine::ui::InputField& fieldTemplate);
    void AttachLobbyButton();
    void UpdateLobbyButton();
    void SetStatus(std::string_view text, engine::Color color);
    void Rebuild();
    void ForgetLogin();
    void Request(const std::string& url, std::string json, std::string okMessage);
    engine::Task Send(engine::web::WebRequestPtr request, std::string okMessage);
    engine::web::WebRequestPtr Start(const std::string& url, const std::string* json);
    [[nodiscard]] LobbyPlayer* LocalLobbyPlayer() const;

    engine::Object& Row();
    void HeaderRow(std::string_view text);
    void InfoRow(std::string_view text);
    void RequestRow(const dto::FriendDto& entry);
    void FriendRow(const dto::FriendDto& entry, LobbyPlayer* local);
    void SentRow(const dto::FriendDto& entry);
    engine::ui::Text& RowText(engine::Object& row, std::string_view text, engine::Color color, float x, float width,
                              const engine::text::Font* font = nullptr);
    engine::ui::Button& RowButton(engine::Object& row, std::string_view label, bool green, float width, float right,
                                  std::function<void()> action);

    engine::Handle<engine::Object> backdrop;
    engine::Handle<engine::Object> window;
    engine::Handle<engine::ui::InputField> nameField;
    engine::Handle<engine::Object> listContent;
    engine::Handle<engine::ui::Text> status;
    std::optional<dto::FriendList> data;
    std::set<std::int32_t> knownIncoming;
    bool firstLoad = true;
    bool busy = false;
    double nextPoll = 0.0;
    std::int32_t confirmRemoveId = -1;
    double confirmUntil = 0.0;
    engine::Handle<engine::ui::Button> lobbyButton;
    engine::Handle<engine::ui::Image> lobbyBadge;
    bool isBadgeShown = false;
    std::string lastSignature;
    int rebuildCount = 0;
    WindowKit kit;
};

}  // namespace game
