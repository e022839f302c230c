/*
 * Shows the local player's current effects as a row of icons, rebuilt from game state each frame.
 * LateUpdate builds the root once, has Collect list the effects, adds slot widgets until there are
 * enough, then lets ShowSlot paint each used slot and hides the rest. Slot i shows entry i of the
 * active list, so a slot is tied to a position, not to an effect. Hover callbacks only set a flag
 * on their slot; UpdateTooltip reads it at the end of the same pass, when slots and list agree.
 */
#include "game/ui/UIEffectBar.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/ContentSizeFitter.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"

#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/ItemSO.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/quick_weapons/UIQuickWeaponBar.hpp"
#include "game/quick_weapons/UIQuickWeaponSlot.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIEffectSlotHover.hpp"
#include "game/ui/UIInventoryDescription.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace game {
namespace {

namespace ui = engine::ui;
using Kind = UIEffectBar::Kind;
using Status = Health::Status;

constexpr engine::Color32 Outline{30, 21, 18, 255};
constexpr engine::Color SlotFallback{0.08f, 0.06f, 0.05f, 0.8f};
constexpr engine::Color TooltipFallback{0.08f, 0.06f, 0.05f, 0.92f};
constexpr engine::Color BarBackColor{0.05f, 0.04f, 0.03f, 0.9f};
// Length of a full time bar; centred in an 18 unit slot it leaves 3 units on each side.
constexpr float BarWidth = 12.0f;
// Must stay below 0.5, the limit under which TooltipText takes a Bone Shield to be recharging.
constexpr float Dimmed = 0.35f;
constexpr float Blinking = 0.4f;

// The order here and in Afflictions is the order of the icons on screen.
constexpr std::array<Kind, 3> TimedKinds{Kind::Might, Kind::Haste, Kind::Guard};
constexpr std::array<std::pair<Kind, Status>, 3> Afflictions{
    {{Kind::Poison, Status::Poison}, {Kind::Burn, Status::Burn}, {Kind::Frost, Status::Frost}}};

engine::Object& Child(engine::Object& parent, const char* name) {
    return parent.GetWorld().CreateObject(name, &parent);
}

// One white sprite is shared by all bars, and the image colour tints it. It takes no pointer
// events, so hovering still reaches the slot below.
ui::Image& Pixel(engine::Object& object, engine::Color color) {
    static const engine::SpritePtr white = engine::SpriteFromTexture(engine::Texture::Filled(1, 1, {255, 255, 255, 255}), "EffectPixel");
    auto& image = object.Add<ui::Image>();
    image.sprite = white;
    image.color = color;
    image.raycastTarget = false;
    return image;
}

// Covers the kinds for which ItemOf gives 0; the others take their picture from an item.
engine::SpritePtr DrawnIcon(Kind kind) {
    switch (kind) {
        case Kind::Might:
            return UIEffectBar::Grid({".....OO", "....OLO", "...OLO.", "O.OLO..", "OOLO...", ".OO....", "OBOO...", "OO....."},
                                     {255, 106, 90, 255}, {154, 90, 42, 255}, Outline);
        case Kind::Poison:
            return UIEffectBar::Grid({"...O...", "..OLO..", ".OLLLO.", "OLLBLLO", "OLBLLLO", ".OLLLO.", "..OOO.."},
                                     {123, 216, 90, 255}, {200, 245, 160, 255}, Outline);
        case Kind::Burn:
            return UIEffectBar::Grid({"...O...", "..OLO..", ".OLLO..", ".OLBLO.", "OLBBBLO", "OLBBBLO", ".OOOOO."},
                                     {255, 138, 42, 255}, {255, 232, 138, 255}, Outline);
        case Kind::Frost:
            return UIEffectBar::Grid({"O..L..O", ".O.L.O.", "..OLO..", "LLLBLLL", "..OLO..", ".O.L.O.", "O..L..O"},
                                     {143, 212, 255, 255}, {255, 255, 255, 255}, {143, 212, 255, 255});
        default:
            return nullptr;
    }
}

// The item whose slot picture stands for the effect; 0 means that the icon is drawn by DrawnIcon
// instead.
int ItemOf(Kind kind) {
    switch (kind) {
        case Kind::Haste: return 5003;
        case Kind::Guard: return 5004;
        case Kind::BoneShield: return 12001;
        case Kind::BatCloak: return 12002;
        case Kind::ChestSight: return 12004;
        default: return 0;
    }
}

// Called every frame, so it touches the object only when its state really changes.
void SetShown(engine::Object& object, bool shown) {
    if (object.IsActiveSelf() != shown) object.SetActive(shown);
}

}  // namespace

UIEffectBar::Text UIEffectBar::Describe(Kind kind) {
    switch (kind) {
        case Kind::Might: return {"Might", "+25% damage."};
        case Kind::Haste: return {"Swiftness", "You move faster."};
        case Kind::Guard: return {"Protection", "Extra defense against all hits."};
        case Kind::Poison: return {"Poisoned", "You lose health over time."};
        case Kind::Burn: return {"Burning", "You lose health over time."};
        case Kind::Frost: return {"Frozen", "You move slower."};
        case Kind::BoneShield: return {"Bone Shield", "Blocks one hit completely, then recharges for 12s. Lasts this match."};
        case Kind::BatCloak: return {"Bat Cloak", "Dodge recharges 30% faster. Lasts this match."};
        case Kind::ChestSight: return {"Cyclops Sight", "All chests appear on your minimap. Lasts this match."};
    }
    return {"", ""};
}

// The 0 doubles as the mark for an untimed kind: TooltipText looks up remaining seconds only for a
// nonzero status.
std::uint8_t UIEffectBar::TimedStatus(Kind kind) {
    switch (kind) {
        case Kind::Might: return static_cast<std::uint8_t>(Status::Might);
        case Kind::Haste: return static_cast<std::uint8_t>(Status::Haste);
        case Kind::Guard: return static_cast<std::uint8_t>(Status::Guard);
        default: return 0;
    }
}

engine::SpritePtr UIEffectBar::Grid(const std::vector<std::string_view>& rows, engine::Color32 main, engine::Color32 accent,
                                    engine::Color32 outline) {
    return engine::SpriteFromRows(rows, {{'L', main}, {'B', accent}, {'O', outline}}, "EffectIcon");
}

// Timed effects come first, then afflictions, then crafted buffs. Without stats the list ends
// after the afflictions.
std::vector<UIEffectBar::Active> UIEffectBar::Collect(const Health& health, const PlayerStats* stats) {
    std::vector<Active> found;
    for (Kind kind : TimedKinds) {
        const auto status = static_cast<Status>(TimedStatus(kind));
        if (health.HasStatus(status)) found.push_back({kind, health.RemainingFraction(status), false});
    }
    for (const auto& [kind, status] : Afflictions) {
        // A fraction of -1 hides the time bar and keeps the icon from blinking.
        if (health.HasStatus(status)) found.push_back({kind, -1.0f, false});
    }
    if (!stats) return found;
    // The shield stays listed while it recharges, only dimmed.
    if (stats->HasCraftBuff(PlayerStats::CraftBuff::BoneWard)) found.push_back({Kind::BoneShield, -1.0f, !stats->BoneWardReady()});
    if (stats->HasCraftBuff(PlayerStats::CraftBuff::BatCloak)) found.push_back({Kind::BatCloak, -1.0f, false});
    if (stats->HasCraftBuff(PlayerStats::CraftBuff::ChestSight)) found.push_back({Kind::ChestSight, -1.0f, false});
    return found;
}

float UIEffectBar::IconAlpha(const Active& entry, double unscaledTime) {
    if (entry.frac >= 0.0f && entry.frac < 0.2f) {
        // A dimmed icon doesn't blink, even near its end.
        if (entry.dim) return Dimmed;
        // Alpha drops to 0.4 for the first 0.2 seconds of every half second: at time 10.1 the icon
        // is faint, at 10.3 it is full.
        return std::fmod(unscaledTime, 0.5) < 0.2 ? Blinking : 1.0f;
    }
    return entry.dim ? Dimmed : 1.0f;
}

std::string UIEffectBar::TooltipText(const Active& entry, float iconAlpha, const Health* health) {
    const Text text = Describe(entry.kind);
    std::string extra;
    const std::uint8_t status = TimedStatus(entry.kind);
    if (status != 0 && health) {
        const float seconds = health->RemainingSeconds(static_cast<Status>(status));
        // Rounding up turns 3.2 seconds into "4s left", so 0 appears only when no time remains. A
        // negative value adds no line.
        if (seconds >= 0.0f) extra = "\n<color=#9a9080>" + std::to_string(static_cast<int>(std::ceil(seconds))) + "s left</color>";
    } else if (entry.kind == Kind::BoneShield && iconAlpha < 0.5f) {
        extra = "\n<color=#9a9080>Recharging...</color>";
    }
    return std::string("<color=#f2c45a>") + text.title + "</color>\n" + text.description + extra;
}

// Returns false while there is no quick weapon slot to take the background picture from;
// LateUpdate then tries again on the next frame.
bool UIEffectBar::Build() {
    const auto* slot = GetObject().GetInChildren<UIQuickWeaponSlot>(true);
    if (!slot) return false;
    const auto* picture = slot->GetObject().Get<ui::Image>();
    slotSprite = picture ? picture->sprite : nullptr;
    const auto* bar = GetObject().Get<UIQuickWeaponBar>();
    // Prefers the parent named by the quick weapon bar, then this object's own parent, then this
    // object itself.
    engine::Object* parent = bar && bar->parent ? bar->parent.Get() : GetObject().Parent();
    if (!parent) parent = &GetObject();
    engine::Object& object = Child(*parent, "EffectBar");
    ui::RectTransform& rect = ui::RectOf(object);
    rect.Place({1.0f, 0.5f}, {4.0f, 0.0f}, {200.0f, SlotSize});
    // The position is measured to the pivot, so it is set again after the pivot moves to the left
    // edge. The row then grows to the right.
    rect.SetPivot({0.0f, 0.5f});
    rect.SetAnchoredPosition({4.0f, 0.0f});
    object.Add<ui::LayoutElement>().ignoreLayout = true;
    // A filled root handle is what tells LateUpdate that building is done.
    root = rect;
    return true;
}

// The index must equal the current slot count, because it fixes both the place in the row and the
// entry the hover callback changes. Slots stand 20 units apart, so index 2 sits at x = 40.
void UIEffectBar::NewSlot(std::size_t index) {
    engine::Object& object = Child(*&root->GetObject(), ("Effect_" + std::to_string(index)).c_str());
    ui::RectOf(object).Place({0.0f, 0.5f}, {static_cast<float>(index) * (SlotSize + Gap), 0.0f}, {SlotSize, SlotSize});
    KitStyle::ApplyPicture(object.Add<ui::Image>(), slotSprite, SlotFallback);
    engine::Object& icon = Child(object, "Icon");
    // The size stays empty until ShowSlot knows the sprite.
    ui::RectOf(icon).Place({0.5f, 0.5f}, {0.0f, 2.0f}, {});
    auto& iconImage = icon.Add<ui::Image>();
    iconImage.raycastTarget = false;
    engine::Object& barBg = Child(object, "BarBg");
    ui::RectOf(barBg).Place({0.5f, 0.0f}, {0.0f, 3.0f}, {BarWidth, 2.0f});
    ui::RectOf(barBg).SetPivot({0.5f, 0.5f});
    ui::RectOf(barBg).SetAnchoredPosition({0.0f, 3.0f});
    engine::Object& bar = Child(object, "Bar");
    ui::RectOf(bar).Place({0.0f, 0.0f}, {3.0f, 3.0f}, {0.0f, 2.0f});
    // With the pivot on the left edge, a shorter bar loses length on the right only.
    ui::RectOf(bar).SetPivot({0.0f, 0.5f});
    ui::RectOf(bar).SetAnchoredPosition({3.0f, 3.0f});
    Slot slot{object, iconImage, Pixel(barBg, BarBackColor), Pixel(bar, KitStyle::Gold)};
    slots.push_back(slot);
    // Captures the index, not a reference to the slot: a later push_back can move the vector's
    // elements and leave such a reference dangling.
    object.Add<UIEffectSlotHover>().onHover = [this, index](bool hovered) {
        if (index < slots.size()) slots[index].hovered = hovered;
    };
}

engine::SpritePtr UIEffectBar::Icon(Kind kind) {
    // Creates an empty map entry on first use. If the database or item isn't there yet the entry
    // stays null, and the next call looks again.
    engine::SpritePtr& cached = icons[kind];
    if (cached) return cached;
    if (const int item = ItemOf(kind); item != 0) {
        const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
        const ItemPtr definition = database ? database->GetItemSilent(item) : nullptr;
        if (definition) cached = KitAssets::Sprite(GetWorld(), definition->SlotSprite);
    } else {
        cached = DrawnIcon(kind);
    }
    return cached;
}

void UIEffectBar::ShowSlot(Slot& slot, const Active& entry, double unscaledTime) {
    ui::Image* icon = slot.icon.Get();
    if (!icon) return;
    // The picture changes only when another effect has moved into this slot, for example after an
    // earlier one ended. A missing sprite is asked for again every frame.
    if (slot.kind != static_cast<int>(entry.kind) || !icon->sprite) {
        slot.kind = static_cast<int>(entry.kind);
        icon->sprite = Icon(entry.kind);
        const engine::SpritePtr& sprite = icon->sprite;
        // Uses the sprite's own size, one unit per pixel, so icons of different shapes are not
        // stretched.
        ui::RectOf(icon->GetObject()).SetSizeDelta(sprite ? engine::Vec2{sprite->rect.width, sprite->rect.height} : engine::Vec2{});
    }
    icon->color.a = IconAlpha(entry, unscaledTime);
    const bool timed = entry.frac >= 0.0f;
    if (ui::Image* back = slot.barBg.Get()) SetShown(back->GetObject(), timed);
    ui::Image* bar = slot.bar.Get();
    if (!bar) return;
    SetShown(bar->GetObject(), timed);
    // Whole units with a minimum of 1: a fraction of 0.5 gives 6 units, and 0.02, which would
    // round to 0, still gives 1.
    if (timed) ui::RectOf(bar->GetObject()).SetSizeDelta({std::max(1.0f, std::nearbyint(entry.frac * BarWidth)), 2.0f});
}

void UIEffectBar::LateUpdate() {
    engine::World& world = GetWorld();
    if (LootKit::Headless(world)) return;
    if (!root && !Build()) return;
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    const Health* health = record ? record->GetObject().Get<Health>() : nullptr;
    // Kept for the tooltip's countdown; null when there is no local player or no health.
    localHealth = health;
    // Starts empty each frame, so death or leaving the match hides every slot without further
    // work.
    active.clear();
    if (record && record->IsInMatch() && health && health->IsAlive()) {
        active = Collect(*health, record->GetObject().Get<PlayerStats>());
    }
    while (slots.size() < active.size()) NewSlot(slots.size());
    const double now = world.GetTime().unscaledTime;
    // Slots are never removed, only hidden, and serve again when more effects arrive.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        engine::Object* object = slot.go.Get();
        if (!object) continue;
        SetShown(*object, i < active.size());
        if (i < active.size()) {
            ShowSlot(slot, active[i], now);
        } else {
            // A slot hidden under the pointer may get no leave event; a stale flag would open the
            // tooltip as soon as the slot is used again.
            slot.hovered = false;
        }
    }
    UpdateTooltip(now);
}

// Runs on the first hover. It borrows background and font from the inventory description panel
// when there is one; otherwise the background is the slot picture.
void UIEffectBar::BuildTooltip() {
    engine::World& world = GetWorld();
    engine::Object& object = Child(root->GetObject(), "EffectTooltip");
    ui::RectTransform& rect = ui::RectOf(object);
    rect.Place({0.0f, 0.5f}, {}, {120.0f, 30.0f});
    rect.SetPivot({0.0f, 0.0f});
    const UIInventoryDescription* panel = world.FindFirst<UIInventoryDescription>(true);
    const ui::Image* panelPicture = panel ? panel->GetObject().Get<ui::Image>() : nullptr;
    const engine::SpritePtr background = panelPicture && panelPicture->sprite ? panelPicture->sprite : slotSprite;
    KitStyle::ApplyPicture(object.Add<ui::Image>(), background, TooltipFallback);
    object.Get<ui::Image>()->raycastTarget = false;
    auto& column = object.Add<ui::VerticalLayoutGroup>();
    column.padding = {6, 6, 6, 7};
    column.childControlWidth = true;
    column.childControlHeight = true;
    column.childForceExpandWidth = true;
    column.childForceExpandHeight = false;
    // Only the height follows the text; the width stays at 120 units, so longer descriptions wrap.
    object.Add<ui::ContentSizeFitter>().verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
    engine::Object& label = Child(object, "Text");
    auto& text = label.Add<ui::Text>();
    const ui::Text* panelText = panel ? panel->GetObject().GetInChildren<ui::Text>(true) : nullptr;
    if (panelText) text.font = panelText->font;
    text.fontSize = 8;
    text.color = KitStyle::BodyText;
    text.lineSpacing = 4.0f;
    text.enableWordWrapping = true;
    text.raycastTarget = false;
    tooltip = object;
    tooltipText = text;
}

void UIEffectBar::UpdateTooltip(double unscaledTime) {
    // The slot count stands for "nothing hovered", as no valid index can equal it.
    std::size_t hovered = slots.size();
    // Stopping at the shorter of the two lists keeps the index valid for active below; the
    // leftmost hovered slot wins.
    for (std::size_t i = 0; i < slots.size() && i < active.size(); ++i) {
        if (slots[i].hovered) {
            hovered = i;
            break;
        }
    }
    if (hovered == slots.size()) {
        if (engine::Object* shown = tooltip.Get()) SetShown(*shown, false);
        return;
    }
    if (!tooltip) BuildTooltip();
    const Active& entry = active[hovered];
    // Written anew each frame, so the seconds count down and the recharging line comes and goes
    // while the pointer rests. The alpha is computed as in ShowSlot, so text and icon agree.
    tooltipText->text = TooltipText(entry, IconAlpha(entry, unscaledTime), localHealth.Get());
    engine::Object& object = *tooltip.Get();
    SetShown(object, true);
    // Slots added after the tooltip share its parent and would otherwise be drawn over it.
    object.SetAsLastSibling();
    // Lines up with the slot's left edge. The pivot is the bottom left corner, so 12 units above
    // the middle leaves a gap of 3 over the slot's top edge at 9.
    ui::RectOf(object).SetAnchoredPosition({static_cast<float>(hovered) * (SlotSize + Gap), 12.0f});
}

}  // namespace game
