/*
 * Keeps the friend list in step with the backend and draws it in a window built by code. Boot
 * leaves a Booter that waits for the lobby and login screens and then calls Create. After that
 * Update drives the work: it attaches the lobby button, polls, expires confirmations and watches
 * presence. Polls and button actions share Send, which expects a whole list as the reply; Apply
 * stores it in data, raises toasts and lets Rebuild redraw the rows. The busy flag keeps a new
 * request from starting while another awaits its reply.
 */
#include "game/ui/UIFriendsWindow.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/json/Json.hpp"
#include "engine/strings/CaseMapping.hpp"
#include "engine/strings/WhiteSpace.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/ContentSizeFitter.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"
#include "engine/web/WorldWeb.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/chat/ChatModeration.hpp"
#include "game/dto/NameBody.hpp"
#include "game/dto/UserBody.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/lobby/UILogin.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/ClientSession.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/ui/BackendReplyText.hpp"
#include "game/ui/KeyboardAvoider.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIMessage.hpp"

#include <fmt/format.h>

namespace game {
namespace {

using engine::text::HorizontalAlignment;

constexpr engine::Color GreenFallback{0.3f, 0.6f, 0.25f, 1.0f};
constexpr engine::Color ListColor{0.0f, 0.0f, 0.0f, 0.18f};
constexpr float SeparatorWidth = 228.0f;
constexpr float RowButtonHeight = 14.0f;
constexpr int MinNameLength = 3;

// Passes over login screens without a nameInput, because Create needs that field as the template
// for the window's own name box.
UILogin* FindLoginScreen(const engine::World& world) {
    for (UILogin* login : world.FindAll<UILogin>(true)) {
        if (login->nameInput) return login;
    }
    return nullptr;
}

}  // namespace

// ---- Creation ----

void UIFriendsWindow::Boot(engine::World& world) {
    // A waiting Booter counts as well as a finished window, so calling Boot twice still leaves a
    // single one.
    if (world.app.IsHeadless() || Instance(world) || world.FindFirst<Booter>(true)) return;
    engine::Object& object = world.CreateObject("FriendsBoot");
    world.SetPersistent(object);
    object.Add<Booter>();
}

void UIFriendsWindow::Booter::Update() {
    engine::World& world = GetWorld();
    if (!Instance(world)) {
        // The lobby first: a World without lobby screens would search all its objects every frame.
        if (!UILobby::Instance(world)) return;
        const UILogin* login = FindLoginScreen(world);
        if (!login) return;
        Create(world, *login->nameInput.Get());
    }
    // Reached once the window exists, whether this Booter made it or found it already there; until
    // then the early returns make it try again next frame.
    world.Destroy(GetObject());
}

UIFriendsWindow* UIFriendsWindow::Instance(const engine::World& world) {
    return SceneInstance<UIFriendsWindow>::Get(world);
}

void UIFriendsWindow::Open(engine::World& world) {
    if (UIFriendsWindow* friends = Instance(world)) friends->Show();
}

bool UIFriendsWindow::IsOpen(const engine::World& world) {
    const UIFriendsWindow* friends = Instance(world);
    return friends && friends->IsShown();
}

bool UIFriendsWindow::LoggedIn(engine::World& world) {
    // Both are needed: the token goes into the headers of each request, and a stored token without
    // a local player does not count as a login.
    return Player::LocalPlayer(world) && !ClientSession::Of(world).Token().empty();
}

void UIFriendsWindow::Create(engine::World& world, const engine::ui::InputField& fieldTemplate) {
    engine::Object& root = WindowKit::MakeCanvas(world, "FriendsCanvas", SortingOrder);
    auto& friends = root.Add<UIFriendsWindow>();
    SceneInstance<UIFriendsWindow>::Set(friends);
    // The kit has to be loaded before Build, which takes its sprites and fonts from it.
    friends.kit = WindowKit::Load(world, "ui_btn_green", GreenFallback);
    friends.Build(fieldTemplate);
    // Only the backdrop and the window are switched off, which is possible once Build has set
    // them. The canvas object stays active, so Update keeps polling and the lobby badge stays
    // current while the window is closed.
    friends.backdrop->SetActive(false);
    friends.window->SetActive(false);
}

void UIFriendsWindow::Build(const engine::ui::InputField& fieldTemplate) {
    engine::Object& canvas = GetObject();
    auto& shade = WindowKit::Backdrop(canvas);
    shade.onClick.AddListener([this] { Hide(); });
    backdrop = shade.GetObject();

    engine::Object& frame = WindowKit::NewRect("FriendsWindow", canvas);
    engine::ui::RectOf(frame).Place({0.5f, 0.5f}, {}, {Width, Height});
    WindowKit::Img(frame, kit.sPanel, WindowKit::PanelFallback);
    window = frame;
    WindowKit::Place(WindowKit::Text(frame, "Title", "FRIENDS", kit.fTitle, 16, GoldColor).GetObject(), 9.0f, 5.0f,
                     150.0f, 18.0f);
    kit.MakeCloseButton(frame).onClick.AddListener([this] { Hide(); });
    kit.Separator(frame, 26.0f, SeparatorWidth);

    auto& field = WindowKit::CopyField(fieldTemplate, "FriendName", frame, "Player name");
    WindowKit::Place(field.GetObject(), 12.0f, 32.0f, 168.0f, FieldH);
    field.characterLimit = NameCharacterLimit;
    field.onSubmit.AddListener([this](const std::string&) { OnAdd(); });
    nameField = field;
    auto& add = kit.LabelButton(frame, "Add", "ADD", true, 184.0f, 32.0f, 44.0f, FieldH);
    add.onClick.AddListener([this] { OnAdd(); });

    auto& line = WindowKit::Text(frame, "Status", "", kit.fBody, 8, MutedColor);
    line.overflow = engine::text::TextOverflow::Ellipsis;
    line.richText = false;  // backend replies show as they came
    WindowKit::Place(line.GetObject(), 12.0f, 54.0f, 216.0f, 11.0f);
    status = line;

    engine::Object& list = WindowKit::NewRect("List", frame);
    WindowKit::Place(list, 8.0f, 67.0f, 224.0f, ListH);
    WindowKit::Img(list, nullptr, ListColor);
    list.Add<engine::ui::RectMask>();
    auto& scroll = list.Add<engine::ui::ScrollRect>();
    scroll.horizontal = false;
    scroll.vertical = true;
    scroll.movementType = engine::ui::ScrollRect::MovementType::Clamped;
    scroll.scrollSensitivity = 12.0f;
    engine::Object& content = WindowKit::NewRect("Content", list);
    auto& contentRect = engine::ui::RectOf(content);
    // The content is pinned to the top edge and spans the list's width. Its height comes from the
    // ContentSizeFitter below, so added rows make it grow downwards, and the mask cuts off what
    // exceeds the list.
    contentRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    contentRect.SetPivot({0.5f, 1.0f});
    contentRect.SetSizeDelta({0.0f, 0.0f});
    contentRect.SetAnchoredPosition({0.0f, 0.0f});
    auto& layout = content.Add<engine::ui::VerticalLayoutGroup>();
    layout.padding = {.left = 4, .right = 4, .top = 3, .bottom = 3};
    layout.spacing = 1.0f;
    layout.childControlWidth = true;
    layout.childControlHeight = true;
    layout.childForceExpandWidth = true;
    // Keeps each row at the height set in Row; with expansion on, a few rows would be spread over
    // spare space.
    layout.childForceExpandHeight = false;
    content.Add<engine::ui::ContentSizeFitter>().verticalFit = engine::ui::ContentSizeFitter::FitMode::PreferredSize;
    scroll.content = contentRect;
    listContent = content;

    KeyboardAvoider::Register(&field, &engine::ui::RectOf(frame), &engine::ui::RectOf(add.GetObject()));
}

// ---- The lobby's Friends button ----

void UIFriendsWindow::AttachLobbyButton() {
    // Update calls this every frame, so it ends here while the button exists and builds a new one
    // when the handle no longer yields it. It also runs before the login check, so the button can
    // appear while nobody is logged in.
    if (lobbyButton) return;
    UILobby* lobby = UILobby::Instance(GetWorld());
    engine::Object* parent = lobby && lobby->playerCountText ? lobby->playerCountText->GetObject().Parent() : nullptr;
    if (!parent) return;
    engine::Object& object = WindowKit::NewRect("UIK_FriendsButton", *parent);
    auto& rect = engine::ui::RectOf(object);
    rect.Place({1.0f, 1.0f}, {-22.0f, -3.0f}, {22.0f, 16.0f});
    rect.SetPivot({1.0f, 1.0f});
    auto& button = kit.MakeButton(object, false);
    button.onClick.AddListener([this] { Open(GetWorld()); });
    lobbyButton = button;
    engine::Object& icon = WindowKit::NewRect("Icon", object);
    engine::ui::RectOf(icon).Place({0.5f, 0.5f}, {}, {16.0f, 16.0f});
    const engine::SpritePtr team = KitAssets::Sprite(GetWorld(), "icon_team");
    auto& picture = WindowKit::Img(icon, team, engine::Color::White);
    picture.raycastTarget = false;
    // Without the team icon the button shows the letter F, so it still has a face.
    if (!team) {
        picture.SetEnabled(false);
        auto& letter = WindowKit::Text(object, "Label", "F", kit.fBold, 8, TextColor);
        letter.horizontalAlignment = HorizontalAlignment::Center;
        engine::ui::RectOf(letter.GetObject()).Stretch({0.0f, 1.0f}, {0.0f, 0.0f});
    }
    engine::Object& badge = WindowKit::NewRect("Badge", object);
    engine::ui::RectOf(badge).Place({1.0f, 1.0f}, {-1.0f, -1.0f}, {5.0f, 5.0f});
    auto& dot = WindowKit::Img(badge, nullptr, RedColor);
    dot.raycastTarget = false;
    lobbyBadge = dot;
    isBadgeShown = true;  // so that the first update hides it
    UpdateLobbyButton();
}

void UIFriendsWindow::UpdateLobbyButton() {
    const bool hasRequests = data && !data->incoming.empty();
    engine::ui::Image* badge = lobbyBadge.Get();
    // ForgetLogin calls this each frame while logged out, so the object is only touched when the
    // badge has to change.
    if (!badge || hasRequests == isBadgeShown) return;
    isBadgeShown = hasRequests;
    badge->GetObject().SetActive(hasRequests);
}

engine::Object* UIFriendsWindow::LobbyButton() const { return lobbyButton ? &lobbyButton->GetObject() : nullptr; }

engine::Object* UIFriendsWindow::LobbyBadge() const { return lobbyBadge ? &lobbyBadge->GetObject() : nullptr; }

// ---- Showing ----

bool UIFriendsWindow::IsShown() const { return window && window->IsActiveSelf(); }

void UIFriendsWindow::Show() {
    // A removal left half confirmed when the window was closed must not show up as armed when it
    // opens again.
    confirmRemoveId = -1;
    SetStatus("", MutedColor);
    nameField->SetTextWithoutNotify("");
    backdrop->SetActive(true);
    window->SetActive(true);
    Rebuild();
    // Makes the next Update poll at once, if no request is running, instead of waiting out the
    // longer interval used while closed. Until the reply arrives, Rebuild shows the old list or
    // the loading row.
    nextPoll = 0.0;
    GameAudio::Play(GetWorld(), "ui_open", 0.5f, 0.0f);
}

void UIFriendsWindow::Hide() {
    // ForgetLogin calls Hide on every frame without a login; without this check the closing sound
    // would start each time.
    if (!IsShown()) return;
    backdrop->SetActive(false);
    window->SetActive(false);
    GameAudio::Play(GetWorld(), "ui_close", 0.4f, 0.0f);
}

void UIFriendsWindow::SetStatus(std::string_view text, engine::Color color) {
    status->text = std::string(text);
    status->color = color;
}

void UIFriendsWindow::ForgetLogin() {
    Hide();
    data.reset();
    // The first reply after a login then fills knownIncoming silently, so requests that were
    // already waiting raise no toasts.
    firstLoad = true;
    knownIncoming.clear();
    UpdateLobbyButton();
}

void UIFriendsWindow::Update() {
    AttachLobbyButton();
    engine::World& world = GetWorld();
    if (!LoggedIn(world)) {
        ForgetLogin();
        return;
    }
    const double now = world.GetTime().unscaledTime;
    // Escape pressed while the name field has the focus does not close the window.
    if (IsShown() && world.Service<engine::input::Input>().GetKeyDown(engine::input::KeyCode::Escape) &&
        !nameField->IsFocused()) {
        Hide();
    }
    // The confirmation has run out, so the rebuild turns the SURE? button back into X. An id of -1
    // means that no removal is waiting.
    if (confirmRemoveId >= 0 && now > confirmUntil) {
        confirmRemoveId = -1;
        Rebuild();
    }
    if (!busy && now >= nextPoll) {
        // Set before the request is sent, so a failed poll also waits the full interval before the
        // next one. The empty message passed to Send marks it as a poll.
        nextPoll = now + (IsShown() ? PollOpen : PollClosed);
        StartCoroutine(Send(Start(BackendConfig::Of(world).Friends(), nullptr), ""));
    }
    // Presence comes from the players on this server, not from the backend, so it can change
    // between polls. The frame test comes before Signature, which looks up every friend among all
    // players and is too costly for each frame.
    if (IsShown() && world.GetTime().frameCount % SignatureFrames == 0 && Signature() != lastSignature) Rebuild();
}

// ---- Backend calls ----

engine::web::WebRequestPtr UIFriendsWindow::Start(const std::string& url, const std::string* json) {
    engine::World& world = GetWorld();
    const ClientSession& session = ClientSession::Of(world);
    // The json pointer picks the method: null gives a GET without content, anything else a POST
    // with that text as its body.
    engine::web::WebRequestDef def{
        .method = json ? engine::web::WebMethod::PostJson : engine::web::WebMethod::Get,
        .url = url,
        .headers = BackendConfig::SessionHeaders(session.Token(), session.Session()),
        .body = json ? *json : std::string(),
        .timeoutSeconds = RequestTimeoutSeconds,
    };
    return engine::web::WebClientOf(world).Start(std::move(def));
}

void UIFriendsWindow::Request(const std::string& url, std::string json, std::string okMessage) {
    // Calls made during a running request are not queued; they return without sending.
    if (busy) return;
    StartCoroutine(Send(Start(url, &json), std::move(okMessage)));
}

engine::Task UIFriendsWindow::Send(engine::web::WebRequestPtr request, std::string okMessage) {
    // An empty okMessage stands for a background poll, which changes no status line whether it
    // succeeds or fails. A filled one stands for a player's action, whose result is shown.
    busy = true;
    co_await engine::web::Await(request);
    // Cleared before the reply is read, because the co_return below would otherwise leave it set
    // and block later requests.
    busy = false;
    if (request->IsSuccess()) {
        auto reply = engine::json::FromJson<dto::FriendList>(request->Body());
        // A successful reply that holds no record leaves the current list as it is.
        if (!reply.HasRecord()) co_return;
        Apply(std::move(reply.record));
        if (!okMessage.empty()) {
            SetStatus(okMessage, GreenColor);
            GameAudio::Play(GetWorld(), "equip", 0.4f, 0.0f);
        }
    } else if (!okMessage.empty()) {
        SetStatus(ErrorText(*request, FailureText), RedColor);
    }
}

std::string UIFriendsWindow::ErrorText(const engine::web::WebRequest& request, std::string_view fallback) {
    return BackendReplyText::ErrorText(request.Status(), request.Body(), fallback);
}

void UIFriendsWindow::Apply(dto::FriendList list) {
    ChatModeration& moderation = ChatModeration::Of(GetWorld());
    // Removed before the list is stored, so a blocked player's request reaches neither the badge,
    // the toasts nor the rows.
    std::erase_if(list.incoming, [&moderation](const dto::FriendDto& entry) { return moderation.IsBlocked(entry.name); });
    data = std::move(list);
    std::set<std::int32_t> current;
    UIMessage* toast = UIMessage::Instance(GetWorld());
    for (const dto::FriendDto& entry : data->incoming) {
        current.insert(entry.userId);
        // The insert tells whether the id is new. With 5 known and a reply of 5 and 8, only 8
        // raises a toast, and an id listed twice raises it once.
        const bool isNew = knownIncoming.insert(entry.userId).second;
        if (isNew && !firstLoad && toast) {
            // The name is the other player's own text, so it is escaped to keep its tags from
            // formatting the toast.
            toast->ShowMessage(engine::text::EscapeRichText(entry.name) + " wants to be your friend! (FRIENDS)",
                               UIMessage::MessageType::Info);
        }
    }
    // Replaced rather than merged: a request that disappears from one reply and returns in a later
    // one is announced again.
    knownIncoming = std::move(current);
    firstLoad = false;
    UpdateLobbyButton();
    if (IsShown()) Rebuild();
}

// ---- Actions ----

void UIFriendsWindow::OnAdd() {
    const std::string name = engine::strings::Trim(nameField->GetText());
    // The size is taken after trimming, so spaces at the ends do not count towards the minimum.
    if (name.size() < MinNameLength) {
        SetStatus("Enter a player name.", RedColor);
        return;
    }
    Request(BackendConfig::Of(GetWorld()).FriendsRequest(), engine::json::ToJson(dto::NameBody{.name = name}),
            "Friend request sent!");
    nameField->SetTextWithoutNotify("");
}

void UIFriendsWindow::OnRemove(const dto::FriendDto& friendEntry) {
    // The first click only arms the removal and redraws the button as SURE?; a second click before
    // confirmUntil sends it. Since one id is kept, clicking another friend's X moves the
    // confirmation to that friend.
    if (confirmRemoveId != friendEntry.userId) {
        confirmRemoveId = friendEntry.userId;
        confirmUntil = GetWorld().GetTime().unscaledTime + ConfirmSeconds;
        Rebuild();
        return;
    }
    confirmRemoveId = -1;
    Request(BackendConfig::Of(GetWorld()).FriendsRemove(), engine::json::ToJson(dto::UserBody{.userId = friendEntry.userId}),
            friendEntry.name + " removed.");
}

// ---- Presence ----

LobbyPlayer* UIFriendsWindow::FindOnServer(const engine::World& world, std::string_view name) {
    // Names are compared without regard to case. Bots are skipped below, so a bot that bears a
    // friend's name does not make the friend look present.
    const std::string wanted = engine::strings::ToUpperInvariant(name);
    for (LobbyPlayer* player : LobbyPlayer::AllPlayers(world)) {
        if (!player || player->isBot.Get()) continue;
        const auto* account = player->GetObject().Get<PlayerAccount>();
        if (account && engine::strings::ToUpperInvariant(account->playerName.Get()) == wanted) return player;
    }
    return nullptr;
}

UIFriendsWindow::FriendState UIFriendsWindow::StateOf(const LobbyPlayer* present, bool isOnline) {
    // The order decides: presence on this server wins over the backend's flag. A friend standing
    // in the lobby shows as "In lobby" even if the last reply said offline.
    if (present && present->IsInMatch()) return {"In match", GoldColor};
    if (present) return {"In lobby", GreenColor};
    if (isOnline) return {"Online", GreenColor};
    return {"Offline", MutedColor};
}

bool UIFriendsWindow::OffersDuo(const LobbyPlayer* present, const LobbyPlayer* local) {
    // Both sides must be on this server, outside a match and without a partner.
    return present && !present->IsInMatch() && local && !local->IsInMatch() && !local->HasPartner() &&
           !present->HasPartner();
}

bool UIFriendsWindow::ShowsDuo(const LobbyPlayer* present, const LobbyPlayer* local) {
    // A partnerNetId of 0 means no partner, so it must not be compared as if it were a player's
    // id.
    return present && local && local->partnerNetId.Get() != 0 && local->partnerNetId.Get() == present->NetId();
}

LobbyPlayer* UIFriendsWindow::LocalLobbyPlayer() const {
    Player* local = Player::LocalPlayer(GetWorld());
    return local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
}

std::string UIFriendsWindow::Signature() const {
    if (!data) return {};
    const LobbyPlayer* local = LocalLobbyPlayer();
    // Holds what the rows take from the server's players. With partner 7, no match, and friends
    // who are absent, in a match and in the lobby, it reads "7|False|o|m|l". The backend's online
    // flag is left out, because a change to it arrives through Apply, which rebuilds an open
    // window anyway.
    std::string signature =
        local ? fmt::format("{}|{}", local->partnerNetId.Get(), local->IsInMatch() ? "True" : "False") : "-";
    for (const dto::FriendDto& entry : data->friends) {
        const LobbyPlayer* present = FindOnServer(GetWorld(), entry.name);
        const char letter = !present ? 'o' : present->IsInMatch() ? 'm' : present->HasPartner() ? 'd' : 'l';
        signature += '|';
        signature += letter;
    }
    return signature;
}

// ---- The list ----

void UIFriendsWindow::Rebuild() {
    ++rebuildCount;
    engine::Object& content = *listContent.Get();
    for (engine::Object* row : content.Children()) {
        row->SetActive(false);  // gone from the layout now, destroyed at the end of the frame
        GetWorld().Destroy(*row);
    }
    // Stored before the early return below, so Update compares against what this rebuild has drawn
    // and does not rebuild again without a change.
    lastSignature = Signature();
    if (!data) {
        InfoRow("Loading...");
        return;
    }
    LobbyPlayer* local = LocalLobbyPlayer();
    if (!data->incoming.empty()) {
        HeaderRow("REQUESTS");
        for (const dto::FriendDto& entry : data->incoming) RequestRow(entry);
    }
    // Unlike the other two sections, this heading is also shown with a count of 0, followed by a
    // hint.
    HeaderRow(fmt::format("FRIENDS ({0})", data->friends.size()));
    if (data->friends.empty()) InfoRow("No friends yet - add someone you met in the tavern!");
    for (const dto::FriendDto& entry : data->friends) FriendRow(entry, local);
    if (!data->outgoing.empty()) {
        HeaderRow("SENT");
        for (const dto::FriendDto& entry : data->outgoing) SentRow(entry);
    }
}

engine::Object& UIFriendsWindow::Row() {
    engine::Object& row = WindowKit::NewRect("Row", *listContent.Get());
    auto& size = row.Add<engine::ui::LayoutElement>();
    size.preferredHeight = RowH;
    size.minHeight = RowH;
    return row;
}

engine::ui::Text& UIFriendsWindow::RowText(engine::Object& row, std::string_view text, engine::Color color, float x,
                                           float width, const engine::text::Font* font) {
    auto& label = WindowKit::Text(row, "T", text, font ? font : kit.fBody, 8, color);
    label.overflow = engine::text::TextOverflow::Ellipsis;
    label.richText = false;  // names are players' own text
    auto& rect = engine::ui::RectOf(label.GetObject());
    rect.SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    rect.SetPivot({0.0f, 0.5f});
    rect.SetSizeDelta({width, 0.0f});
    rect.SetAnchoredPosition({x, 0.0f});
    return label;
}

engine::ui::Button& UIFriendsWindow::RowButton(engine::Object& row, std::string_view label, bool green, float width,
                                               float right, std::function<void()> action) {
    engine::Object& object = WindowKit::NewRect(std::string(label), row);
    auto& rect = engine::ui::RectOf(object);
    // The right parameter is the gap between the row's right edge and the button's, so buttons are
    // placed from the right.
    rect.Place({1.0f, 0.5f}, {-right, 0.0f}, {width, RowButtonHeight});
    rect.SetPivot({1.0f, 0.5f});
    auto& button = kit.MakeButton(object, green);
    auto& text = WindowKit::Text(object, "Label", label, kit.fBold, 8, TextColor);
    text.horizontalAlignment = HorizontalAlignment::Center;
    engine::ui::RectOf(text.GetObject()).Stretch();
    // A label wider than its button ("SURE?" in the bold face) takes the narrower body face.
    if (kit.fBody && text.PreferredWidth() > width) text.font = kit.fBody;
    button.onClick.AddListener(std::move(action));
    return button;
}

void UIFriendsWindow::HeaderRow(std::string_view text) { RowText(Row(), text, GoldColor, 2.0f, 210.0f, kit.fBold); }

void UIFriendsWindow::InfoRow(std::string_view text) {
    auto& label = RowText(Row(), text, MutedColor, 4.0f, 206.0f);
    // The row keeps its fixed height, so a long notice wraps and may run past it instead of ending
    // in an ellipsis.
    label.enableWordWrapping = true;
    label.overflow = engine::text::TextOverflow::Overflow;
}

void UIFriendsWindow::RequestRow(const dto::FriendDto& entry) {
    engine::Object& row = Row();
    RowText(row, entry.name, TextColor, 4.0f, 110.0f);
    // The handlers capture copies, because Apply can replace the list that entry belongs to while
    // the buttons still exist.
    const std::int32_t userId = entry.userId;
    const std::string name = entry.name;
    RowButton(row, "ACCEPT", true, 44.0f, 49.0f, [this, userId, name] {
        Request(BackendConfig::Of(GetWorld()).FriendsAccept(), engine::json::ToJson(dto::UserBody{.userId = userId}),
                "You are now friends with " + name + "!");
    });
    // Declining uses the same backend call as removing a friend or withdrawing a sent request;
    // only the message differs.
    RowButton(row, "NO", false, 26.0f, 2.0f, [this, userId] {
        Request(BackendConfig::Of(GetWorld()).FriendsRemove(), engine::json::ToJson(dto::UserBody{.userId = userId}),
                "Request declined.");
    });
}

void UIFriendsWindow::FriendRow(const dto::FriendDto& entry, LobbyPlayer* local) {
    engine::Object& row = Row();
    LobbyPlayer* present = FindOnServer(GetWorld(), entry.name);
    const FriendState state = StateOf(present, entry.online);
    RowText(row, "\u25CF", state.dot, 4.0f, 8.0f);
    // Either source is enough for the bright colour: the backend's flag or being found on this
    // server.
    RowText(row, entry.name, entry.online || present ? TextColor : MutedColor, 13.0f, 90.0f);
    RowText(row, state.text, MutedColor, 106.0f, 50.0f);
    const bool isConfirming = confirmRemoveId == entry.userId;
    const dto::FriendDto copy = entry;
    RowButton(row, isConfirming ? "SURE?" : "X", false, isConfirming ? 32.0f : 16.0f, 2.0f,
              [this, copy] { OnRemove(copy); });
    if (OffersDuo(present, local)) {
        // The player may leave between drawing and clicking, so the handler keeps a handle and
        // looks up both players again.
        const engine::Handle<LobbyPlayer> target = present;
        // The offset leaves 3 units beside the remove button: X ends at 2 + 16 = 18 and this
        // starts at 21, SURE? ends at 2 + 32 = 34 and this starts at 37.
        RowButton(row, "+DUO", true, 30.0f, isConfirming ? 37.0f : 21.0f, [this, target, name = entry.name] {
            LobbyPlayer* own = LocalLobbyPlayer();
            const LobbyPlayer* invited = target.Get();
            if (!own || !invited) return;
            own->CmdInviteToParty(invited->NetId());
            SetStatus("Duo invite sent to " + name + ".", GreenColor);
        });
    } else if (ShowsDuo(present, local)) {
        RowText(row, "DUO", GoldColor, 162.0f, 30.0f);
    }
}

void UIFriendsWindow::SentRow(const dto::FriendDto& entry) {
    engine::Object& row = Row();
    RowText(row, entry.name, MutedColor, 4.0f, 110.0f);
    RowText(row, "pending", MutedColor, 106.0f, 50.0f);
    const std::int32_t userId = entry.userId;
    // Withdrawing takes a single click; the SURE? step applies to existing friends only.
    RowButton(row, "X", false, 16.0f, 2.0f, [this, userId] {
        Request(BackendConfig::Of(GetWorld()).FriendsRemove(), engine::json::ToJson(dto::UserBody{.userId = userId}),
                "Request withdrawn.");
    });
}

}  // namespace game
