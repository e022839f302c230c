/*
 * Rearranges the lobby menu at run time. Update waits until UILobby has a menu, runs Apply once on
 * it, and from then on refits the player list, tracks whether the inventory is open and retries
 * the music button until it is placed. CompactPlayerList measures the list panel and stores a
 * ListFit as a World service, which FitList reads each frame. The helpers use UILobby without a
 * null check because Update has already found it.
 */
#include "game/ui/LobbyLayout.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/player/Player.hpp"
#include "game/ui/ModeTabTooltip.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UIEquipmentController.hpp"
#include "game/ui/UIInventoryController.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr float MinTabLabelWidth = 14.0f;
constexpr float TabPadding = 34.0f;
// The distance below the top at which Translucent expects to find the inventory page before moving
// it.
constexpr float BagPageTop = 40.0f;

void SetAlpha(engine::ui::Image* image, float alpha) {
    if (image) image->color.a = alpha;
}

/// What the list panel keeps besides its rows, and how far above the menu's bottom it ends.
struct ListFit {
    engine::Handle<engine::ui::RectTransform> panel;
    engine::Handle<engine::ui::RectTransform> rows;
    float chrome = 0.0f;
    float bottom = 0.0f;
};

// The list panel follows its rows, from PanelTop below the top down to where the scene ended it;
// more rows than that scroll inside its view.
void FitList(const ListFit& fit, const engine::ui::RectTransform& menu) {
    engine::ui::RectTransform* panel = fit.panel.Get();
    const engine::ui::RectTransform* rows = fit.rows.Get();
    if (!panel || !rows) return;
    // With 200 of room and 30 of chrome, rows 120 high give a panel of 150, and rows 400 high are
    // capped at 200. The lower bound of 0 keeps a very small menu from giving a negative height.
    const float room = std::max(0.0f, menu.Size().y - LobbyLayout::PanelTop - fit.bottom);
    const float height = std::min(room, fit.chrome + rows->Size().y);
    const engine::Vec2 size{panel->SizeDelta().x, height};
    // This runs every frame, so the size is written only when it differs.
    if (panel->SizeDelta() != size) panel->SetSizeDelta(size);
}

}  // namespace

void LobbyLayout::Boot(engine::World& world) {
    if (LootKit::Headless(world) || Instance(world)) return;
    engine::Object& object = world.CreateObject("LobbyLayout");
    world.SetPersistent(object);
    SceneInstance<LobbyLayout>::Set(object.Add<LobbyLayout>());
}

LobbyLayout* LobbyLayout::Instance(const engine::World& world) { return SceneInstance<LobbyLayout>::Get(world); }

// The label width is rounded up and has a minimum before the padding is added: 20.3 gives 21 + 34
// = 55, and 9 gives 14 + 34 = 48.
float LobbyLayout::ShortTabWidth(float labelWidth) {
    return std::max(MinTabLabelWidth, std::ceil(labelWidth)) + TabPadding;
}

void LobbyLayout::ShortTab(engine::ui::Toggle* tab, std::string_view label) {
    if (!tab) return;
    engine::ui::Text* text = tab->GetObject().GetInChildren<engine::ui::Text>(true);
    if (!text) return;
    // The new label must be set before the width is taken, since PreferredWidth measures the
    // current text.
    text->text = std::string(label);
    auto& rect = engine::ui::RectOf(tab->GetObject());
    rect.SetSizeDelta({ShortTabWidth(text->PreferredWidth()), rect.SizeDelta().y});
}

void LobbyLayout::Update() {
    UILobby* lobby = UILobby::Instance(GetWorld());
    engine::Object* menu = lobby ? lobby->lobbyMenu.Get() : nullptr;
    if (!menu) return;
    // Apply runs a single time, so a part of the menu that is absent at that moment is skipped and
    // not tried again.
    if (!applied) {
        applied = true;
        Apply(*menu);
    }
    // The service is there only after CompactPlayerList has stored its measurements; without them
    // the panel keeps its size.
    if (const auto* fit = GetWorld().FindService<ListFit>()) FitList(*fit, engine::ui::RectOf(*menu));
    UpdateInventoryState();
    if (!musicMoved) musicMoved = MoveMusicButton();
}

// The list is measured before MoveReadyButton takes the button to its new parent, so the
// measurements describe the scene's own arrangement.
void LobbyLayout::Apply(engine::Object& lobbyPanel) {
    FitTopBar(lobbyPanel);
    CompactPlayerList();
    MoveReadyButton(lobbyPanel);
    Translucent();
}

void LobbyLayout::FitTopBar(engine::Object& lobbyPanel) {
    if (engine::Object* bar = lobbyPanel.FindChild(TopBarName)) {
        auto& rect = engine::ui::RectOf(*bar);
        rect.SetSizeDelta({rect.SizeDelta().x, TopBarHeight});
        SetAlpha(bar->Get<engine::ui::Image>(), PanelAlpha);
    }
    UILobby& lobby = *UILobby::Instance(GetWorld());
    ShortTab(lobby.deathmatchToggle.Get(), "DM");
    ShortTab(lobby.teamDeathmatchToggle.Get(), "TDM");
    if (auto* tab = lobby.deathmatchToggle.Get()) {
        ModeTabTooltip::Attach(*tab, "DEATHMATCH", "Everyone for themselves.\nLast one standing wins.");
    }
    if (auto* tab = lobby.teamDeathmatchToggle.Get()) {
        ModeTabTooltip::Attach(*tab, "TEAM DEATHMATCH", "Fight in teams of two.\nLast team standing wins.");
    }
    // The gap is looked up beside the gold text, under the same parent; if any link is missing,
    // the spacing stays as it is.
    engine::Object* goldParent = lobby.goldText ? lobby.goldText->GetObject().Parent() : nullptr;
    engine::Object* gap = goldParent ? goldParent->FindChild("UIK_Gap") : nullptr;
    if (auto* element = gap ? gap->Get<engine::ui::LayoutElement>() : nullptr) element->preferredWidth = 5.0f;
}

// The rows sit in a clipped scroll view inside the panel: the panel is the view's parent.
void LobbyLayout::CompactPlayerList() {
    UILobby& lobby = *UILobby::Instance(GetWorld());
    engine::Object* rows = lobby.playerListParent.Get();
    engine::Object* view = rows ? rows->Parent() : nullptr;
    engine::Object* panelObject = view ? view->Parent() : nullptr;
    if (!panelObject) return;
    // No share of spare height goes to the rows, so their size reflects their content, which
    // FitList relies on.
    if (auto* element = rows->Get<engine::ui::LayoutElement>()) element->flexibleHeight = 0.0f;
    auto& panel = engine::ui::RectOf(*panelObject);
    const auto& menu = engine::ui::RectOf(*lobby.lobbyMenu.Get());
    // Taken before the anchors change, because re-anchoring alters the rectangle.
    const engine::Rect before = panel.GetRect();
    ListFit fit;
    fit.panel = panel;
    fit.rows = engine::ui::RectOf(*rows);
    // A panel 220 high around a view 180 high has 40 of chrome, which stays the same however many
    // rows there are.
    fit.chrome = before.height - engine::ui::RectOf(*view).Size().y;
    // Where the scene ended the panel above the menu's bottom (the ready button and queue line).
    const engine::Vec2 bottomLeft = panel.WorldCorners()[0];
    // The corner is brought into the menu's local space and measured from the menu's lower edge: a
    // corner at -130 in a menu whose rectangle starts at -180 gives 50.
    fit.bottom = menu.GetObject().InverseTransformPoint({bottomLeft.x, bottomLeft.y, 0.0f}).y - menu.GetRect().y;
    const float x = panel.AnchoredPosition().x;
    const engine::Vec2 anchorX{panel.AnchorMin().x, panel.AnchorMax().x};
    // Both vertical anchors sit at the top, so the y of the size delta is the plain height that
    // FitList writes. The top pivot then makes the panel grow downwards, and the saved x is
    // written back with the new y.
    panel.SetAnchors({anchorX.x, 1.0f}, {anchorX.y, 1.0f});
    panel.SetPivot({panel.Pivot().x, 1.0f});
    panel.SetSizeDelta({panel.SizeDelta().x, before.height});
    panel.SetAnchoredPosition({x, -PanelTop});
    SetAlpha(panelObject->Get<engine::ui::Image>(), PanelAlpha);
    GetWorld().Service<ListFit>() = fit;
}

void LobbyLayout::MoveReadyButton(engine::Object& lobbyPanel) {
    engine::ui::Button* button = UILobby::Instance(GetWorld())->readyButton.Get();
    if (!button) return;
    engine::Object& object = button->GetObject();
    // The position and size that follow are set afresh against the menu's bottom centre. The
    // ignoreLayout flag at the end keeps a layout group from overriding them.
    object.SetParent(&lobbyPanel, false);
    object.SetAsLastSibling();
    auto& rect = engine::ui::RectOf(object);
    rect.SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
    rect.SetPivot({0.5f, 0.0f});
    rect.SetAnchoredPosition({0.0f, 8.0f});
    rect.SetSizeDelta({132.0f, 30.0f});
    if (auto* element = object.Get<engine::ui::LayoutElement>()) element->ignoreLayout = true;
}

void LobbyLayout::Translucent() {
    const UIManager* hub = UIManager::Instance(GetWorld());
    engine::Object* page = hub ? hub->inventoryUI.Get() : nullptr;
    if (!page) return;
    SetAlpha(page->Get<engine::ui::Image>(), PanelAlpha);
    auto& rect = engine::ui::RectOf(*page);
    const engine::Vec2 at = rect.AnchoredPosition();
    // The page moves only if it still sits within half a unit of its expected place: a y of -40.3
    // is moved, while -60 is left alone.
    if (std::abs(at.y + BagPageTop) <= 0.5f) rect.SetAnchoredPosition({at.x, -PanelTop});
}

// Remembers separately whether the inventory was open in the lobby and in the match, and restores
// the matching state when the player passes from one to the other.
void LobbyLayout::UpdateInventoryState() {
    engine::World& world = GetWorld();
    UIManager* hub = UIManager::Instance(world);
    engine::Object* page = hub ? hub->inventoryUI.Get() : nullptr;
    const UIInventoryController* controller = world.FindFirst<UIInventoryController>(true);
    if (!Player::LocalPlayer(world) || !page || !controller || !controller->IsInitialized()) {
        // Forgetting the previous state makes the next ready frame count as a first one: it
        // applies the remembered choice without saving the page's current state over it.
        hadLobbyState = false;
        return;
    }
    const bool inLobby = UILobby::Instance(world)->lobbyMenu->IsActiveInHierarchy();
    if (hadLobbyState && inLobby == lastInLobby) return;
    const bool isOpen = page->IsActiveSelf();
    // The page's state belongs to the side being left. On entering the lobby it is saved as the
    // match's state, and the lobby's own state is then applied below.
    if (hadLobbyState) (inLobby ? matchInventoryOpen : lobbyInventoryOpen) = isOpen;
    if (inLobby ? lobbyInventoryOpen : matchInventoryOpen) {
        hub->OpenInventory();
    } else {
        hub->CloseInventory();
    }
    lastInLobby = inLobby;
    hadLobbyState = true;
}

// Places the music button and track label to the right of the team tab. False means that something
// is not ready and Update should call again in the next frame.
bool LobbyLayout::MoveMusicButton() {
    UILobby* lobby = UILobby::Instance(GetWorld());
    engine::Object* bar = lobby->lobbyMenu->FindChild(TopBarName);
    engine::Object* music = bar ? bar->FindChild("MusicButton") : nullptr;
    engine::Object* track = bar ? bar->FindChild("TrackLabel") : nullptr;
    engine::ui::Toggle* tab = lobby->teamDeathmatchToggle.Get();
    if (!music || !track || !tab || !lobby->lobbyMenu->IsActiveInHierarchy()) return false;
    // ShortTab has changed the tab widths, so the row is laid out at once; otherwise the corner
    // read below could still be the old one.
    if (engine::Object* row = tab->GetObject().Parent()) {
        engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(engine::ui::RectOf(*row));
    }
    const engine::Vec2 corner = engine::ui::RectOf(tab->GetObject()).WorldCorners()[2];
    const auto& barRect = engine::ui::RectOf(*bar);
    // How far the tab's right edge lies from the bar's left edge. Zero or less is taken as not yet
    // laid out.
    const float distance = bar->InverseTransformPoint({corner.x, corner.y, 0.0f}).x - barRect.GetRect().x;
    if (distance <= 0.0f) return false;
    // A distance of 200.4 puts the button at 210 and the track label at 237.
    const float x = engine::math::Round(distance + 10.0f);
    auto& musicRect = engine::ui::RectOf(*music);
    musicRect.SetAnchoredPosition({x, musicRect.AnchoredPosition().y});
    auto& trackRect = engine::ui::RectOf(*track);
    trackRect.SetAnchoredPosition({x + 27.0f, trackRect.AnchoredPosition().y});
    return true;
}

}  // namespace game
