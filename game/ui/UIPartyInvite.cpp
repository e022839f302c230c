/*
 * Shows a party invite with two answers, and puts the invite or leave button on lobby rows. The
 * static Show makes the popup once, and later invites reuse it, replacing the inviter and
 * restarting the time limit. Answer hides the panel and sends the choice through the local
 * LobbyPlayer, while the row buttons send their own commands the same way. The static builders
 * take fonts and sprites from the World's assets and fall back to plain colours or the small font
 * when one is missing.
 */
#include "game/ui/UIPartyInvite.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/SceneInstance.hpp"

#include <memory>

namespace game {
namespace {

namespace ui = engine::ui;
using engine::Vec2;

constexpr engine::Color PanelFallback{0.1f, 0.08f, 0.07f, 0.95f};
constexpr engine::Color ButtonFallback{0.2f, 0.18f, 0.17f, 1.0f};
constexpr engine::Color InviteGreen{154.0f / 255.0f, 224.0f / 255.0f, 122.0f / 255.0f, 1.0f};
// FitMessage measures against this width less 12, the same 208 units that Build gives the text
// line.
constexpr Vec2 PanelSize{220.0f, 58.0f};

/// The row button's state: which player it is for, and whether the badge asked "LEAVE?".
class PartyRowButton final : public engine::Component {
public:
    // Set when the button is attached and read at the click, so the invite goes to the player the
    // row was made for.
    std::uint32_t rowNetId = 0;
    // Set by the first click on the badge. It stays set for as long as this button exists, so any
    // later click leaves the party.
    bool confirm = false;
};

}  // namespace

UIPartyInvite* UIPartyInvite::Instance(const engine::World& world) { return SceneInstance<UIPartyInvite>::Get(world); }

LobbyPlayer* UIPartyInvite::Local(engine::World& world) {
    // Null before there is a local player, or when its object carries no LobbyPlayer. Callers have
    // to test the result.
    const net::NetworkIdentity* local = net::NetworkContext::Of(world).Client().LocalPlayer();
    return local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
}

// ---- Builders ----

const UIPartyInvite::Fonts& UIPartyInvite::LoadAssets(engine::World& world) {
    Fonts& fonts = world.Service<Fonts>();
    // The small font alone decides whether the lookup is done. The big one may stay null, so users
    // of it test it and fall back to the small one.
    if (!fonts.small) {
        fonts.small = KitAssets::Font(world, SmallFontName);
        fonts.big = KitAssets::Font(world, BigFontName);
    }
    return fonts;
}

engine::SpritePtr UIPartyInvite::Kit(engine::World& world, std::string_view name) {
    return KitAssets::Sprite(world, name);
}

ui::Text& UIPartyInvite::NewText(engine::Object& parent, std::string name, std::string_view content,
                                 const engine::text::Font* font, int size, engine::Color color) {
    engine::Object& object = parent.GetWorld().CreateObject(std::move(name), &parent);
    // The result is dropped: the call is there to give the new object its rect, which the caller
    // then lays out.
    ui::RectOf(object);
    auto& label = object.Add<ui::Text>();
    label.font = font;
    label.fontSize = size;
    label.color = color;
    label.text = std::string(content);
    label.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    label.verticalAlignment = engine::text::VerticalAlignment::Middle;
    label.enableWordWrapping = false;
    // Lets clicks through to the button that the text lies on.
    label.raycastTarget = false;
    return label;
}

// The position is that of the button's bottom centre, measured from the parent's bottom centre.
// The sprite is a base name: "ui_btn_dark" is tried as "ui_btn_dark_normal" and then as it stands,
// with "_pressed" and "_hover" for the other states.
ui::Button& UIPartyInvite::MakeButton(engine::Object& parent, std::string name, std::string_view label,
                                      std::string_view sprite, Vec2 pos, Vec2 size, bool small) {
    engine::World& world = parent.GetWorld();
    engine::Object& object = world.CreateObject(std::move(name), &parent);
    auto& rect = ui::RectOf(object);
    rect.Place({0.5f, 0.0f}, pos, size);
    rect.SetPivot({0.5f, 0.0f});
    engine::SpritePtr picture = Kit(world, std::string(sprite) + "_normal");
    if (!picture) picture = Kit(world, sprite);
    auto& image = object.Add<ui::Image>();
    // A sprite with a border is sliced so that its edges keep their size when stretched. The type
    // and colour must be chosen before the sprite is moved into the image, which empties picture.
    image.type = picture && !picture->border.IsZero() ? ui::Image::Type::Sliced : ui::Image::Type::Simple;
    image.color = picture ? engine::Color::White : ButtonFallback;
    image.sprite = std::move(picture);
    auto& button = object.Add<ui::Button>();
    button.targetGraphic = image;
    // Sprite swapping is turned on only when there is a pressed picture, so a sprite such as a
    // plain badge keeps the button's default transition.
    if (engine::SpritePtr pressed = Kit(world, std::string(sprite) + "_pressed")) {
        button.transition = ui::Selectable::Transition::SpriteSwap;
        button.spriteState.highlightedSprite = Kit(world, std::string(sprite) + "_hover");
        button.spriteState.pressedSprite = std::move(pressed);
    }
    button.navigation = ui::Selectable::Navigation::None;
    const Fonts& fonts = LoadAssets(world);
    // Without the big font even a large button takes the small one at size 8.
    const bool isBig = !small && fonts.big;
    ui::Text& text =
        NewText(object, "Label", label, isBig ? fonts.big : fonts.small, isBig ? 16 : 8, engine::Color::White);
    ui::RectOf(text.GetObject()).Stretch();
    return button;
}

// ---- Popup ----

void UIPartyInvite::Show(engine::World& world, std::uint32_t inviter, const std::string& inviterName) {
    UIPartyInvite* popup = Instance(world);
    if (!popup) {
        popup = &world.CreateObject("UIPartyInvite").Add<UIPartyInvite>();
        // Registered before Build and kept, so the next invite finds this popup and skips the
        // building.
        SceneInstance<UIPartyInvite>::Set(*popup);
        popup->Build();
    }
    popup->Show(inviter, inviterName);
}

// Makes the whole popup once and leaves it hidden. Show later changes only the message, the
// inviter and the deadline.
void UIPartyInvite::Build() {
    engine::World& world = GetWorld();
    const Fonts& fonts = LoadAssets(world);
    engine::Object& canvasObject = world.CreateObject("PartyCanvas", &GetObject());
    auto& canvas = canvasObject.Add<ui::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.isPixelPerfect = true;
    canvasObject.Add<ui::CanvasScaler>();  // 640 × 360, matching the width
    ui::RectOf(canvasObject);

    engine::Object& box = world.CreateObject("Invite", &canvasObject);
    auto& rect = ui::RectOf(box);
    // Hangs from the middle of the screen's top edge, 40 units down.
    rect.Place({0.5f, 1.0f}, {0.0f, -40.0f}, PanelSize);
    rect.SetPivot({0.5f, 1.0f});
    engine::SpritePtr picture = Kit(world, "ui_panel");
    auto& image = box.Add<ui::Image>();
    image.type = picture && !picture->border.IsZero() ? ui::Image::Type::Sliced : ui::Image::Type::Simple;
    image.color = picture ? engine::Color::White : PanelFallback;
    image.sprite = std::move(picture);

    ui::Text& line =
        NewText(box, "Text", "", fonts.big ? fonts.big : fonts.small, fonts.big ? 16 : 8, KitStyle::LightText);
    auto& lineRect = ui::RectOf(line.GetObject());
    // Stretched across the panel's top, so the width is the panel's less 12: a margin of 6 on each
    // side.
    lineRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    lineRect.SetPivot({0.5f, 1.0f});
    lineRect.SetSizeDelta({-12.0f, 18.0f});
    lineRect.SetAnchoredPosition({0.0f, -6.0f});
    message = line;
    // With centres 34 to either side and a width of 60, JOIN ends at -4 and NO begins at 4, which
    // leaves 8 between them.
    MakeButton(box, "Join", "JOIN", "ui_btn_green", {-34.0f, 8.0f}, {60.0f, 20.0f}, false).onClick.AddListener([this] {
        Answer(true);
    });
    MakeButton(box, "No", "NO", "ui_btn_dark", {34.0f, 8.0f}, {60.0f, 20.0f}, false).onClick.AddListener([this] {
        Answer(false);
    });
    box.SetActive(false);
    panel = box;
}

void UIPartyInvite::Show(std::uint32_t inviter, const std::string& inviterName) {
    inviterNetId = inviter;
    // Kept apart from the label because the label's version has colour tags and an escaped name.
    // For "Ann" this holds "Ann invites you to a duo".
    text = inviterName + InviteSuffix;
    // The name is escaped before the tags go round it, so tag characters in a name are shown as
    // text and cannot change the line's look.
    if (message) FitMessage("<color=#f2c45a>" + engine::text::EscapeRichText(inviterName) + "</color>" + InviteSuffix);
    // Counted in unscaled time: an invite shown at 100 s runs out at 125 s. A second invite before
    // then moves the deadline on.
    hideAt = GetWorld().GetTime().unscaledTime + ShowSeconds;
    if (panel) panel->SetActive(true);
    GameAudio::Play(GetWorld(), "ui_open", 0.5f, 0.0f);
}

void UIPartyInvite::FitMessage(const std::string& line) {
    // The big font is for short names; a line wider than the panel takes the small one.
    const Fonts& fonts = LoadAssets(GetWorld());
    message->text = line;
    // The big font is tried afresh on each call, so one long name does not leave later invites
    // small. Text, font and size must be set before PreferredWidth is asked, as it measures the
    // label as it stands. The caller has checked that message is alive.
    message->font = fonts.big ? fonts.big : fonts.small;
    message->fontSize = fonts.big ? 16 : 8;
    if (message->PreferredWidth() <= PanelSize.x - 12.0f) return;
    message->font = fonts.small;
    message->fontSize = 8;
}

void UIPartyInvite::Update() {
    if (panel && panel->IsActiveSelf() && GetWorld().GetTime().unscaledTime >= hideAt) panel->SetActive(false);
}

bool UIPartyInvite::IsShown() const {
    // The deadline is tested here as well as in Update, so the popup counts as gone from that
    // moment even if Update has not hidden it yet.
    return panel && panel->IsActiveSelf() && GetWorld().GetTime().unscaledTime < hideAt;
}

void UIPartyInvite::Answer(bool accept) {
    // Ignores a second click and one that comes after the deadline. It also proves that panel is
    // alive for the next line.
    if (!IsShown()) return;
    panel->SetActive(false);
    // Without a local player the popup is still hidden, but no answer is sent.
    if (LobbyPlayer* self = Local(GetWorld())) self->CmdAnswerPartyInvite(inviterNetId, accept);
}

// ---- Row buttons ----

void UIPartyInvite::AttachRowButton(engine::Object& row, LobbyPlayer& rowPlayer) {
    engine::World& world = row.GetWorld();
    LobbyPlayer* local = Local(world);
    // No button for the player's own row, for bots, or before the local player exists.
    if (!local || &rowPlayer == local || rowPlayer.isBot.Get()) return;
    const bool isPartnerRow = local->partnerNetId.Get() == rowPlayer.NetId();
    // Once either side has a partner, the only row that gets a button is the local player's own
    // partner. If A is with B, A sees a badge on B's row and nothing on C's, and C sees nothing on
    // A's or B's.
    if ((local->HasPartner() || rowPlayer.HasPartner()) && !isPartnerRow) return;
    // The empty position is a placeholder, since the rect is anchored again below to the row's
    // top-right corner instead of the bottom centre that MakeButton uses.
    ui::Button& button =
        MakeButton(row, RowButtonName, isPartnerRow ? "DUO" : "+DUO", isPartnerRow ? "ui_badge" : "ui_btn_dark", {},
                   {isPartnerRow ? 22.0f : 26.0f, 11.0f}, true);
    engine::Object& object = button.GetObject();
    auto& rect = ui::RectOf(object);
    rect.SetAnchors({1.0f, 1.0f}, {1.0f, 1.0f});
    rect.SetPivot({1.0f, 1.0f});
    rect.SetAnchoredPosition({-3.0f, -2.0f});
    // Not tested for null because MakeButton gives every button a label.
    auto* label = object.GetInChildren<ui::Text>();
    label->color = isPartnerRow ? KitStyle::Gold : InviteGreen;
    auto& state = object.Add<PartyRowButton>();
    state.rowNetId = rowPlayer.NetId();
    // The listeners hold handles and test them, so a click does not touch a label, button or state
    // that has been destroyed. The World is captured by reference and must outlive the buttons.
    engine::Handle<ui::Text> labelHandle(*label);
    engine::Handle<ui::Button> buttonHandle(button);
    engine::Handle<PartyRowButton> stateHandle(state);
    if (!isPartnerRow) {
        button.onClick.AddListener([&world, labelHandle, buttonHandle, stateHandle] {
            if (LobbyPlayer* self = Local(world); self && stateHandle) self->CmdInviteToParty(stateHandle->rowNetId);
            // Changes on the click itself, without waiting for the server, and disabling the
            // button stops repeated invites from this row.
            if (labelHandle) labelHandle->text = "SENT";
            if (buttonHandle) buttonHandle->interactable = false;
        });
        return;
    }
    button.onClick.AddListener([&world, labelHandle, stateHandle] {
        PartyRowButton* current = stateHandle.Get();
        if (!current) return;
        // Leaving takes two clicks: the first changes the badge to a question, the second sends
        // the command.
        if (!current->confirm) {
            current->confirm = true;
            if (labelHandle) labelHandle->text = "LEAVE?";
            // Widened from 22 to 30 for the longer word. The pivot is at the right edge, so the
            // badge grows to the left and stays in its corner.
            ui::RectOf(current->GetObject()).SetSizeDelta({30.0f, 11.0f});
            return;
        }
        if (LobbyPlayer* self = Local(world)) self->CmdLeaveParty();
    });
}

}  // namespace game
